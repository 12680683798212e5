#pragma once
// CPU references of the resampling, fast-blur and channel formulas, on float RGBA pictures, and the
// shared OpenCL queue of the blur tests.
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/texture.h"
#include "gpu_core/cl_env.h"

namespace quenatix::test {

// One queue for the whole test program: every new queue builds the kernel program again.
inline const ClEnv& shared_env() {
    static const ClEnv env = make_cl_env();
    return env;
}

struct Picture {
    int w = 0;
    int h = 0;
    std::vector<float> px;  // RGBA, row-major

    Picture() = default;
    Picture(int width, int height, float value = 0.0f)
        : w(width), h(height), px(static_cast<std::size_t>(width) * height * 4, value) {}
    Picture(int width, int height, std::vector<float> pixels) : w(width), h(height), px(std::move(pixels)) {}

    float& operator()(int x, int y, int c) { return px[(static_cast<std::size_t>(y) * w + x) * 4 + c]; }
    float operator()(int x, int y, int c) const { return px[(static_cast<std::size_t>(y) * w + x) * 4 + c]; }
    // Reads beyond the edge take the edge texel (the nearest sampler's clamp to edge).
    float clamped(int x, int y, int c) const { return (*this)(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1), c); }
};

inline Picture noise_picture(int w, int h, unsigned seed) {
    return Picture(w, h, noise_pixels(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), seed));
}

inline std::shared_ptr<TextureHolder> upload(const Picture& p) {
    return make_picture(shared_env(), static_cast<std::uint64_t>(p.w), static_cast<std::uint64_t>(p.h), p.px);
}

inline Picture download(const std::shared_ptr<TextureHolder>& t) {
    return Picture(static_cast<int>(t->get_width()), static_cast<int>(t->get_height()), read_picture(t));
}

// One channel as a CV_32F matrix, and back.
inline cv::Mat channel_mat(const Picture& p, int c) {
    cv::Mat m(p.h, p.w, CV_32F);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) m.at<float>(y, x) = p(x, y, c);
    return m;
}

inline float max_difference(const Picture& a, const Picture& b, int channel, int margin = 0) {
    float worst = 0.0f;
    for (int y = margin; y < a.h - margin; ++y)
        for (int x = margin; x < a.w - margin; ++x) worst = std::max(worst, std::abs(a(x, y, channel) - b(x, y, channel)));
    return worst;
}

inline float max_difference(const Picture& a, const cv::Mat& b, int channel, int margin = 0) {
    float worst = 0.0f;
    for (int y = margin; y < a.h - margin; ++y)
        for (int x = margin; x < a.w - margin; ++x)
            worst = std::max(worst, std::abs(a(x, y, channel) - b.at<float>(y, x)));
    return worst;
}

// --- sampling, with the library's tenth-texel shift -------------------------------------------------

inline float bilinear(const Picture& p, float x, float y, int c) {
    return bilinear_reference(p.px, p.w, p.h, x, y, c);
}

inline double cubic_weight(int k, double a) {
    switch (k) {
    case 0: return (1 - a) * (1 - a) * (1 - a) / 6;
    case 1: return (3 * a * a * a - 6 * a * a + 4) / 6;
    case 2: return (-3 * a * a * a + 3 * a * a + 3 * a + 1) / 6;
    default: return a * a * a / 6;
    }
}

// A cubic B-spline over 4 x 4 values read by `at(u, v)` round (x, y), shifted by a tenth.
template <typename Read>
double cubic(Read at, float x, float y) {
    x -= 0.1f;
    y -= 0.1f;
    const double fx = std::floor(x), fy = std::floor(y);
    const double ax = x - fx, ay = y - fy;
    double result = 0;
    for (int j = 0; j < 4; ++j) {
        double row = 0;
        for (int i = 0; i < 4; ++i) row += cubic_weight(i, ax) * at(static_cast<int>(fx) - 1 + i, static_cast<int>(fy) - 1 + j);
        result += cubic_weight(j, ay) * row;
    }
    return result;
}

inline float bicubic(const Picture& p, float x, float y, int c) {
    return static_cast<float>(cubic([&](int u, int v) { return p.clamped(u, v, c); }, x, y));
}

