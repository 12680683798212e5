// The film-look tools in the frame chain on full-HD and UHD frames: film profile (synthetic 65-cube
// stocks handed out in place of the profile caches), film print, colour head with split toning,
// expand, saturation and the output blend, with white balance of the input tool and the colour
// transforms round them; halation is present but off. Whole frames host in, host out as the render
// processor runs them (median of 21 after a warm-up), and the time of every pass from profiling markers.
// "chain set-up" holds what the stages enqueue while they are built and updated: the print LUT.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "chain_profile.h"
#include "gpu/clut.h"
#include "ofx/interaction.h"
#include "processor/kernels/profile_lookup.h"

namespace {

using namespace quenatix;
using namespace quenatix::bench;

// Input, film profile, expand, print with its colour head, halation and output.
constexpr std::int32_t film_look_flags = 0x1 | 0x8 | 0x10 | 0x20 | 0x80 | 0x200 | 0x10000;

State film_look_state() {
    State s;
    ofx::apply_present_flags(s, film_look_flags);
    s.film.enabled = true;
    s.film.iso_index = 0.4f;
    s.film.profile.set_storage_dir_path("/bench/");
    s.film.profile.local_path = "negative.xmp";
    s.print_options.enabled = true;
    s.print_options.exposure = 0.3f;
    s.print_options.tonal_contrast.value = 8.0f;
    s.print_options.color_density.value = 15.0f;
    s.print_options.color_head.enabled = true;
    s.print_options.color_head.yellow.value = 8.0f;
    s.print_options.color_head.cyan.value = -6.0f;
    s.print_options.toning.enabled = true;
    s.print_options.toning.shadows.value = 20.0f;
    s.print_options.toning.midtones.value = -10.0f;
    s.print_options.toning.highlights.value = 15.0f;
    s.expand.enabled = true;
    s.expand.blacks.value = 3.0f;
    s.expand.whites.value = 97.0f;
    s.print_options.saturation.value = 85.0f;
    return s;
}

// A 65-cube of a smooth colour function, red fastest.
std::shared_ptr<CLut> stock_cube(const void* queue, float lift, float gamma, float cross) {
    constexpr int n = 65;
    std::vector<float> texels(static_cast<std::size_t>(n) * n * n * 4);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float c[3] = {r / 64.0f, g / 64.0f, b / 64.0f};
                float* t = &texels[(static_cast<std::size_t>(b) * n * n + g * n + r) * 4];
                for (int k = 0; k < 3; ++k)
                    t[k] = lift + (1.0f - lift) * std::pow(c[k] * (1 - cross) + c[(k + 1) % 3] * cross, gamma);
                t[3] = 1.0f;
            }
    auto cube = std::make_shared<CLutCubeInput>(queue);
    if (const Error error = cube->load(texels, n)) throw std::runtime_error(error.message());
    return cube;
}

// Synthetic stocks in place of the film profile cache, made once per command queue.
void install_stocks() {
    static std::once_flag once;
    std::call_once(once, [] {
        set_film_profile_source([](const ProfileRequest& r) -> std::shared_ptr<const FilmProfileLuts> {
            static std::mutex mutex;
            static std::map<const void*, std::shared_ptr<const FilmProfileLuts>> stocks;
            std::lock_guard<std::mutex> lock(mutex);
            auto& slot = stocks[r.command_queue];
            if (!slot) {
                auto luts = std::make_shared<FilmProfileLuts>();
                luts->transforms = {stock_cube(r.command_queue, 0.02f, 1.3f, 0.05f),
                                    stock_cube(r.command_queue, 0.03f, 1.0f, 0.08f),
                                    stock_cube(r.command_queue, 0.08f, 0.8f, 0.1f), nullptr};
                slot = luts;
            }
            return slot;
        });
    });
}

void BM_FilmLookChain(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const bool half = bs.range(2) != 0;
    install_stocks();
    const State state = film_look_state();
    const cv::Mat frame = make_frame(width, height);
    cv::Mat out(frame.size(), CV_32FC4);

    const double chain_ms = median_chain_ms(state, frame, out, half);
    const auto passes = median_passes(state, frame, half);

    for (auto _ : bs) bs.SetIterationTime(chain_ms / 1000.0);
    bs.counters["chain_ms"] = chain_ms;
    std::printf("\n== film look, %dx%d, %s textures: chain %.1f ms (median of %d)\n", width, height,
                half ? "half" : "float", chain_ms, frames);
    print_passes(passes);
}

BENCHMARK(BM_FilmLookChain)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->ArgNames({"w", "h", "half"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
