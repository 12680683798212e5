/*
 * Holds the host side of the kernel tests. Picture stores RGBA floats row after row, and upload,
 * upload_half and download move it to and from device textures through one OpenCL environment that
 * is built on first use. The samplers rebuild the device's filtering on the CPU: bilinear,
 * B-spline bicubic, box average, mirrored linear and smooth bicubic. All of them except
 * linear_normalized apply the same texel shift before flooring, and sampled first maps destination
 * corners onto source corners, then picks a sampler by mode. lum, blend and the Lab conversions
 * give the colour formulas in single precision. max_difference and expect_pictures_close compare a
 * downloaded picture with its reference.
 */
#include "support/image_reference.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

#include "gpu_core/cl_env.h"

namespace quenatix::test {

// The fill repeats the four channels, so float i takes fill[i % 4]. The size is computed in size_t
// so that large pictures do not overflow int.
Picture::Picture(int w, int h, const Rgba& fill) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = fill[i % 4];
}

// std::clamp needs lo <= hi, so the picture must be non-empty: width - 1 and height - 1 must be at
// least 0.
Rgba Picture::at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const float* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Unlike at, there is no clamp here: the offset is used directly, so callers must pass a texel
// inside the picture.
void Picture::set(int x, int y, const Rgba& value) {
    std::copy(value.begin(), value.end(), &pixels[(static_cast<std::size_t>(y) * width + x) * 4]);
}

// A function-local static is initialised once, on the first call, with thread-safe initialisation,
// and every later upload and download reuses it.
const ClEnv& shared_env() {
    static const ClEnv env = make_cl_env();
    return env;
}

std::shared_ptr<TextureHolder> upload(const Picture& picture) {
    return make_picture(shared_env(), picture.width, picture.height, picture.pixels);
}

std::shared_ptr<TextureHolder> upload_half(const Picture& picture) {
    TextureDesc desc;
    desc.width = picture.width;
    desc.height = picture.height;
    desc.pixel_format = TextureDesc::rgba16float;
    // Host pixels are taken as stored: narrow them to half floats first.
    std::vector<std::uint16_t> halves(picture.pixels.size());
    // The Mat headers wrap the existing buffers without copying. The const_cast only satisfies the
    // header constructor, and the source is only read through it. The destination header already
    // has the target size and type, so convertTo writes straight into halves.
    cv::Mat(1, static_cast<int>(picture.pixels.size()), CV_32F, const_cast<float*>(picture.pixels.data()))
        .convertTo(cv::Mat(1, static_cast<int>(halves.size()), CV_16F, halves.data()), CV_16F);
    // The half-float bytes are passed through the float pointer the factory takes, and the
    // rgba16float desc marks how they are laid out.
    return TextureHolder::Make(shared_env().queue, desc, reinterpret_cast<const float*>(halves.data()));
}

Picture download(const std::shared_ptr<TextureHolder>& texture) {
    // 32-bit float textures go through read_picture. Any other format is read here as four 16-bit
    // halves per texel.
    if (texture->get_pixel_format() == TextureDesc::rgba32float)
        return Picture(static_cast<int>(texture->get_width()), static_cast<int>(texture->get_height()),
                       read_picture(texture));
    // Half floats as stored: widen on the host.
    std::vector<std::uint16_t> halves(texture->get_width() * texture->get_height() * 4);
    const Error error = texture->get_contents(halves.data(), halves.size() * sizeof(std::uint16_t));
    // A failed read throws instead of returning a picture of the zero-initialised halves.
    if (error) throw std::runtime_error("texture read failed: " + error.message());
    std::vector<float> pixels(halves.size());
    cv::Mat(1, static_cast<int>(halves.size()), CV_16F, halves.data())
        .convertTo(cv::Mat(1, static_cast<int>(pixels.size()), CV_32F, pixels.data()), CV_32F);
    return Picture(static_cast<int>(texture->get_width()), static_cast<int>(texture->get_height()), pixels);
}

