// The registered effect's frame chain with halation on (defaults) on full-HD and UHD frames: host
// frame in, host frame out, as the render processor does it (upload, Film, readback). Beside it:
//  - the time of every pass, from OpenCL profiling markers on a profiling queue;
//  - a CPU reference of the same chain (white balance, then the halation algorithm) written with
//    OpenCV (erode, dilate, GaussianBlur of the same radii and taps, exp/log, per-pixel passes with
//    cv::parallel_for_), timed on the same cores and compared with the OpenCL output;
//  - the memory floor: the time of one full-frame read-and-write (a parallel copy of a float RGBA
//    frame) times the number of full-frame equivalents of traffic the chain moves.
// All times are medians of 21 frames after a warm-up. Arguments: width, height, half (the texture
// precision of the chain: 1 as the plug-in renders by default, 0 float).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <CL/cl.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "chain_profile.h"
#include "cpu_reference.h"
#include "gpu/device_cache.h"
#include "gpu/transfer.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "processor/film.h"
#include "state/ranged_option.h"

namespace {

using namespace quenatix;
using namespace quenatix::bench;

State chain_state() {
    State s;
    ofx::apply_present_flags(s, ofx::plugin_tool_flags);
    s.halation_options.enabled = true;
    return s;
}

// --- the OpenCL chain -----------------------------------------------------------------------------

const char* halation_stage_name(HalationKernel::Stage s) {
    switch (s) {
        case HalationKernel::Stage::resampled: return "halation: resample";
        case HalationKernel::Stage::eroded: return "halation: erode";
        case HalationKernel::Stage::smoothed: return "halation: smooth blend";
        case HalationKernel::Stage::mask: return "halation: mask";
        case HalationKernel::Stage::widened: return "halation: dilate";
        case HalationKernel::Stage::mask_blurred: return "halation: blur mask";
        case HalationKernel::Stage::contrast: return "halation: contrast";
        case HalationKernel::Stage::blurred: return "halation: blur";
        case HalationKernel::Stage::second_blur: return "halation: second blur";
        case HalationKernel::Stage::re_eroded: return "halation: erode again";
        case HalationKernel::Stage::re_smoothed: return "halation: re-smooth blend";
    }
    return "halation";
}

// White balance (the input tool), then halation, with the record's mapped values.
void cpu_chain(const State& state, const cv::Mat& src, cv::Mat& out) {
    cv::Mat in;
    cpu_white_balance(state, src, in);
    cpu_halation(state, in, out);
}

// --- the memory floor -----------------------------------------------------------------------------

// One full float RGBA frame read and written, on every core.
double copy_ms(const cv::Mat& frame) {
    cv::Mat target(frame.size(), frame.type());
    const auto run = [&] {
        cv::parallel_for_(cv::Range(0, frame.rows), [&](const cv::Range& rows) {
            std::memcpy(target.ptr(rows.start), frame.ptr(rows.start), frame.step * (rows.end - rows.start));
        });
    };
    run();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(ms_since(start));
    }
    return median(times);
}

// The traffic of the chain's passes in full-frame equivalents: bytes read plus written, over those of a
// float RGBA frame read and written once (32 bytes a pixel). `full` and `work` are the pixel counts,
// `t` the bytes per texel of the chain's textures (16 float, 8 half); work textures are half float.
double full_frame_equivalents(double full, double work, double t) {
    const double h = 8;  // half-float work texel
    double bytes = 0;
    bytes += full * (16 + t);          // upload: host floats in, texture out
    bytes += 2 * full * (t + t);       // input transform, white balance
    bytes += full * t + work * h;      // halation: resample
    bytes += 2 * work * (h + h);       //   erode: rows, columns
    bytes += work * (3 * h);           //   smooth blend (base, overlay, out)
    bytes += full * t + work * h;      //   mask
    bytes += 2 * work * (h + h);       //   dilate: rows, columns
    bytes += 3 * work * (8 + 8 + 16 + 24);  //   three blurs: split, rows, columns, join (two float planes)
    bytes += work * (h + h);           //   contrast
    bytes += 2 * work * (h + h);       //   erode again
    bytes += full * t + work * (2 * h);  //   re-smooth blend
    bytes += full * (2 * t) + 3 * work * h;  // layer
    bytes += full * (t + t);           // output transform
    bytes += full * (t + t);           // post stage: ping into the destination
    bytes += full * (t + 16);          // readback
    return bytes / (full * 32);
}

