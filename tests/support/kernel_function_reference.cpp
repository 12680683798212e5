/*
 * Gives double-precision versions of per-pixel formulas for checking kernels. They cover
 * colour-space conversions (sRGB, XYZ, Lab, LCh, HSV, YUV, Rec. 709 and 2020, ACEScct), print
 * exposure and contrast curves, and chromatic-aberration reduction terms. They also cover noise
 * helpers, a float hash, deriving RGB-to-XYZ matrices from primaries, and an LMS white balance.
 * The functions keep no state; the Lab round trips compose rgb_to_xyz with xyz_to_lab, and their
 * inverses the same way. Branch thresholds go through f32, so a value on a break takes the same
 * side as a single-precision comparison. XYZ values here are on a 0..100 scale.
 */
#include "support/kernel_function_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quenatix::test::ref {

namespace {
constexpr double pi = 3.1415926535;

// The kernels compare with single-precision constants: breaks are taken at those values.
constexpr double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

double fract(double v) { return v - std::floor(v); }
double mix(double a, double b, double t) { return a + (b - a) * t; }
// Matches the shading-language step: 0 below edge and 1 at or above it. This decides ties in
// rgb_to_hsv.
double step(double edge, double x) { return x < edge ? 0.0 : 1.0; }

// Each threshold passes through f32, so the break sits at the constant's float value while the
// formulas themselves stay in double.
double srgb_decode(double v) { return v > f32(0.04045) ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; }
double srgb_encode(double v) { return v > f32(0.0031308) ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v; }
double lab_f(double f) { return f > f32(0.008856) ? std::cbrt(f) : 7.787 * f + 16.0 / 116.0; }
double lab_f_inverse(double f) { return f * f * f > f32(0.008856) ? f * f * f : (f - 16.0 / 116.0) / 7.787; }
} // namespace

// XYZ comes out on a 0..100 scale: white (1, 1, 1) gives Y = 21.26 + 71.52 + 7.22 = 100.
V3 rgb_to_xyz(const V3& c) {
    const double r = srgb_decode(c[0]), g = srgb_decode(c[1]), b = srgb_decode(c[2]);
    return {41.24 * r + 35.76 * g + 18.05 * b, 21.26 * r + 71.52 * g + 7.22 * b, 1.93 * r + 11.92 * g + 95.05 * b};
}

V3 xyz_to_rgb(const V3& xyz) {
    // Expects the 0..100 scale, hence the divide by 100. The encoded channels are clamped to [0,
    // 1].
    const double x = xyz[0] / 100, y = xyz[1] / 100, z = xyz[2] / 100;
    const V3 rgb{3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                 0.0557 * x - 0.2040 * y + 1.0570 * z};
    V3 out;
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(srgb_encode(rgb[i]), 0.0, 1.0);
    return out;
}

V3 xyz_to_lab(const V3& xyz) {
    const double fx = lab_f(xyz[0] / 95.047), fy = lab_f(xyz[1] / 100.0), fz = lab_f(xyz[2] / 108.883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Returns XYZ on the 0..100 scale, so lab_to_rgb can feed it straight to xyz_to_rgb.
V3 lab_to_xyz(const V3& lab) {
    const double fy = (lab[0] + 16) / 116, fx = lab[1] / 500 + fy, fz = fy - lab[2] / 200;
    return {lab_f_inverse(fx) * 95.047, lab_f_inverse(fy) * 100.0, lab_f_inverse(fz) * 108.883};
}

V3 rgb_to_lab(const V3& rgb) { return xyz_to_lab(rgb_to_xyz(rgb)); }
V3 lab_to_rgb(const V3& lab) { return xyz_to_rgb(lab_to_xyz(lab)); }

V3 lab_to_lch(const V3& lab) {
    double h = std::atan2(lab[2], lab[1]);
    // Hue is in degrees: positive atan2 results map to (0, 180] and the rest to [180, 360]. So
    // -pi/2 becomes 270, and a zero angle (b = 0, a >= 0) becomes 360, not 0.
    h = h > 0 ? h / pi * 180 : 360 - std::fabs(h) / pi * 180;
    return {lab[0], std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]), h};
}

V3 lch_to_lab(const V3& lch) {
    const double angle = lch[2] * pi / 180;
    return {lch[0], std::cos(angle) * lch[1], std::sin(angle) * lch[1]};
}

