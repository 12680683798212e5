#pragma once
// The CPU references of the frame benchmarks, written with OpenCV: the kernels' samplers, a per-pixel
// pass on every core, white balance and halation with the record's mapped values.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

#include "state/state.h"

namespace quenatix::bench {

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
inline cv::Mat sampled(const cv::Mat& src, int w, int h) {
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
void log_blur(cv::Mat& m, float slope_r, float slope_g, float radius_r, float radius_g);

// White balance (the input tool) with the record's mapped temperature and tint.
void cpu_white_balance(const State& state, const cv::Mat& src, cv::Mat& out);
// Halation with the record's mapped values: `in` plus the glow.
void cpu_halation(const State& state, const cv::Mat& in, cv::Mat& out);

double psnr(const cv::Mat& a, const cv::Mat& b);

} // namespace quenatix::bench