double process_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec * 1e-3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The frame's work outside the kernels: the transfers (upload and readback), building the chain, and
// what the whole frame takes beyond the sum of its profiled spans (making textures and enqueueing
// where the device waits for the host). The spans come from the profiled frames, the frame time from
// the unprofiled ones.
void print_outside_kernels(const std::vector<std::pair<std::string, double>>& passes, double chain_ms) {
    double sum = 0, transfers = 0, set_up = 0;
    for (const auto& [name, ms] : passes) {
        sum += ms;
        if (name == "upload" || name == "readback") transfers += ms;
        if (name == "chain set-up") set_up += ms;
    }
    const double gaps = std::max(chain_ms - sum, 0.0);
    const double outside = transfers + set_up + gaps;
    std::printf("   outside the kernels: transfers %.2f + set-up %.2f + host gaps %.2f = %.2f ms, %.1f%% of the frame\n",
                transfers, set_up, gaps, outside, 100.0 * outside / chain_ms);
    std::fflush(stdout);
}

void BM_FilmChain(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const bool half = bs.range(2) != 0;
    const State state = chain_state();
    const cv::Mat frame = make_frame(width, height);
    cv::Mat gpu_out(frame.size(), CV_32FC4), cpu_out;

    // Whole frames on the plug-in's queue: upload, chain, readback.
    const double chain_cpu_start = process_cpu_ms();
    const double chain_ms = median_chain_ms(state, frame, gpu_out, half);
    const double chain_cpu = (process_cpu_ms() - chain_cpu_start) / (frames + 1);

    // Per pass, on the profiling queue, the halation kernel's own passes marked too.
    const auto passes = median_passes(state, frame, half, [](processor::Film& film, Timeline& timeline) {
        if (const auto& halation = film.get_base()->get_halation())
            halation->set_stage_observer([&timeline](HalationKernel::Stage s, const HalationKernel::WorkTextures&) {
                timeline.mark(halation_stage_name(s));
            });
    });

    // The CPU reference sees the frame as the chain does (after the upload's rounding).
    cv::Mat seen = frame;
    if (half) {
        cv::Mat halves;
        frame.convertTo(halves, CV_16F);
        halves.convertTo(seen, CV_32F);
    }
    const double opencv_cpu_start = process_cpu_ms();
    cpu_chain(state, seen, cpu_out);
    std::vector<double> cpu;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        cpu_chain(state, seen, cpu_out);
        cpu.push_back(ms_since(start));
    }
    const double opencv_cpu = (process_cpu_ms() - opencv_cpu_start) / (frames + 1);
    double max_error = 0;
    cv::Mat difference;
    cv::absdiff(gpu_out, cpu_out, difference);
    cv::minMaxLoc(difference.reshape(1), nullptr, &max_error);
    const double quality = psnr(gpu_out, cpu_out);

    const double floor_one = copy_ms(frame);
    const double full = static_cast<double>(width) * height;
    const float s = std::min(state.halation_options.basic_size / static_cast<float>(height), 1.0f);
    const double work = std::floor(width * s) * std::floor(s * height);
    const double equivalents = full_frame_equivalents(full, work, half ? 8 : 16);
    const double floor_ms = floor_one * equivalents;

    const double cpu_ms = median(cpu);
    for (auto _ : bs) bs.SetIterationTime(chain_ms / 1000.0);
    bs.counters["chain_ms"] = chain_ms;
    bs.counters["opencv_ms"] = cpu_ms;
    bs.counters["vs_opencv"] = chain_ms / cpu_ms;
    bs.counters["floor_ms"] = floor_ms;
    bs.counters["vs_floor"] = chain_ms / floor_ms;
    bs.counters["max_err"] = max_error;
    bs.counters["psnr_db"] = quality;

    std::printf("\n== %dx%d, %s textures: chain %.1f ms (median of %d), OpenCV reference %.1f ms -> ratio %.2f; "
                "floor %.2f ms x %.1f full-frame equivalents = %.1f ms -> ratio %.2f; max |error| %.2e, PSNR "
                "%.1f dB\n",
                width, height, half ? "half" : "float", chain_ms, frames, cpu_ms, chain_ms / cpu_ms, floor_one,
                equivalents, floor_ms, chain_ms / floor_ms, max_error, quality);
    // Processor time of all threads: what a frame costs in work, which a busy machine distorts less
    // than wall time.
    std::printf("   processor time a frame: chain %.1f ms, OpenCV reference %.1f ms -> ratio %.2f\n", chain_cpu,
                opencv_cpu, chain_cpu / opencv_cpu);
    print_passes(passes);
    print_outside_kernels(passes, chain_ms);
}

BENCHMARK(BM_FilmChain)
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->ArgNames({"w", "h", "half"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
