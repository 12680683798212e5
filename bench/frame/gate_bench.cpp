// Film damage (the default layers, and every layer at the largest amount with the total amount at its
// top) and the gate weave in the frame chain on full-HD and UHD frames: whole frames host in, host out,
// median of a few frames after a warm-up (the largest damage runs 96 full-frame passes).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "chain_profile.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "overscan/kernels/patch_kernel.h"

namespace {

using namespace quenatix;
using namespace quenatix::bench;

// Five timed frames a case, each preceded in median_ms by one untimed warm-up frame; the count
// stays small because the largest damage setting runs many full-frame passes per frame.
constexpr int gate_frames = 5;

// Both damage_state and weave_state start from this state, so beyond the plug-in's present flags
// only the tool under test is switched on.
State registered() {
    State s;
    ofx::apply_present_flags(s, ofx::plugin_tool_flags);
    return s;
}

// When largest is set, the total amount and every layer's amount are raised to their range
// maximum; otherwise the layers keep their default amounts, and amount jitter is off in both
// cases.
State damage_state(bool largest) {
    State s = registered();
    s.film_damage.present = s.film_damage.enabled = true;
    s.film_damage.amount_jitter = false;
    if (largest) {
        s.film_damage.total_amount.value = s.film_damage.total_amount.max;
        for (auto& layer : s.film_damage.damage_types) layer.amount.value = layer.amount.max;
    }
    return s;
}

// A fixed, nonzero translation, angle and scale, so every timed frame applies the same weave
// transform.
State weave_state() {
    State s = registered();
    s.gate_weave.present = s.gate_weave.enabled = true;
    s.gate_weave.translate_x = 0.0021f;
    s.gate_weave.translate_y = -0.0013f;
    s.gate_weave.angle = 0.004f;
    s.gate_weave.scale = 0.99f;
    return s;
}

// Scales each layer's amount by the mapped total amount, then sums the size of each layer's pass
// plan. The loop takes each layer by value, so the scaling never touches the state itself.
int full_frame_passes(const State& s) {
    int passes = 0;
    const float total = states::map_ranged_value(s.film_damage.total_amount);
    for (states::PatchState layer : s.film_damage.get_damage_types()) {
        layer.amount.value *= total;
        passes += static_cast<int>(plan_patch_passes(patch_count(layer, false)).size());
    }
    return passes;
}

// Installs the gate kernels before the first chain run, then does one untimed warm-up frame into a
// preallocated float RGBA output before the gate_frames timed frames.
double median_ms(const State& state, int width, int height) {
    install_gate_kernels();
    const cv::Mat frame = make_frame(width, height);
    cv::Mat out(frame.size(), CV_32FC4);
    run_chain(default_queue(), state, frame, out, true);
    std::vector<double> times;
    for (int i = 0; i < gate_frames; ++i) {
        const auto start = Clock::now();
        run_chain(default_queue(), state, frame, out, true);
        times.push_back(ms_since(start));
    }
    return median(times);
}

void BM_FilmDamage(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const bool largest = bs.range(2) != 0;
    const State state = damage_state(largest);
    const double ms = median_ms(state, width, height);
    for (auto _ : bs) bs.SetIterationTime(ms / 1000.0);
    bs.counters["chain_ms"] = ms;
    // The count is computed twice, for the counter and for the print, with the same result because
    // the state is const.
    bs.counters["patch_passes"] = full_frame_passes(state);
    std::printf("\n== film damage (%s), %dx%d: chain %.1f ms, %d full-frame patch passes\n",
                largest ? "largest amounts" : "defaults", width, height, ms, full_frame_passes(state));
}

// Unlike film damage, this takes no third argument; the weave is timed with one fixed setting.
void BM_GateWeave(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const double ms = median_ms(weave_state(), width, height);
    for (auto _ : bs) bs.SetIterationTime(ms / 1000.0);
    bs.counters["chain_ms"] = ms;
    std::printf("\n== gate weave, %dx%d: chain %.1f ms\n", width, height, ms);
}

// One iteration with manual time: the reported time is the median passed to SetIterationTime, not
// the loop's own wall time.
BENCHMARK(BM_FilmDamage)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->ArgNames({"w", "h", "largest"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_GateWeave)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->ArgNames({"w", "h"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