// OpenCL's linear filter with normalised coordinates and mirrored-repeat addressing.
inline double linear_mirrored(const Picture& p, double s, double t, int c) {
    auto axis = [](double coord, int size, int& i0, int& i1, double& a) {
        double m = std::abs(coord - 2.0 * std::nearbyint(0.5 * coord));
        const double u = m * size;
        i0 = static_cast<int>(std::floor(u - 0.5));
        i1 = i0 + 1;
        a = (u - 0.5) - std::floor(u - 0.5);
        i0 = std::max(i0, 0);
        i1 = std::min(i1, size - 1);
    };
    int x0, x1, y0, y1;
    double a, b;
    axis(s, p.w, x0, x1, a);
    axis(t, p.h, y0, y1, b);
    return (1 - a) * (1 - b) * p(x0, y0, c) + a * (1 - b) * p(x1, y0, c) + (1 - a) * b * p(x0, y1, c) +
           a * b * p(x1, y1, c);
}

inline float smooth_bicubic(const Picture& p, float x, float y, int c) {
    const double sx = 1.0 / std::max(p.w - 1, 1), sy = 1.0 / std::max(p.h - 1, 1);
    return static_cast<float>(cubic([&](int u, int v) { return linear_mirrored(p, u * sx, v * sy, c); }, x, y));
}

inline float box_average(const Picture& p, float x, float y, int c) {
    if (c == 3) return 1.0f;
    const int u = static_cast<int>(std::floor(x - 0.1f)), v = static_cast<int>(std::floor(y - 0.1f));
    float sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += p.clamped(u + dx, v + dy, c);
    return sum / 9.0f;
}

// Destination texel to source coordinates, corner to corner (a one-texel extent samples texel 0).
inline float corner_coord(int i, int destination, int source) {
    return destination > 1 ? static_cast<float>(i) / static_cast<float>(destination - 1) * static_cast<float>(source - 1)
                           : 0.0f;
}

template <typename Sample>
Picture resample(const Picture& src, int w, int h, Sample sample) {
    Picture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) out(x, y, c) = sample(src, corner_coord(x, w, src.w), corner_coord(y, h, src.h), c);
    return out;
}

// The pass kernel: a copy at equal sizes, a corner-to-corner bilinear resize otherwise.
inline Picture pass_copy(const Picture& src, int w, int h) {
    if (w == src.w && h == src.h) return src;
    return resample(src, w, h, bilinear);
}

// Rounds every value to half precision, as a half-float work texture stores it.
inline Picture to_half(Picture p) {
    for (float& v : p.px) v = static_cast<float>(cv::float16_t(v));
    return p;
}

// One pass of the fast blur: pairs read bilinearly at +-offset along the direction, a read beyond the
// edge taking the texel itself.
inline Picture convolve2_line(const Picture& in, const std::vector<float>& weights, const std::vector<float>& offsets,
                              float dx, float dy) {
    Picture out(in.w, in.h);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            for (std::size_t i = 0; i < weights.size(); ++i) {
                float ax = px + dx * offsets[i], ay = py + dy * offsets[i];
                float bx = px - dx * offsets[i], by = py - dy * offsets[i];
                if (ax < 0 || ax > in.w - 1) ax = px;
                if (ay < 0 || ay > in.h - 1) ay = py;
                if (bx < 0 || bx > in.w - 1) bx = px;
                if (by < 0 || by > in.h - 1) by = py;
                for (int c = 0; c < 4; ++c)
                    out(x, y, c) += weights[i] * (bilinear(in, ax, ay, c) + bilinear(in, bx, by, c));
            }
        }
    return out;
}

// --- channel buffers ----------------------------------------------------------------------------------

// The split of one channel into a cw x ch buffer (corner-to-corner bilinear; exact at equal sizes).
inline cv::Mat split_channel(const Picture& p, int c, int cw, int ch) {
    cv::Mat m(ch, cw, CV_32F);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            m.at<float>(y, x) = (cw == p.w && ch == p.h) ? p(x, y, c)
                                                          : bilinear(p, corner_coord(x, cw, p.w), corner_coord(y, ch, p.h), c);
    return m;
}

// The join of a buffer into a w x h channel: exact at equal sizes, else the buffer read bicubically
// (edge-clamped) at the plain size ratio.
inline cv::Mat join_channel(const cv::Mat& buffer, int w, int h) {
    if (buffer.cols == w && buffer.rows == h) return buffer.clone();
    cv::Mat m(h, w, CV_32F);
    auto at = [&](int u, int v) {
        return static_cast<double>(buffer.at<float>(std::clamp(v, 0, buffer.rows - 1), std::clamp(u, 0, buffer.cols - 1)));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<float>(y, x) = static_cast<float>(cubic(at, static_cast<float>(x) * static_cast<float>(buffer.cols) / static_cast<float>(w),
                                                         static_cast<float>(y) * static_cast<float>(buffer.rows) / static_cast<float>(h)));
    return m;
}

} // namespace quenatix::test