// Selects branch-free with step and mix: p orders g and b, then q brings the largest channel into
// q[0]. Hue is in turns, in [0, 1]. The term e keeps grey and black from dividing by zero, so
// black gives (0, 0, 0).
V3 rgb_to_hsv(const V3& c) {
    const double r = c[0], g = c[1], b = c[2];
    const V4 K{0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0};
    const double s1 = step(b, g);
    const V4 p{mix(b, g, s1), mix(g, b, s1), mix(K[3], K[0], s1), mix(K[2], K[1], s1)};
    const double s2 = step(p[0], r);
    const V4 q{mix(p[0], r, s2), p[1], mix(p[3], p[2], s2), mix(r, p[0], s2)};
    const double d = q[0] - std::min(q[3], q[1]);
    const double e = 1.0e-10;
    return {std::fabs(q[2] + (q[3] - q[1]) / (6 * d + e)), d / (q[0] + e), q[0]};
}

V3 hsv_to_rgb(const V3& hsv) {
    const V3 K{2.0 / 3.0, 1.0 / 3.0, 0.0};
    V3 out;
    for (int i = 0; i < 3; ++i) {
        // Hue is in turns and wrapped by fract, so 1.25 gives the same colour as 0.25. Red, green
        // and blue use the offsets 0, 2/3 and 1/3 before the triangle wave.
        const double p = std::fabs(fract(hsv[0] + 1.0 + (i == 0 ? 0.0 : K[i - 1])) * 6 - 3);
        out[i] = hsv[2] * mix(1.0, std::clamp(p - 1, 0.0, 1.0), hsv[1]);
    }
    return out;
}

double rec709_to_linear(double x) { return x < f32(0.081) ? x / 4.5 : std::pow((x + 0.099) / 1.099, 1 / 0.45); }
double rec2020_to_linear(double x) { return x < f32(0.0813) ? x / 4.5 : std::pow((x + 0.0993) / 1.0993, 1 / 0.45); }
double linear_to_rec709(double x) { return x < f32(0.018) ? 4.5 * x : 1.099 * std::pow(x, 0.45) - 0.099; }
double linear_to_rec2020(double x) { return x < f32(0.0181) ? 4.5 * x : 1.0993 * std::pow(x, 0.45) - 0.0993; }
// Only the power segment uses gamma, while the break and the linear segment stay fixed, so gamma
// 2.4 reproduces srgb_decode.
double srgb_to_linear(double c, double gamma) { return c <= f32(0.04045) ? c / 12.92 : std::pow((c + 0.055) / 1.055, gamma); }
double linear_to_srgb(double c, double gamma) {
    return c <= f32(0.0031308) ? 12.92 * c : 1.055 * std::pow(c, 1 / gamma) - 0.055;
}

// The offsets 16 and 128 are added as written, so the inputs must be on the scale those offsets
// assume. yuv_to_rgb removes the offsets first.
V3 rgb_to_yuv(const V3& c) {
    return {0.257 * c[0] + 0.504 * c[1] + 0.098 * c[2] + 16, -0.148 * c[0] - 0.291 * c[1] + 0.439 * c[2] + 128,
            0.439 * c[0] - 0.368 * c[1] - 0.071 * c[2] + 128};
}
V3 yuv_to_rgb(const V3& c) {
    const double y = c[0] - 16, u = c[1] - 128, v = c[2] - 128;
    return {1.164 * y + 1.596 * v, 1.164 * y - 0.392 * u - 0.813 * v, 1.164 * y + 2.017 * u};
}
// This form has no offsets: Y uses the luma weights and U and V centre on 0. Grey gives U and V of
// 0, up to the rounding of the constants.
V3 rgb_to_yuv_n(const V3& c) {
    return {0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2], -0.14713 * c[0] - 0.28886 * c[1] + 0.436 * c[2],
            0.615 * c[0] - 0.51499 * c[1] - 0.10001 * c[2]};
}
V3 yuv_n_to_rgb(const V3& c) {
    return {c[0] + 1.13983 * c[2], c[0] - 0.39465 * c[1] - 0.58060 * c[2], c[0] + 2.03211 * c[1]};
}