// The same seed always gives the same picture. All four channels, alpha included, are drawn from
// [low, high).
Picture noise(int width, int height, unsigned seed, float low, float high) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(low, high);
    Picture p(width, height, Rgba{0, 0, 0, 0});
    for (float& v : p.pixels) v = value(random);
    return p;
}

// The value is rounded through cv::float16_t, so 0.1f becomes about 0.099976.
float round_to_half(float value) { return static_cast<float>(cv::float16_t(value)); }

Picture round_to_half(const Picture& picture) {
    Picture p = picture;
    for (float& v : p.pixels) v = round_to_half(v);
    return p;
}

namespace {
constexpr float shift = 0.1f;

Rgba mix(const Rgba& a, const Rgba& b, float t) {
    Rgba r;
    for (int i = 0; i < 4; ++i) r[i] = a[i] + (b[i] - a[i]) * t;
    return r;
}

// These are the uniform cubic B-spline weights, which sum to 1 for any a. At a = 0 they are 1/6,
// 4/6, 1/6 and 0, so the filter smooths and does not pass through the centre texel.
float w0(float a) { return (1 - a) * (1 - a) * (1 - a) / 6; }
float w1(float a) { return (3 * a * a * a - 6 * a * a + 4) / 6; }
float w2(float a) { return (-3 * a * a * a + 3 * a * a + 3 * a + 1) / 6; }
float w3(float a) { return a * a * a / 6; }

Rgba cubic(float a, const Rgba& c0, const Rgba& c1, const Rgba& c2, const Rgba& c3) {
    Rgba r;
    for (int i = 0; i < 4; ++i) r[i] = c0[i] * w0(a) + c1[i] * w1(a) + c2[i] * w2(a) + c3[i] * w3(a);
    return r;
}

// Mirrored-repeat texel pair and weight along one axis of size n, as the OpenCL sampler defines it.
void mirrored_linear(float s, int n, int& i0, int& i1, float& a) {
    // Folds s into [0, 1] by mirroring. For s = 1.25, nearbyint(0.625) = 1, so m = 2 and then
    // |1.25 - 2| = 0.75.
    float m = 2.0f * std::nearbyint(0.5f * s);
    m = std::fabs(s - m);
    const float u = m * static_cast<float>(n);
    // Texel centres sit at u = i + 0.5. The clamps pin both texels to the edge: with n = 4 and s =
    // 0.05, u = 0.2 and floor(-0.3) = -1 becomes 0, i1 = 0, so both taps read texel 0 with a =
    // 0.7.
    i0 = static_cast<int>(std::floor(u - 0.5f));
    i1 = i0 + 1;
    i0 = std::max(i0, 0);
    i1 = std::min(i1, n - 1);
    a = (u - 0.5f) - std::floor(u - 0.5f);
}
} // namespace

Rgba bilinear(const Picture& p, float x, float y) {
    // The shift moves x = 2.0 to 1.9, so texels 1 and 2 are weighted 0.1 and 0.9. Neighbours past
    // the edge come back clamped by at.
    x -= shift;
    y -= shift;
    const float fx = std::floor(x), fy = std::floor(y);
    const int u = static_cast<int>(fx), v = static_cast<int>(fy);
    return mix(mix(p.at(u, v), p.at(u + 1, v), x - fx), mix(p.at(u, v + 1), p.at(u + 1, v + 1), x - fx), y - fy);
}

// Takes sixteen taps, four rows of four around the shifted floor. Each row is filtered along x,
// then the four row results are filtered along y with the same weights.
Rgba bicubic(const Picture& p, float x, float y) {
    x -= shift;
    y -= shift;
    const float px = std::floor(x), py = std::floor(y);
    const int u = static_cast<int>(px), v = static_cast<int>(py);
    Rgba rows[4];
    for (int dy = -1; dy <= 2; ++dy)
        rows[dy + 1] = cubic(x - px, p.at(u - 1, v + dy), p.at(u, v + dy), p.at(u + 1, v + dy), p.at(u + 2, v + dy));
    return cubic(y - py, rows[0], rows[1], rows[2], rows[3]);
}

