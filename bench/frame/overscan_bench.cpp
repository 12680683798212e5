// The overscan tool in the frame chain of the registered effect (halation present but off), Super 35
// with its default gate shape, on full-HD and UHD frames, host in and host out:
//  - the first frame: gate and strip images decoded, resized, defocused and split, the caches filled;
//  - the steady frame: every gate texture from the cache (median);
//  - a frame after a slider change that resets the gate cache (the exposure, alternating): the gate
//    textures are built again from the decoded images that the reset leaves alone (median);
// and the time of every pass of a steady frame, from profiling markers.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "chain_profile.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "overscan/kernels/decoded_images.h"
#include "overscan/kernels/gates_cache.h"
#include "overscan/kernels/install_gate_kernels.h"

namespace {

using namespace quenatix;
using namespace quenatix::bench;

State overscan_state() {
    State s;
    ofx::apply_present_flags(s, ofx::plugin_tool_flags);
    s.overscan.present = true;
    s.overscan.enabled = true;
    s.overscan.id = "film_gates_academy_super_35mm_137";
    s.overscan.gate_shape_id = "film_gate_neat_normal";
    return s;
}

double frame_ms(const State& state, const cv::Mat& in, cv::Mat& out) {
    const auto start = Clock::now();
    run_chain(default_queue(), state, in, out, true);
    return ms_since(start);
}

void BM_Overscan(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    install_gate_kernels();
    State state = overscan_state();
    const cv::Mat frame = make_frame(width, height);
    cv::Mat out(frame.size(), CV_32FC4);

    // Programs built on a small frame first, then every cache emptied.
    const cv::Mat small = make_frame(64, 36);
    cv::Mat small_out(small.size(), CV_32FC4);
    run_chain(default_queue(), state, small, small_out, true);
    impl::get_gates_cache()->reset_locked();
    impl::get_decoded_images().clear();

    const double first = frame_ms(state, frame, out);
    constexpr int count = 7;
    std::vector<double> steady, reset;
    for (int i = 0; i < count; ++i) steady.push_back(frame_ms(state, frame, out));
    for (int i = 0; i < count; ++i) {
        state.overscan.exposure = i % 2 ? 0.0f : 0.25f;
        reset.push_back(frame_ms(state, frame, out));
    }
    state.overscan.exposure = 0.0f;
    const auto passes = median_passes(state, frame, true);

    for (auto _ : bs) bs.SetIterationTime(median(steady) / 1000.0);
    bs.counters["first_ms"] = first;
    bs.counters["steady_ms"] = median(steady);
    bs.counters["reset_ms"] = median(reset);
    std::printf("\n== overscan, Super 35, %dx%d: first frame %.1f ms, steady %.1f ms, after a reset %.1f ms "
                "(medians of %d)\n",
                width, height, first, median(steady), median(reset), count);
    print_passes(passes);
}

BENCHMARK(BM_Overscan)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->ArgNames({"w", "h"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