double smoothstep(double edge0, double edge1, double x) {
    // Applies the Hermite curve 3t^2 - 2t^3 to the clamped position; edge0 must differ from edge1.
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

V4 ca_reduction_color(const V4& colour, bool mask_only) {
    // mask_only replaces the colour with opaque black, which yields (0, 0, 0), but the alpha still
    // comes from colour.
    const V4 c = mask_only ? V4{0, 0, 0, 1} : colour;
    const V3 hsv = rgb_to_hsv({c[0], c[1], c[2]});
    // Hues from 0.25 turns up give plain luma. Lower hues blend the hue-0 colour with the same
    // saturation and value towards luma: hue 0.1 gives lx = 0.4.
    const double lx = std::clamp(4 * hsv[0], 0.0, 1.0);
    const V3 base = hsv_to_rgb({0.0, hsv[1], hsv[2]});
    const double y = 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
    return {mix(base[0], y, lx), mix(base[1], y, lx), mix(base[2], y, lx), colour[3]};
}

double ca_reduction_impact(const V4& source, const V3& path, double amount) {
    const double h = rgb_to_hsv({source[0], source[1], source[2]})[0];
    const double m = std::max({path[0], path[1], path[2]});
    // Scales by the strongest path channel m. Amount 0.5 at hue 0 gives m; at hue 1 the inner term
    // is 0.3, giving 0.3 m. The outer clamp caps the result at m for larger amounts.
    return m * std::clamp(2 * amount * std::clamp(1 - 0.7 * h * h * h, 0.0, 1.0), 0.0, 1.0);
}

double blend_overlay(double base, double blend) {
    const double r = base <= 0.5 ? 2 * base * blend : 1 - 2 * (1 - base) * (1 - blend);
    return std::clamp(r, 0.0, 1.0);
}

double gaussian_bell(double luma, double mu, double point) {
    // The bell is 1 at mu, about 0.607 one point away and about 0.135 two points away.
    const double d = (luma - mu) / point;
    return std::exp(-0.5 * d * d);
}

V4 grad4(double j, const V4& ip) {
    V4 p;
    // ip[2] scales all three components. Each is floor(fract(j * ip[i]) * 7), an integer from 0 to
    // 6, times that scale, minus 1.
    for (int i = 0; i < 3; ++i) p[i] = std::floor(fract(j * ip[i]) * 7) * ip[2] - 1;
    p[3] = 1.5 - (std::fabs(p[0]) + std::fabs(p[1]) + std::fabs(p[2]));
    return p;
}

// The curve 6t^5 - 15t^4 + 10t^3 is 0 at t = 0 and 1 at t = 1, with zero first and second
// derivatives at both ends.
double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

V2 coord_rot(const V2& tc, double angle, double width, double height) {
    // Rotates about the centre (0.5, 0.5) in aspect-corrected units. x is scaled by width / height
    // before the rotation and divided back after, so the turn stays circular on a non-square
    // image. Angle 0 returns tc.
    const double aspect = width / height;
    const double x = (2 * tc[0] - 1) * aspect * std::cos(angle) - (2 * tc[1] - 1) * std::sin(angle);
    const double y = (2 * tc[1] - 1) * std::cos(angle) + (2 * tc[0] - 1) * aspect * std::sin(angle);
    return {(x / aspect) * 0.5 + 0.5, y * 0.5 + 0.5};
}

namespace {
// Mixes with shifts, adds and xors on 32-bit unsigned values, so the adds wrap modulo 2^32.
std::uint32_t hash(std::uint32_t x) {
    x += x << 10u;
    x ^= x >> 6u;
    x += x << 3u;
    x ^= x >> 11u;
    x += x << 15u;
    return x;
}
std::uint32_t bits(float v) {
    std::uint32_t u;
    // Takes the float's bits by memcpy, so equal floats hash alike but -0 and +0 differ.
    std::memcpy(&u, &v, sizeof u);
    return u;
}
} // namespace

float random(const std::array<float, 4>& v) {
    // The bits of v[0] enter the xor unhashed, while the other three are hashed first; the whole
    // xor is then hashed again.
    std::uint32_t m = hash(bits(v[0]) ^ hash(bits(v[1])) ^ hash(bits(v[2])) ^ hash(bits(v[3])));
    // Keeps 23 hashed mantissa bits under the exponent of 1.0, which gives a float in [1, 2).
    // Subtracting 1 leaves [0, 1).
    m = (m & 0x007FFFFFu) | 0x3F800000u;
    float f;
    std::memcpy(&f, &m, sizeof f);
    return f - 1.0f;
}

namespace {
using Row = std::array<double, 3>;
const Row contrast_rows[7] = {{0.6838, 3.058, 0.02276},  {0.8579, 2.281, 0.02686},   {0.9322, 1.593, 0.02472},
                              {0.9869, 1.0, 0.004725},   {1.027, 0.6384, -0.03297},  {1.066, 0.4477, -0.07084},
                              {1.22, 0.2479, -0.2258}};
const Row normal_rows[7] = {{0.9647, 2.609, 0.02078},    {0.9676, 2.007, 0.01665}, {0.9751, 1.532, 0.01114},
                            {1.0, 1.0, 0.0},             {0.9958, 0.7448, -0.002207}, {1.024, 0.485, -0.03509},
                            {1.169, 0.2702, -0.174}};
const Row contrast_full_rows[7] = {{0.6503, 2.619, 0}, {0.8853, 2.148, 0}, {0.9461, 1.489, 0}, {1.0, 1.0, 0},
                                   {0.999, 0.6845, 0}, {1.004, 0.5129, 0}, {1.012, 0.3574, 0}};
const Row normal_full_rows[7] = {{0.9832, 2.505, 0}, {0.9814, 1.934, 0}, {0.9838, 1.489, 0}, {1.0, 1.0, 0},
                                 {0.9939, 0.7486, 0}, {0.9923, 0.5206, 0}, {1.008, 0.365, 0}};
} // namespace

std::array<double, 3> print_exposure_row(bool emulation, int model, int index) {
    // Each table has seven rows and the index is clamped to 0..6. Model 100 selects the contrast
    // tables and any other model the normal ones. Emulation selects the tables whose third column
    // is nonzero.
    index = std::clamp(index, 0, 6);
    if (emulation) return model == 100 ? contrast_rows[index] : normal_rows[index];
    return model == 100 ? contrast_full_rows[index] : normal_full_rows[index];
}

double print_exposure(double exposure, bool emulation, int model, double v) {
    // Row 3 stands for exposure 0, and the second row lies in the exposure's direction. Exposure
    // 1.25 uses rows 4 and 5 with f = 0.75, giving 0.75 of row 4 plus 0.25 of row 5. Exposure
    // -1.25 uses rows 2 and 1 the same way. From 3 up, the next row clamps to the last.
    const int index = static_cast<int>(std::trunc(exposure)) + 3;
    const int next = exposure >= 0 ? index + 1 : index - 1;
    const double e = std::fabs(exposure);
    const double f = 1 - std::fabs(e - std::trunc(e));
    auto curve = [&](int i) {
        const Row w = print_exposure_row(emulation, model, i);
        // Each row is a power curve w0 * max(v, 0)^w1 + w2, where the max keeps pow away from
        // negative bases.
        return w[0] * std::pow(std::max(v, 0.0), w[1]) + w[2];
    };
    const double left = curve(index), right = curve(next);
    double result = right + (left - right) * f;
    // Emulation applies a fixed scale and offset after the blend.
    if (emulation) result = result * (1 - 0.11403) + 0.0516;
    return result;
}

double print_contrast(double contrast, double density, double v) {
    // Positive contrast counts double. At 0 the first branch has t = v, so the result is v.
    const double c = contrast > 0 ? 2 * contrast : contrast;
    double result;
    if (c >= 0) {
        const double t = (v - 0.5) * (c + 1) + 0.5;
        const double base = t < 0.5 ? v : 1 - v;
        // Applies a linear stretch about 0.5 with weight pow(base, 1 / density). base is v or 1 -
        // v, depending on which side of 0.5 t falls. For a positive density the weight is 0 at
        // both ends, so 0 and 1 stay put.
        result = v + (t - v) * std::pow(std::max(base, 0.0), 1 / density);
    } else {
        const double low = c, high = 1 - c;
        // Negative contrast maps pow(v, 1 / density) from [c, 1 - c] onto [0, 1], then moves v
        // towards it by |c|. Both branches end clamped to [0, 1].
        const double r = (std::pow(std::max(v, 0.0), 1 / density) - low) / (high - low);
        result = v + (r - v) * std::fabs(c);
    }
    return std::clamp(result, 0.0, 1.0);
}

M3 inverse(const M3& m) {
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
                 h = m[2][1], i = m[2][2];
    // The inverse is the adjugate divided by the determinant, so the determinant must be nonzero.
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {V3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
            V3{(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
            V3{(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
}

V3 mul(const M3& m, const V3& v) {
    V3 out;
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
    return out;
}

M3 rgb_to_xyz_matrix(const V2& r, const V2& g, const V2& b, const V2& white) {
    // Each primary's chromaticity becomes XYZ with Y = 1, and these form the columns of p. s
    // scales the columns so that RGB (1, 1, 1) lands on the white's XYZ with Y = 1. Every y
    // chromaticity must be nonzero.
    auto xyz = [](const V2& c) { return V3{c[0] / c[1], 1.0, (1 - c[0] - c[1]) / c[1]}; };
    const V3 xr = xyz(r), xg = xyz(g), xb = xyz(b);
    const M3 p{V3{xr[0], xg[0], xb[0]}, V3{xr[1], xg[1], xb[1]}, V3{xr[2], xg[2], xb[2]}};
    const V3 s = mul(inverse(p), xyz(white));
    M3 m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row][col] = p[row][col] * s[col];
    return m;
}

M3 rec709_to_xyz() { return rgb_to_xyz_matrix({0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}, {0.3127, 0.3290}); }
M3 ap0_to_xyz() { return rgb_to_xyz_matrix({0.7347, 0.2653}, {0.0, 1.0}, {0.0001, -0.0770}, {0.32168, 0.33767}); }
M3 ap1_to_xyz() { return rgb_to_xyz_matrix({0.713, 0.293}, {0.165, 0.830}, {0.128, 0.044}, {0.32168, 0.33767}); }

double rec2020_encode(double l) { return l < f32(0.0181) ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099; }
// The decode break 0.08145 is 4.5 times the encode break 0.0181, so the two segments meet on both
// sides.
double rec2020_decode(double v) { return v < f32(0.08145) ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45); }
double acescg_to_acescct(double c) {
    // Uses the linear segment at and below 0.0078125 and the log2 segment above it.
    return c <= f32(0.0078125) ? 10.5402377416545 * c + 0.0729055341958355 : (std::log2(c) + 9.72) / 17.52;
}
double acescct_to_acescg(double c) {
    if (c <= f32(0.155251141552511)) return (c - 0.0729055341958355) / 10.5402377416545;
    if (c < f32(1.4679963120447153)) return std::exp2(17.52 * c - 9.72);
    // At and above the upper break, the exponential is replaced by the constant 65504.
    return 65504.0;
}

namespace {
const M3 lin_2_lms{V3{3.90405e-1, 5.49941e-1, 8.92632e-3}, V3{7.08416e-2, 9.63172e-1, 1.35775e-3},
                   V3{2.31082e-2, 1.28021e-1, 9.36245e-1}};
const M3 lms_2_lin{V3{2.85847e+0, -1.62879e+0, -2.48910e-2}, V3{-2.10182e-1, 1.15820e+0, 3.24281e-4},
                   V3{-4.18120e-2, -1.18169e-1, 1.06867e+0}};
} // namespace

V3 white_balance_factors(double t, double g) {
    // Negative t moves x up by 0.1 a unit, and positive t moves it down by 0.05 a unit. y follows
    // x on a quadratic, with g adding 0.05 a unit. t = 0 and g = 0 give x = 0.31271 and y about
    // 0.32902.
    const double x = t < 0 ? 0.31271 - t * 0.1 : 0.31271 - t * 0.05;
    const double y = 2.87 * x - 3.0 * x * x - 0.27509507 + g * 0.05;
    const double X = x / y, Y = 1.0, Z = (1 - x - y) / y;
    const double L = 0.7328 * X + 0.4296 * Y - 0.1624 * Z;
    const double M = -0.7036 * X + 1.6975 * Y + 0.0061 * Z;
    const double S = 0.0030 * X + 0.0136 * Y + 0.9834 * Z;
    // The factors divide fixed per-channel values by the white's L, M and S.
    return {0.949237 / L, 1.03542 / M, 1.08728 / S};
}

V3 white_balance(const V3& rgb, double t, double g) {
    const V3 balance = white_balance_factors(t, g);
    // Linear RGB goes to LMS and each channel is scaled by its factor. The result comes back
    // through lms_2_lin and is clamped to [0, 1].
    V3 lms = mul(lin_2_lms, rgb);
    for (int i = 0; i < 3; ++i) lms[i] *= balance[i];
    V3 out = mul(lms_2_lin, lms);
    for (double& v : out) v = std::clamp(v, 0.0, 1.0);
    return out;
}

} // namespace quenatix::test::ref