Rgba box_average(const Picture& p, float x, float y) {
    // A plain mean of the 3x3 texels around the shifted floor position, with no fractional
    // weights. Alpha is not averaged and is always 1.
    const int u = static_cast<int>(std::floor(x - shift)), v = static_cast<int>(std::floor(y - shift));
    Rgba sum{0, 0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgba c = p.at(u + dx, v + dy);
            for (int i = 0; i < 3; ++i) sum[i] += c[i];
        }
    return {sum[0] / 9, sum[1] / 9, sum[2] / 9, 1.0f};
}

Rgba linear_normalized(const Picture& p, float s, float t) {
    int i0, i1, j0, j1;
    float a, b;
    // The two axes fold independently: the x pair and weight a come from the width, and the y pair
    // and weight b from the height.
    mirrored_linear(s, p.width, i0, i1, a);
    mirrored_linear(t, p.height, j0, j1, b);
    return mix(mix(p.at(i0, j0), p.at(i1, j0), a), mix(p.at(i0, j1), p.at(i1, j1), a), b);
}

Rgba smooth_bicubic(const Picture& p, float x, float y) {
    x -= shift;
    y -= shift;
    const float px = std::floor(x), py = std::floor(y);
    // Each of the 16 taps is a linear_normalized sample at texel index / (size - 1), so neighbours
    // beyond the edge mirror rather than clamp. The max(..., 1) keeps a one-texel axis from
    // dividing by zero.
    const float sx = 1.0f / static_cast<float>(std::max(p.width - 1, 1));
    const float sy = 1.0f / static_cast<float>(std::max(p.height - 1, 1));
    Rgba rows[4];
    for (int dy = -1; dy <= 2; ++dy) {
        const float cy = (py + dy) * sy;
        rows[dy + 1] = cubic(x - px, linear_normalized(p, (px - 1) * sx, cy), linear_normalized(p, px * sx, cy),
                             linear_normalized(p, (px + 1) * sx, cy), linear_normalized(p, (px + 2) * sx, cy));
    }
    return cubic(y - py, rows[0], rows[1], rows[2], rows[3]);
}

Rgba sampled(const Picture& p, int dw, int dh, int x, int y, int mode) {
    // At the same size the texel is returned as is, with no shift or filtering.
    if (p.width == dw && p.height == dh) return p.at(x, y);
    // Corners map to corners: a target 5 wide over a source 9 wide sends x = 2 to 2 / 4 * 8 = 4.0.
    // A one-texel target reads at 0.
    const float cx = dw > 1 ? static_cast<float>(x) / static_cast<float>(dw - 1) * static_cast<float>(p.width - 1) : 0.0f;
    const float cy = dh > 1 ? static_cast<float>(y) / static_cast<float>(dh - 1) * static_cast<float>(p.height - 1) : 0.0f;
    switch (mode) {
        case 1: return bicubic(p, cx, cy);
        case 2: return smooth_bicubic(p, cx, cy);
        case 3: return box_average(p, cx, cy);
        default: return bilinear(p, cx, cy);
    }
}

