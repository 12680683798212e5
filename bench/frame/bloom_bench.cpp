// Film bloom in the frame chain (the registered effect's tools plus bloom, defaults), alone or with
// halation through the halation-bloom mixer, on full-HD and UHD frames: host frame in, host frame
// out. Beside it:
//  - the time of every pass, from OpenCL profiling markers (the bloom kernel's stages; the mixer's
//    two layers as one span, its join as another);
//  - a CPU reference of the same bloom written with OpenCV (the same sampling, cv::GaussianBlur of
//    the fast blur's taps on a copy reduced by the same power of two, cv::resize, per-pixel passes
//    with cv::parallel_for_), with halation and the join for the mixer, timed on the same cores and
//    compared with the OpenCL output.
// All times are medians of 21 frames after a warm-up, the chain and the reference in alternation. Arguments: width, height, mixer (0 bloom
// alone, 1 halation and bloom).
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <vector>

#include "chain_profile.h"
#include "cpu_reference.h"
#include "ofx/interaction.h"
#include "ofx/plugin.h"
#include "processor/kernels/bloom.h"
#include "state/ranged_option.h"

namespace {

using namespace quenatix;
using namespace quenatix::bench;

State bloom_state(bool with_halation) {
    State s;
    ofx::apply_present_flags(s, ofx::plugin_tool_flags);
    s.bloom_options.present = s.bloom_options.enabled = true;
    s.halation_options.present = with_halation;
    s.halation_options.enabled = with_halation;
    return s;
}

const char* bloom_stage_name(FilmBloomKernel::Stage s) {
    switch (s) {
        case FilmBloomKernel::Stage::resampled: return "bloom: box average";
        case FilmBloomKernel::Stage::edges: return "bloom: edges";
        case FilmBloomKernel::Stage::thresholded: return "bloom: emitter threshold";
        case FilmBloomKernel::Stage::inverse_mask: return "bloom: emitter negative (blur 268.8)";
        case FilmBloomKernel::Stage::softened: return "bloom: emitter soften (blur 8.4)";
        case FilmBloomKernel::Stage::brightened: return "bloom: emitter brightness";
        case FilmBloomKernel::Stage::emission: return "bloom: emitter inverse blend";
        case FilmBloomKernel::Stage::masked: return "bloom: glow mask";
        case FilmBloomKernel::Stage::diffused: return "bloom: diffusion (blur 25.2)";
    }
    return "bloom";
}

// Marks between the bloom kernel's passes, and after the mixer's two layers.
void observe_glows(processor::Film& film, Timeline& timeline) {
    const processor::Base& base = *film.get_base();
    if (base.get_bloom())
        base.get_bloom()->set_stage_observer([&timeline](FilmBloomKernel::Stage s, const FilmBloomKernel::WorkTextures&) {
            timeline.mark(bloom_stage_name(s));
        });
    if (base.get_mixer())
        base.get_mixer()->set_layer_observer(
            [&timeline](const HalationBloomMixer::Layers&) { timeline.mark("mixer: halation and bloom layers"); });
}

// --- the CPU reference ----------------------------------------------------------------------------

// The library's fast blur: a Gaussian of its taps (sigma r / sqrt 2 halved down to at most 17 with the
// picture, 4 ceil(sigma) - 1 taps of deviation 2 sigma / 3), on a copy reduced by that power of two.
void fast_blur(const cv::Mat& in, cv::Mat& out, float radius) {
    float sigma = radius / std::sqrt(2.0f);
    int scale = 1;
    while (sigma > 17.0f) {
        sigma *= 0.5f;
        scale *= 2;
    }
    if (!(sigma > 0.0f)) {
        in.copyTo(out);
        return;
    }
    const int taps = 4 * static_cast<int>(std::ceil(sigma)) - 1;
    const double deviation = 2.0 * sigma / 3.0;
    if (scale == 1) {
        cv::GaussianBlur(in, out, cv::Size(taps, taps), deviation, deviation, cv::BORDER_REPLICATE);
        return;
    }
    cv::Mat reduced;
    cv::resize(in, reduced, cv::Size(std::max(1, in.cols / scale), std::max(1, in.rows / scale)), 0, 0,
               cv::INTER_LINEAR);
    cv::GaussianBlur(reduced, reduced, cv::Size(taps, taps), deviation, deviation, cv::BORDER_REPLICATE);
    cv::resize(reduced, out, in.size(), 0, 0, cv::INTER_LINEAR);
}

inline float luma(const cv::Vec4f& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// The linear filter at normalised coordinates (texel centres at (i + 0.5) / size), edges clamped.
inline cv::Vec4f linear_normalized(const cv::Mat& m, float u, float v) {
    const float x = u * m.cols - 0.5f, y = v * m.rows - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float px = x - fx, py = y - fy;
    const int i = static_cast<int>(fx), j = static_cast<int>(fy);
    const cv::Vec4f top = at(m, i, j) + (at(m, i + 1, j) - at(m, i, j)) * px;
    const cv::Vec4f bottom = at(m, i, j + 1) + (at(m, i + 1, j + 1) - at(m, i, j + 1)) * px;
    return top + (bottom - top) * py;
}

// The edge detector: blur, 3 x 3 luma derivative at `width` texels, blur, the library's resample.
void edges(const cv::Mat& in, cv::Mat& out, const states::Bloom& o) {
    const float pre = (1.0f - states::map_ranged_value(o.edges_mask.details_radius)) * 15.0f + 1.0f;
    cv::Mat blurred;
    fast_blur(in, blurred, pre);
    const float radius = o.edges_mask.edge_width, strength = o.edges_mask.edge_strength;
    const int w = in.cols, h = in.rows;
    const float dx = radius / w, dy = radius / h;
    cv::Mat work(in.size(), CV_32FC4);
    per_pixel(work, [&](int x, int y) {
        const float u = w > 1 ? static_cast<float>(x) / (w - 1) : 0.0f;
        const float v = h > 1 ? static_cast<float>(y) / (h - 1) : 0.0f;
        float l[3][3];
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) l[j + 1][i + 1] = luma(linear_normalized(blurred, u + i * dx, v + j * dy));
        const float c = luma(blurred.ptr<cv::Vec4f>(y)[x]);
        const float mask = std::clamp(std::exp(1.0f - c * c), 0.0f, 1.0f);
        const float vd = (l[2][0] + l[2][1] + l[2][2]) - (l[0][0] + l[0][1] + l[0][2]);
        const float hd = (l[0][2] + l[1][2] + l[2][2]) - (l[0][0] + l[1][0] + l[2][0]);
        const float ex = hd * hd * strength * mask, ey = vd * vd * strength * mask;
        const float z = ex * ey > 0.02f ? 1.0f : ex * ey;
        const cv::Vec4f e(std::clamp(ex, 0.0f, 1.0f), std::clamp(ey, 0.0f, 1.0f), std::clamp(z, 0.0f, 1.0f),
                          std::clamp(ex * ey, 0.0f, 1.0f));
        return cv::Vec4f(std::min(e[0] * 3, 1.0f), std::min(e[1] * 3, 1.0f), std::min(e[2] * 3, 1.0f),
                         std::min(e[3] * 3, 1.0f));
    });
    fast_blur(work, work, o.edges_mask.edge_radius);
    out.create(in.size(), CV_32FC4);
    per_pixel(out, [&](int x, int y) { return bilinear(work, static_cast<float>(x), static_cast<float>(y)); });
}

// Bloom with the record's mapped values: `in` plus the glow (the glow alone in mask view).
void cpu_bloom(const State& state, const cv::Mat& in, cv::Mat& out) {
    const states::Bloom& o = state.bloom_options;
    const WorkSize size = bloom::work_size(in.cols, in.rows, o.basic_size, nullptr);
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    const FilmBloomEmitterKernel::Options e = bloom::emitter_options(o);

    // The box average: the mean of the 3 x 3 texels round the mapped point (shifted by the library's
    // tenth of a texel), alpha 1.
    cv::Mat resampled(h, w, CV_32FC4);
    per_pixel(resampled, [&](int x, int y) {
        const int u = static_cast<int>(std::floor(map_coord(x, w, in.cols) - 0.1f));
        const int v = static_cast<int>(std::floor(map_coord(y, h, in.rows) - 0.1f));
        cv::Vec4f sum(0, 0, 0, 0);
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) sum += at(in, u + i, v + j);
        return cv::Vec4f(sum[0] / 9, sum[1] / 9, sum[2] / 9, 1.0f);
    });
    cv::Mat edge;
    edges(resampled, edge, o);

