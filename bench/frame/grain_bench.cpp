// Film grain and scan grain in the frame chain on full-HD and UHD frames (the registered effect's tools
// plus grain, defaults, halation off): whole frames host in, host out, and each step on device
// textures alone: the softening, the grain generator at canvas size, the grain overlay, scan grain's
// one pass. Medians of a few frames after a warm-up (the generator at UHD takes seconds on the CPU).
// Arguments: width, height, type (0 film grain, 1 scan grain).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "chain_profile.h"
#include "gpu/fast_blur.h"
#include "gpu/unary_kernel.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "processor/kernels/grain.h"

namespace {

using namespace quenatix;
using namespace quenatix::bench;

// Three timed runs per measurement, after one warm-up run in median_ms.
constexpr int grain_frames = 3;

// The type is written straight into the grain options; BM_Grain treats grain_type_film as film
// grain and every other value as scan grain.
State grain_state(std::int32_t type) {
    State s;
    ofx::apply_present_flags(s, ofx::plugin_tool_flags);
    s.grain_options.present = s.grain_options.enabled = true;
    s.grain_options.type = type;
    return s;
}

// Calls run grain_frames + 1 times, the first one untimed, so whatever run does must give the same
// work on every call.
double median_ms(const std::function<void()>& run) {
    run();  // warm-up: programs, first allocations
    std::vector<double> times;
    for (int i = 0; i < grain_frames; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(ms_since(start));
    }
    return median(times);
}

// Pixels defaults to null and is passed unchanged to TextureHolder::Make. The source gets the
// frame's floats, while the destination and the grain canvas are made without pixels.
std::shared_ptr<TextureHolder> texture(cl_command_queue q, std::uint64_t w, std::uint64_t h,
                                       TextureDesc::PixelFormat format, const float* pixels = nullptr) {
    TextureDesc desc;
    desc.width = w;
    desc.height = h;
    desc.pixel_format = format;
    return TextureHolder::Make(q, desc, pixels);
}

void BM_Grain(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const auto type = static_cast<std::int32_t>(bs.range(2));
    const State state = grain_state(type);
    const states::Grain& g = state.grain_options;
    const cv::Mat frame = make_frame(width, height);
    cv::Mat out(frame.size(), CV_32FC4);
    cl_command_queue q = default_queue();

    // The whole chain, host frame in and host frame out, is timed before the separate steps. Only
    // this figure becomes the benchmark's manual time.
    const double chain_ms = median_ms([&] { run_chain(q, state, frame, out, true); });

    // Every step timing below reuses this float source and half-float destination, so those steps
    // measure the kernels on device textures alone, without transfers.
    auto source = texture(q, width, height, TextureDesc::rgba32float, frame.ptr<float>());
    auto destination = texture(q, width, height, TextureDesc::rgba16float);
    std::printf("\n== %s, %dx%d: chain %.1f ms (median of %d)\n", type == grain_type_film ? "film grain" : "scan grain",
                width, height, chain_ms, grain_frames);
    if (type == grain_type_film) {
        // The canvas ratio drives both the softening radius and the grain canvas size. The canvas
        // size is clamped to the device's largest 2D texture, taken from the queue just below.
        const float ratio = grain::canvas_ratio(g.canvas_size, width, height, nullptr);
        const float radius = grain::film_softening_radius(g, ratio);
        const CommandEncoder::Size largest = Command(q).get_max_texture_size(TextureDesc::i2d);
        const grain::Extent size = grain::grain_texture_size(width, height, ratio, {largest.width, largest.height});
        auto grain_texture = texture(q, size.width, size.height, TextureDesc::rgba16float);
        const double soften_ms = median_ms([&] {
            OpticalResolution(q, source, destination, {radius, radius, radius, radius}, ChannelsInput::Options(),
                              QNTX_ADDRESS_CLAMP, true)
                .process();
        });
        const double generator_ms = median_ms([&] {
            FilmGrainGenerator(q, grain::noise_settings(g), source, grain_texture, true).process();
        });
        const double overlay_ms = median_ms([&] {
            // The overlay reads grain_texture, which the generator runs just before it have
            // filled, so these three measurements must stay in this order.
            impl::FilmGrainKernelImpl(q, state, false, source, destination, grain_texture, nullptr, true).process();
        });
        // Eight bytes a texel for a four-channel half-float canvas. For example, a 2048 x 1152
        // canvas gives 2048 * 1152 * 8 = 18874368 bytes, which is 18.0 MiB.
        const double canvas_mib = static_cast<double>(size.width * size.height * 8) / (1 << 20);
        std::printf("   softening (optical resolution, radius %.4f)  %9.1f ms\n", radius, soften_ms);
        std::printf("   grain generator, %llux%llu canvas (%.1f MiB)  %9.1f ms\n",
                    static_cast<unsigned long long>(size.width), static_cast<unsigned long long>(size.height),
                    canvas_mib, generator_ms);
        std::printf("   grain overlay                                 %9.1f ms\n", overlay_ms);
        bs.counters["generator_ms"] = generator_ms;
        bs.counters["canvas_MiB"] = canvas_mib;
    } else {
        // Scan grain is measured as one kernel on the same source and destination. It has no
        // separate generator or canvas.
        const double scan_ms = median_ms([&] { ScanGrainKernel(q, state, source, destination, true).process(); });
        std::printf("   scan grain (softening and one pass)           %9.1f ms\n", scan_ms);
        bs.counters["scan_ms"] = scan_ms;
    }
    // The step timings only go to the printout and to counters; the iteration time is the chain
    // median.
    for (auto _ : bs) bs.SetIterationTime(chain_ms / 1000.0);
    bs.counters["chain_ms"] = chain_ms;
}

BENCHMARK(BM_Grain)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->ArgNames({"w", "h", "type"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
