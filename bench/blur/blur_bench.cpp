// The Gaussian blur (split, separable passes, join) and the fast blur on RGBA float frames, each
// beside OpenCV's GaussianBlur of the same sigma on the same frame. Counters: cv_ms, the OpenCV time
// per frame, and ratio, the GPU time over it.
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <CL/cl.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "gpu/device_cache.h"
#include "gpu/fast_blur.h"
#include "gpu/texture.h"
#include "gpu/unary_kernel.h"

namespace {

using namespace quenatix;

// A single queue, created on first use and shared by every benchmark. The cache is static, so it
// outlives every call; with no OpenCL device the call throws.
cl_command_queue queue() {
    static gpu_device_cache cache;
    static cl_command_queue q = cache.get_default_command_queue();
    if (!q) throw std::runtime_error("no OpenCL queue");
    return q;
}

struct Frame {
    cv::Mat pixels;  // CV_32FC4
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
};

// Frames are cached per size, and the source and destination textures are shared by both
// benchmarks. A frame whose source is already set is returned as it is; otherwise it is filled
// with uniform random RGBA in 0..1 and uploaded once.
const Frame& frame(int width, int height) {
    static std::map<std::pair<int, int>, Frame> frames;
    Frame& f = frames[{width, height}];
    if (f.source) return f;
    f.pixels.create(height, width, CV_32FC4);
    cv::randu(f.pixels, cv::Scalar::all(0.0), cv::Scalar::all(1.0));
    TextureDesc desc;
    desc.width = static_cast<std::uint64_t>(width);
    desc.height = static_cast<std::uint64_t>(height);
    desc.pixel_format = TextureDesc::rgba32float;
    f.source = TextureHolder::Make(queue(), desc, f.pixels.ptr<float>());
    f.destination = TextureHolder::Make(queue(), desc);
    return f;
}

// One untimed warm-up call, then the best of three timed calls, in milliseconds; the minimum
// discards runs slowed by other work.
double opencv_ms(const cv::Mat& pixels, double sigma) {
    cv::Mat out;
    cv::GaussianBlur(pixels, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);  // warm
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        cv::GaussianBlur(pixels, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE);
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

template <typename Run>
void measure(benchmark::State& state, double sigma, Run run) {
    // Arguments 1 and 2 are the width and height; argument 0 is the radius, read by the callers.
    const Frame& f = frame(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    // Run once outside the timing, so that kernel builds and cache fills do not count.
    run(f);  // builds the kernels and fills the caches
    clFinish(queue());
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run(f);
        // clFinish makes the timing cover the GPU work itself, not only the enqueueing.
        clFinish(queue());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The mean milliseconds per iteration; the max with 1 avoids dividing by zero when no
    // iteration ran.
    const double gpu = 1000.0 * total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double cv = opencv_ms(f.pixels, sigma);
    state.counters["gpu_ms"] = gpu;
    state.counters["cv_ms"] = cv;
    // Above 1 means the GPU path took longer than OpenCV.
    state.counters["ratio"] = gpu / cv;
}

// Radius, width, height.
void BM_GaussianBlur(benchmark::State& state) {
    const float r = static_cast<float>(state.range(0));
    // OpenCV is given sigma = radius / 2, so radius 10 is compared with sigma 5. The blur object
    // is built inside the timed call, so its construction counts in the time.
    measure(state, r * 0.5, [&](const Frame& f) {
        GaussianBlur blur(queue(), f.source, f.destination, std::array<float, 4>{r, r, r, r}, ChannelsInput::Options(),
                          QNTX_ADDRESS_CLAMP, 0.001f, true);
        blur.process();
    });
}

void BM_FastBlur(benchmark::State& state) {
    const float r = static_cast<float>(state.range(0));
    // OpenCV's sigma is two thirds of r / sqrt 2: radius 10 gives about 4.71.
    measure(state, 2.0 / 3.0 * r / std::sqrt(2.0), [&](const Frame& f) {
        FastBlur blur(queue(), f.source, f.destination, r, true);
        blur.process();
    });
}

void sizes(benchmark::internal::Benchmark* b) {
    // Three radii at two frame sizes make six cases for each benchmark.
    for (int r : {2, 10, 40}) {
        b->Args({r, 1920, 1080});
        b->Args({r, 3840, 2160});
    }
    // With UseManualTime, the reported time is the one passed to SetIterationTime, not the loop's
    // wall time.
    b->ArgNames({"radius", "w", "h"})->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GaussianBlur)->Apply(sizes);
BENCHMARK(BM_FastBlur)->Apply(sizes);

} // namespace