    // The emitter: threshold, and its negative in the same pass; both blurred; brightness and the
    // inverse blend in one pass.
    cv::Mat light(h, w, CV_32FC4), negative(h, w, CV_32FC4);
    cv::parallel_for_(cv::Range(0, h), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* s = resampled.ptr<cv::Vec4f>(y);
            auto* l = light.ptr<cv::Vec4f>(y);
            auto* n = negative.ptr<cv::Vec4f>(y);
            for (int x = 0; x < w; ++x) {
                const float f = luma(s[x]) >= e.threshold ? 1.0f : 1.0f - e.falloff;
                l[x] = cv::Vec4f(s[x][0] * f, s[x][1] * f, s[x][2] * f, s[x][3]);
                n[x] = cv::Vec4f(1 - l[x][0], 1 - l[x][1], 1 - l[x][2], l[x][3]);
            }
        }
    });
    fast_blur(negative, negative, e.inverse_radius);
    fast_blur(light, light, e.radius);
    const float gain = bloom::brightness_gain(e.brightness);
    cv::Mat masked(h, w, CV_32FC4);
    per_pixel(light, [&](int x, int y) {
        const cv::Vec4f& n = negative.ptr<cv::Vec4f>(y)[x];
        const float k = gain * luma(cv::Vec4f(std::clamp(n[0], 0.0f, 1.0f), std::clamp(n[1], 0.0f, 1.0f),
                                              std::clamp(n[2], 0.0f, 1.0f), 0.0f));
        const cv::Vec4f& l = light.ptr<cv::Vec4f>(y)[x];
        return cv::Vec4f(l[0] * k, l[1] * k, l[2] * k, l[3]);
    });
    per_pixel(masked, [&](int x, int y) {
        const cv::Vec4f& l = light.ptr<cv::Vec4f>(y)[x];
        const cv::Vec4f& m = edge.ptr<cv::Vec4f>(y)[x];
        const float k = std::max(m[0], m[1]);
        return cv::Vec4f(l[0] * k, l[1] * k, l[2] * k, l[3]);
    });
    cv::Mat diffusion;
    fast_blur(masked, diffusion, bloom::diffusion_radius(o));

    // The glow blend at full size.
    const float level = states::map_ranged_value(o.lights_mask_level), impact = states::map_ranged_value(o.impact);
    const float saturation = states::map_ranged_value(o.saturation);
    const cv::Mat bl = sampled(diffusion, in.cols, in.rows), mk = sampled(light, in.cols, in.rows);
    out.create(in.size(), CV_32FC4);
    per_pixel(out, [&](int x, int y) {
        const cv::Vec4f& c = in.ptr<cv::Vec4f>(y)[x];
        const cv::Vec4f& b = bl.ptr<cv::Vec4f>(y)[x];
        const cv::Vec4f& m = mk.ptr<cv::Vec4f>(y)[x];
        const float luma_mask = std::clamp(1.0f - std::pow(std::max(luma(c), 0.0f), 0.25f) * level, 0.0f, 1.0f);
        const float k = std::clamp(std::max(m[0], m[1]), 0.0f, 1.0f) * luma_mask;
        cv::Vec4f r;
        for (int i = 0; i < 4; ++i) {
            const float glow = std::max(b[i] * k, b[i]);
            float v = c[i] + (std::max(c[i], c[i] + glow) - c[i]) * luma_mask;
            v = c[i] + (v - c[i]) * impact;
            r[i] = std::clamp(v - c[i], 0.0f, 1.0f);
        }
        const float gray = luma(r);
        for (int i = 0; i < 3; ++i) r[i] = gray + (r[i] - gray) * saturation;
        if (!o.mask_view.mode) r += c;
        r[3] = c[3];
        return r;
    });
}

