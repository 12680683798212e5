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

// --- the CPU reference ----------------------------------------------------------------------------

// Texel fetch clamped to the edge.
inline const cv::Vec4f& at(const cv::Mat& m, int x, int y) {
    return m.ptr<cv::Vec4f>(std::clamp(y, 0, m.rows - 1))[std::clamp(x, 0, m.cols - 1)];
}

// The library's destination-to-source mapping: corners onto corners.
inline float map_coord(int d, int dsize, int ssize) {
    return dsize > 1 ? static_cast<float>(d) / static_cast<float>(dsize - 1) * static_cast<float>(ssize - 1) : 0.0f;
}

inline cv::Vec4f bilinear(const cv::Mat& m, float x, float y) {
    x -= 0.1f;
    y -= 0.1f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float px = x - fx, py = y - fy;
    const int u = static_cast<int>(fx), v = static_cast<int>(fy);
    const cv::Vec4f top = at(m, u, v) + (at(m, u + 1, v) - at(m, u, v)) * px;
    const cv::Vec4f bottom = at(m, u, v + 1) + (at(m, u + 1, v + 1) - at(m, u, v + 1)) * px;
    return top + (bottom - top) * py;
}

inline float bspline_w(int i, float a) {
    switch (i) {
        case 0: return (1 - a) * (1 - a) * (1 - a) / 6.0f;
        case 1: return (3 * a * a * a - 6 * a * a + 4) / 6.0f;
        case 2: return (-3 * a * a * a + 3 * a * a + 3 * a + 1) / 6.0f;
        default: return a * a * a / 6.0f;
    }
}

inline cv::Vec4f bicubic(const cv::Mat& m, float x, float y) {
    x -= 0.1f;
    y -= 0.1f;
    const float px = std::floor(x), py = std::floor(y);
    const float fx = x - px, fy = y - py;
    const int u = static_cast<int>(px), v = static_cast<int>(py);
    cv::Vec4f sum(0, 0, 0, 0);
    for (int j = 0; j < 4; ++j) {
        cv::Vec4f row(0, 0, 0, 0);
        for (int i = 0; i < 4; ++i) row += at(m, u - 1 + i, v - 1 + j) * bspline_w(i, fx);
        sum += row * bspline_w(j, fy);
    }
    return sum;
}

// A per-pixel pass over `out` (already sized) on every core.
template <typename F>
void per_pixel(cv::Mat& out, F f) {
    cv::parallel_for_(cv::Range(0, out.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            auto* row = out.ptr<cv::Vec4f>(y);
            for (int x = 0; x < out.cols; ++x) row[x] = f(x, y);
        }
    });
}

// The sampling the kernels do for another size: `sampled_color` (the texel itself at equal size).
cv::Mat sampled(const cv::Mat& src, int w, int h) {
    if (src.cols == w && src.rows == h) return src;
    cv::Mat out(h, w, CV_32FC4);
    per_pixel(out, [&](int x, int y) {
        return bilinear(src, map_coord(x, w, src.cols), map_coord(y, h, src.rows));
    });
    return out;
}