// Luma with the 0.299, 0.587 and 0.114 weights; alpha is ignored.
float lum(const Rgba& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

namespace {
using Rgb = std::array<float, 3>;

float lum3(const Rgb& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// Brings a colour back into [0, 1] while keeping its luminance. A negative minimum scales every
// channel towards l so the minimum lands on 0, and a maximum above 1 scales them so it lands on 1.
// The l - n > 0 and x - l > 0 tests avoid dividing by zero.
Rgb clipcolor(Rgb c) {
    const float l = lum3(c);
    const float n = std::min({c[0], c[1], c[2]});
    const float x = std::max({c[0], c[1], c[2]});
    if (n < 0 && l - n > 0)
        for (float& v : c) v = l + (v - l) * l / (l - n);
    if (x > 1 && x - l > 0)
        for (float& v : c) v = l + (v - l) * (1 - l) / (x - l);
    return c;
}

// Shifts all three channels by the same amount to reach luminance l, then clips the result.
Rgb setlum(Rgb c, float l) {
    const float d = l - lum3(c);
    for (float& v : c) v += d;
    return clipcolor(c);
}

Rgb rgb_of(const Rgba& c) { return {c[0], c[1], c[2]}; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
} // namespace

Rgba blend(const Rgba& base, const Rgba& overlay, int mode, const Rgba& opacity) {
    // Uses the overlay's colour with opacity's alpha. The overlay's own alpha matters only in
    // modes 3, 5 and 6, which mix all four channels.
    const Rgba start{overlay[0], overlay[1], overlay[2], opacity[3]};
    const float sa = start[3];
    Rgba r = start;
    switch (mode) {
        case 0: {  // normal
            const float a = sa + base[3] * (1 - sa);
            // With non-negative alphas, a combined alpha of 0 means the numerator is also 0. The
            // divisor of 1 then yields colour 0 instead of dividing by zero.
            const float d = a > 0 ? a : a + 1;
            for (int i = 0; i < 3; ++i) r[i] = clamp01((start[i] * sa + base[i] * base[3] * (1 - sa)) / d);
            r[3] = clamp01(a);
            break;
        }
        case 1: {  // luminosity
            // Luminosity keeps the base's hue and saturation and takes the overlay's luminance;
            // colour, mode 2, does the reverse. Both keep the base alpha.
            const Rgb s = setlum(rgb_of(base), lum(start));
            for (int i = 0; i < 3; ++i) r[i] = base[i] * (1 - sa) + s[i] * sa;
            r[3] = base[3];
            break;
        }
        case 2: {  // colour
            const Rgb s = setlum(rgb_of(start), lum(base));
            for (int i = 0; i < 3; ++i) r[i] = base[i] * (1 - sa) + s[i] * sa;
            r[3] = base[3];
            break;
        }
        case 3: r = mix(base, overlay, opacity[3]); break;
        case 4:  // overlay
            for (int i = 0; i < 3; ++i) {
                const float b = base[i], bw = base[3], o = start[i], ow = sa;
                // Overlay with alpha terms: a base below half its alpha takes the multiply branch,
                // otherwise the screen branch. The result alpha is fixed at 1.
                r[i] = 2 * b < bw ? 2 * o * b + o * (1 - bw) + b * (1 - ow)
                                  : ow * bw - 2 * (bw - b) * (ow - o) + o * (1 - bw) + b * (1 - ow);
            }
            r[3] = 1;
            break;
        case 5:
        case 6: {
            Rgba m;
            for (int i = 0; i < 4; ++i) m[i] = mode == 5 ? std::min(overlay[i], base[i]) : std::max(overlay[i], base[i]);
            r = mix(base, m, opacity[3]);
            break;
        }
        case 7:
        case 8:
            for (int i = 0; i < 3; ++i) {
                // Mode 7 adds and mode 8 subtracts. Each target is clamped to [0, 1] before the
                // channel moves towards it by sa.
                const float target = clamp01(mode == 7 ? base[i] + start[i] : base[i] - start[i]);
                r[i] = clamp01(base[i] + (target - base[i]) * sa);
            }
            r[3] = 1;
            break;
        default: break;
    }
    Rgba out;
    // The last stage for every mode: each colour channel moves from base towards the mode's result
    // by its own clamped opacity channel. Opacity {1, 1, 0, 1} therefore leaves blue as the base.
    // Alpha is taken from the mode without this step.
    for (int i = 0; i < 3; ++i) out[i] = base[i] + (r[i] - base[i]) * clamp01(opacity[i]);
    out[3] = r[3];
    return out;
}

namespace {
float srgb_to_linear(float c) { return c > 0.04045f ? std::pow((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f; }
float linear_to_srgb(float c) { return c > 0.0031308f ? 1.055f * std::pow(c, 1 / 2.4f) - 0.055f : 12.92f * c; }
float lab_f(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; }
float lab_f_inverse(float t) { return t * t * t > 0.008856f ? t * t * t : (t - 16.0f / 116.0f) / 7.787f; }
} // namespace

std::array<float, 3> rgb_to_lab(const std::array<float, 3>& rgb) {
    // Decodes sRGB, converts linear RGB to XYZ on a 0..100 scale, then computes Lab against the
    // white (95.047, 100, 108.883). White (1, 1, 1) gives L about 100 with a and b near 0.
    const float r = srgb_to_linear(rgb[0]), g = srgb_to_linear(rgb[1]), b = srgb_to_linear(rgb[2]);
    const float x = 41.24f * r + 35.76f * g + 18.05f * b;
    const float y = 21.26f * r + 71.52f * g + 7.22f * b;
    const float z = 1.93f * r + 11.92f * g + 95.05f * b;
    const float fx = lab_f(x / 95.047f), fy = lab_f(y / 100.0f), fz = lab_f(z / 108.883f);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

std::array<float, 3> lab_to_rgb(const std::array<float, 3>& lab) {
    const float fy = (lab[0] + 16) / 116, fx = lab[1] / 500 + fy, fz = fy - lab[2] / 200;
    // The inverse works on a 0..1 XYZ scale, so the white is divided by 100. The final sRGB values
    // are clamped to [0, 1], so out-of-gamut Lab colours do not round-trip.
    const float x = lab_f_inverse(fx) * 0.95047f, y = lab_f_inverse(fy), z = lab_f_inverse(fz) * 1.08883f;
    const float r = 3.2406f * x - 1.5372f * y - 0.4986f * z;
    const float g = -0.9689f * x + 1.8758f * y + 0.0415f * z;
    const float b = 0.0557f * x - 0.2040f * y + 1.0570f * z;
    return {clamp01(linear_to_srgb(r)), clamp01(linear_to_srgb(g)), clamp01(linear_to_srgb(b))};
}

Difference max_difference(const Picture& a, const Picture& b) {
    if (a.pixels.size() != b.pixels.size()) throw std::runtime_error("pictures of different sizes");
    Difference d;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const float v = std::fabs(a.pixels[i] - b.pixels[i]);
        // Writing !(v <= d.value) also records a NaN difference, which a plain > would skip. Equal
        // values do not replace the current one, so the first index is kept.
        if (!(v <= d.value)) {
            d.value = v;
            d.index = i;
        }
    }
    return d;
}

void expect_pictures_close(const Picture& out, const Picture& expected, float tolerance, const std::string& what) {
    // ASSERT_EQ returns from this function on a size mismatch, so the loop never indexes past the
    // smaller picture.
    ASSERT_EQ(out.width, expected.width) << what;
    ASSERT_EQ(out.height, expected.height) << what;
    float worst = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        // Relative error with a floor of 1: expected 0.2 against 0.2005 counts 0.0005, and
        // expected 4 against 4.004 counts 0.001.
        const float d = std::fabs(out.pixels[i] - expected.pixels[i]) / std::max(1.0f, std::fabs(expected.pixels[i]));
        if (!(d <= worst)) {
            worst = d;
            at = i;
        }
    }
    // The flat index is split into pixel and channel: with width 10, at = 47 is pixel 11, which is
    // (1, 1), channel 3.
    EXPECT_LE(worst, tolerance) << what << ": pixel (" << (at / 4) % out.width << ", " << (at / 4) / out.width
                                << ") channel " << at % 4 << ": " << out.pixels[at] << " vs " << expected.pixels[at];
}

} // namespace quenatix::test