// White balance, then bloom alone or halation and bloom joined (the bloom layer is the glow alone).
void cpu_chain(const State& state, const cv::Mat& src, cv::Mat& out) {
    cv::Mat in;
    cpu_white_balance(state, src, in);
    if (!state.halation_options.enabled) {
        cpu_bloom(state, in, out);
        return;
    }
    State glow_alone = state;
    glow_alone.bloom_options.mask_view.mode = true;
    cv::Mat halation, glow;
    cpu_halation(state, in, halation);
    cpu_bloom(glow_alone, in, glow);
    out.create(in.size(), CV_32FC4);
    per_pixel(out, [&](int x, int y) {
        cv::Vec4f r = halation.ptr<cv::Vec4f>(y)[x] + glow.ptr<cv::Vec4f>(y)[x];
        r[3] = in.ptr<cv::Vec4f>(y)[x][3];
        return r;
    });
}

void BM_Bloom(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const bool mixer = bs.range(2) != 0;
    const bool half = true;  // as the plug-in renders by default
    const State state = bloom_state(mixer);
    const cv::Mat frame = make_frame(width, height);
    cv::Mat gpu_out(frame.size(), CV_32FC4), cpu_out;

    // The CPU reference sees the frame as the chain does (after the upload's rounding).
    cv::Mat halves, seen;
    frame.convertTo(halves, CV_16F);
    halves.convertTo(seen, CV_32F);

    // Whole frames, the chain and the reference in alternation, so that a busy machine slows both alike.
    const cl_command_queue q = default_queue();
    run_chain(q, state, frame, gpu_out, half);  // programs
    cpu_chain(state, seen, cpu_out);
    std::vector<double> chain, cpu;
    for (int i = 0; i < frames; ++i) {
        auto start = Clock::now();
        run_chain(q, state, frame, gpu_out, half);
        chain.push_back(ms_since(start));
        start = Clock::now();
        cpu_chain(state, seen, cpu_out);
        cpu.push_back(ms_since(start));
    }

    const auto passes = median_passes(state, frame, half, observe_glows);

    double max_error = 0;
    cv::Mat difference;
    cv::absdiff(gpu_out, cpu_out, difference);
    cv::minMaxLoc(difference.reshape(1), nullptr, &max_error);
    const double quality = psnr(gpu_out, cpu_out);

    const double chain_ms = median(chain), cpu_ms = median(cpu);
    for (auto _ : bs) bs.SetIterationTime(chain_ms / 1000.0);
    bs.counters["chain_ms"] = chain_ms;
    bs.counters["opencv_ms"] = cpu_ms;
    bs.counters["vs_opencv"] = chain_ms / cpu_ms;
    bs.counters["max_err"] = max_error;
    bs.counters["psnr_db"] = quality;
    std::printf("\n== %dx%d, %s: chain %.1f ms (median of %d), OpenCV reference %.1f ms -> ratio %.2f; max |error| "
                "%.2e, PSNR %.1f dB\n",
                width, height, mixer ? "halation + bloom (mixer)" : "bloom", chain_ms, frames, cpu_ms,
                chain_ms / cpu_ms, max_error, quality);
    print_passes(passes);
}

BENCHMARK(BM_Bloom)
    ->Args({1920, 1080, 0})
    ->Args({3840, 2160, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 1})
    ->ArgNames({"w", "h", "mixer"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