inline float smoothstep(float e0, float e1, float x) {
    if (!(e1 > e0)) return x >= e1 ? 1.0f : 0.0f;
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A log-domain Gaussian blur of red and green in place: v -> 2^(v s - 1), blur, back.
void log_blur(cv::Mat& m, float slope_r, float slope_g, float radius_r, float radius_g) {
    std::vector<cv::Mat> planes;
    cv::split(m, planes);
    const float ln2 = std::log(2.0f);
    const float slopes[2] = {slope_r, slope_g};
    const float radii[2] = {radius_r, radius_g};
    for (int c = 0; c < 2; ++c) {
        if (!(radii[c] > 0)) continue;
        cv::Mat& p = planes[c];
        p.convertTo(p, CV_32F, slopes[c] * ln2, -ln2);
        cv::exp(p, p);
        const float sigma = radii[c] * 0.5f;
        const int taps_p = static_cast<int>(std::ceil(std::sqrt(-2.0f * std::log(1e-8f)) * sigma)) + 1;
        const int taps_q = 4 * static_cast<int>(std::ceil(sigma + 1.0f)) - 1;
        const int count = std::max(3, std::max(taps_p, taps_q) | 1);
        cv::GaussianBlur(p, p, cv::Size(count, count), sigma, sigma, cv::BORDER_REPLICATE);
        cv::log(p, p);
        p.convertTo(p, CV_32F, 1.0 / (ln2 * slopes[c]), 1.0 / slopes[c]);
    }
    cv::merge(planes, m);
}

// White balance (the input tool), then halation, with the record's mapped values.
void cpu_chain(const State& state, const cv::Mat& src, cv::Mat& out) {
    const auto& o = state.halation_options;
    const float temperature = states::map_ranged_value(state.input.wb.temperature);
    const float tint = states::map_ranged_value(state.input.wb.tint);
    const float low = states::map_ranged_value(o.exposure.low), high = states::map_ranged_value(o.exposure.high);
    const float L = states::map_ranged_value(o.local_diffusion), S = states::map_ranged_value(o.smoothness);
    const float G = states::map_ranged_value(o.global_diffusion), hue = states::map_ranged_value(o.hue);
    const float p = states::map_ranged_value(o.power), impact = states::map_ranged_value(o.opacity);
    const float defringe = states::map_ranged_value(o.blue_compensation);
    const float scattering_amp = 1.0f / (p - o.power.target_min + 1.0f);

    // White balance.
    const float wx = temperature < 0 ? 0.31271f - temperature * 0.1f : 0.31271f - temperature * 0.05f;
    const float wy = 2.87f * wx - 3.0f * wx * wx - 0.27509507f + tint * 0.05f;
    const float X = wx / wy, Z = (1 - wx - wy) / wy;
    const cv::Vec3f balance(0.949237f / (0.7328f * X + 0.4296f - 0.1624f * Z),
                            1.03542f / (-0.7036f * X + 1.6975f + 0.0061f * Z),
                            1.08728f / (0.0030f * X + 0.0136f + 0.9834f * Z));
    const cv::Matx33f to_lms(3.90405e-1f, 5.49941e-1f, 8.92632e-3f, 7.08416e-2f, 9.63172e-1f, 1.35775e-3f,
                             2.31082e-2f, 1.28021e-1f, 9.36245e-1f);
    const cv::Matx33f to_rgb(2.85847e+0f, -1.62879e+0f, -2.48910e-2f, -2.10182e-1f, 1.15820e+0f, 3.24281e-4f,
                             -4.18120e-2f, -1.18169e-1f, 1.06867e+0f);
    cv::Mat in(src.size(), CV_32FC4);
    per_pixel(in, [&](int x, int y) {
        const cv::Vec4f& c = src.ptr<cv::Vec4f>(y)[x];
        cv::Vec3f lms = to_lms * cv::Vec3f(c[0], c[1], c[2]);
        lms = lms.mul(balance);
        const cv::Vec3f rgb = to_rgb * lms;
        return cv::Vec4f(std::clamp(rgb[0], 0.0f, 1.0f), std::clamp(rgb[1], 0.0f, 1.0f),
                         std::clamp(rgb[2], 0.0f, 1.0f), c[3]);
    });

    // Working size.
    const float s = std::min(o.basic_size / static_cast<float>(in.rows), 1.0f);
    const int w = static_cast<int>(static_cast<float>(in.cols) * s), h = static_cast<int>(s * in.rows);
    const float f = static_cast<float>(h) / o.basic_size;
    const float r = L * (1 + S / 3) * f + G * 0.7734f, g = r * hue;

    // Resample (the library's bilinear pass, no shortcut at equal size), erode, smooth.
    cv::Mat resampled(h, w, CV_32FC4);
    per_pixel(resampled, [&](int x, int y) {
        return bilinear(in, map_coord(x, w, in.cols), map_coord(y, h, in.rows));
    });
    const cv::Mat kernel3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat eroded;
    cv::erode(resampled, eroded, kernel3, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    if (S != 0) resampled += (eroded - resampled) * (S * S);

    // Highlight mask, widened and blurred.
    const cv::Mat small = sampled(in, w, h);
    cv::Mat mask(h, w, CV_32FC4);
    const float mlow = std::clamp(low, 0.0f, 1.0f), mhigh = std::clamp(high, 0.0f, 1.0f);
    per_pixel(mask, [&](int x, int y) {
        const cv::Vec4f& c = small.ptr<cv::Vec4f>(y)[x];
        return cv::Vec4f(1 - smoothstep(mlow, mhigh, c[0]), 1 - smoothstep(mlow, mhigh, c[1]),
                         1 - smoothstep(mlow, mhigh, c[2]), c[3]);
    });
    const int n = static_cast<int>(std::floor((1 - high) * 3)) + 4;
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * n + 1, 2 * n + 1)),
               cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    log_blur(mask, 6.35f * (p + 1), 4.35f * (p + 1), r, g);

    // Contrast copy, blurred twice.
    cv::Mat glow(h, w, CV_32FC4);
    per_pixel(glow, [&](int x, int y) {
        const cv::Vec4f& c = resampled.ptr<cv::Vec4f>(y)[x];
        return cv::Vec4f(smoothstep(low, 1, c[0]), smoothstep(low, 1, c[1]), smoothstep(low, 1, c[2]), c[3]);
    });
    log_blur(glow, 6.35f * (p + 1), 4.35f * (p + 1), r, g);
    log_blur(glow, 3.35f, 2.35f, r * (p + 1), g * (p + 1));

    // Erode again; the source sampled bicubically down, the eroded copy blended over it.
    cv::erode(resampled, eroded, kernel3, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::Mat base(h, w, CV_32FC4);
    if (w == in.cols && h == in.rows)
        in.copyTo(base);
    else
        per_pixel(base, [&](int x, int y) {
            return bicubic(in, map_coord(x, w, in.cols), map_coord(y, h, in.rows));
        });
    if (S != 0) base += (eroded - base) * (S * S);

    // The layer pass at full size.
    const cv::Mat ir = sampled(base, in.cols, in.rows), hc = sampled(glow, in.cols, in.rows),
                  hm = sampled(mask, in.cols, in.rows);
    const float scattering = G;
    const float exponent = (1.87f - scattering / 1.8f) / 1.2f;
    out.create(in.size(), CV_32FC4);
    per_pixel(out, [&](int x, int y) {
        const cv::Vec4f c = in.ptr<cv::Vec4f>(y)[x];
        const cv::Vec4f a = ir.ptr<cv::Vec4f>(y)[x], b = hc.ptr<cv::Vec4f>(y)[x], m = hm.ptr<cv::Vec4f>(y)[x];
        const float mask_luminance = m[0] * 0.299f + m[1] * 0.587f + m[2] * 0.114f;
        float alpha[3], result[3], tmp[3], final_color[3];
        for (int i = 0; i < 3; ++i) alpha[i] = std::clamp(std::max(std::max(a[i], b[i]), c[i]) - c[i], 0.0f, 1.0f);
        alpha[0] = std::clamp(std::max(1.2f * alpha[0], alpha[1]), 0.0f, 1.0f);
        alpha[1] = std::min(0.892f * alpha[0], alpha[1]);
        for (int i = 0; i < 3; ++i) {
            alpha[i] = std::clamp(std::pow(alpha[i], exponent), 0.0f, 1.0f);
            result[i] = c[i] + (c[i] + alpha[i] - c[i]) * mask_luminance;
        }
        const float luminance = c[0] * 0.631f + c[1] * 0.1845f + c[2] * 0.1845f;
        const float scattering_mask = luminance + (0 - luminance) * (1 - scattering);
        std::copy(result, result + 3, tmp);
        const float red_impact = std::pow(std::max(result[0], 0.0f), 2.4f);
        const float exps[3] = {0.20f * scattering_amp, 0.95f, 1.1f};
        for (int i = 0; i < 3; ++i) {
            const float curved = std::clamp(std::pow(std::max(result[i], 0.0f), exps[i]), 0.0f, 1.0f);
            result[i] = result[i] + (curved - result[i]) * scattering_mask;
            result[i] = tmp[i] + (result[i] - tmp[i]) * red_impact;
        }
        for (int i = 0; i < 3; ++i) final_color[i] = std::clamp(result[i] - c[i], 0.0f, 1.0f);
        final_color[1] = 0.732f * std::min(final_color[0], final_color[1]) +
                         (final_color[1] - 0.732f * std::min(final_color[0], final_color[1])) * final_color[0];
        cv::Vec4f o4;
        for (int i = 0; i < 3; ++i) o4[i] = c[i] + final_color[i];
        if (defringe > 0) o4[2] = o4[2] * (1 - defringe * final_color[0]);
        for (int i = 0; i < 3; ++i) o4[i] = c[i] + (o4[i] - c[i]) * impact;
        o4[3] = c[3];
        return o4;
    });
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

double psnr(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat d;
    cv::absdiff(a, b, d);
    d = d.reshape(1);
    cv::Mat sq;
    cv::multiply(d, d, sq);
    const double mse = cv::mean(sq)[0];
    return mse > 0 ? 10.0 * std::log10(1.0 / mse) : 999.0;
}

void BM_FilmChain(benchmark::State& bs) {
    const int width = static_cast<int>(bs.range(0)), height = static_cast<int>(bs.range(1));
    const bool half = bs.range(2) != 0;
    const State state = chain_state();
    const cv::Mat frame = make_frame(width, height);
    cv::Mat gpu_out(frame.size(), CV_32FC4), cpu_out;

    // Whole frames on the plug-in's queue: upload, chain, readback.
    const double chain_ms = median_chain_ms(state, frame, gpu_out, half);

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
    cpu_chain(state, seen, cpu_out);
    std::vector<double> cpu;
    for (int i = 0; i < frames; ++i) {
        const auto start = Clock::now();
        cpu_chain(state, seen, cpu_out);
        cpu.push_back(ms_since(start));
    }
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
    print_passes(passes);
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
