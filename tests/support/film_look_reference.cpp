/*
 * Double-precision reference implementations of film-look colour steps that tests can compare
 * results against. Each step turns the RGBA input into a three-channel Rgb, works on it channel by
 * channel with the helpers in the unnamed namespace, and converts back with rgba(). Most steps
 * keep the input alpha, but film_compression and print_lut_node set it to 1. Cube holds an n×n×n
 * grid of RGBA texels with red varying fastest. Cube::make fills a cube from a node function,
 * print_lut builds one from print_lut_node, and lut_lookup samples cubes trilinearly for
 * film_profile and film_print. blend and the ref:: conversions come from the included headers.
 */
#include "support/film_look_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "support/kernel_function_reference.h"

namespace quenatix::test::film {

namespace {

// Linear interpolation: t = 0 gives a, t = 1 gives b, and t outside [0, 1] extrapolates.
double mix(double a, double b, double t) { return a + (b - a) * t; }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
Rgb rgb(const Rgba& c) { return {c[0], c[1], c[2]}; }
Rgba rgba(const Rgb& c, double alpha) {
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(alpha)};
}
double luma_601(const Rgb& c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }
double luma_709(const Rgb& c) { return 0.2125 * c[0] + 0.7154 * c[1] + 0.0721 * c[2]; }
// Gaussian weight that is 1 at x = mu and falls to about 0.61 one width point away from it.
double bell(double x, double mu, double point) { return std::exp(-0.5 * std::pow((x - mu) / point, 2)); }
// Clamps first, so inputs below 0 give 0 and inputs above 1 give 1; 0.5 maps to 0.5.
double smoothstep01(double x) {
    const double t = clamp01(x);
    return t * t * (3 - 2 * t);
}

// The device's linear filter on one normalised axis of n texels: the two texels round u * n - 0.5,
// clamped to the axis (mirrored addressing within [0, 1] reads the edge texels).
void axis(double u, int n, int& i0, int& i1, double& a) {
    // For u = 0.5 and n = 4, x = 1.5 gives texels 1 and 2 with weight 0.5. For u = 0, x = -0.5
    // floors to -1, both indices clamp to 0, and the edge texel comes back unblended.
    const double x = u * n - 0.5;
    const double f = std::floor(x);
    a = x - f;
    i0 = std::clamp(static_cast<int>(f), 0, n - 1);
    i1 = std::clamp(static_cast<int>(f) + 1, 0, n - 1);
}

// Scaled so that sigmoid(0) = 0 and sigmoid(1) = 1 for any nonzero sg; the factor in front divides
// by zero when sg is 0.
double sigmoid(double x, double sg) { return (1 / (2 / (1 + std::exp(-sg)) - 1)) * (2 / (1 + std::exp(-x * sg)) - 1); }
// Beyond the domain of its logarithm the inverse takes its limits: -infinity below, +infinity above.
double inverse_sigmoid(double x, double sg) {
    // q undoes the scale and offset of sigmoid, leaving a logistic value whose logit divided by sg
    // gives x back.
    const double q = (x * (2 / (1 + std::exp(-sg)) - 1)) / 2 + 0.5;
    if (q <= 0) return -std::numeric_limits<double>::infinity();
    if (q >= 1) return std::numeric_limits<double>::infinity();
    return -std::log(1 / q - 1) / sg;
}

} // namespace

Rgba Cube::at(int r, int g, int b) const {
    // Texels are stored with blue slowest and red fastest, four floats each: for n = 2, (r, g, b)
    // = (1, 0, 1) starts at (4 + 0 + 1) * 4 = 20.
    const std::size_t i = (static_cast<std::size_t>(b) * n * n + static_cast<std::size_t>(g) * n + r) * 4;
    return {texels[i], texels[i + 1], texels[i + 2], texels[i + 3]};
}

Cube Cube::make(int n, const std::function<Rgba(double, double, double)>& node) {
    Cube cube{n, std::vector<float>(static_cast<std::size_t>(n) * n * n * 4)};
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // Node coordinates run from exactly 0 to 1, so n must be at least 2; each texel is
                // placed with the same index formula as at().
                const Rgba c = node(double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1));
                std::copy(c.begin(), c.end(), cube.texels.begin() + (static_cast<std::size_t>(b) * n * n + g * n + r) * 4);
            }
    return cube;
}

Rgba lut_lookup(const Cube& cube, const Rgba& colour) {
    int r[2], g[2], b[2];
    double ar, ag, ab;
    // Inputs are clamped to [0, 1] before addressing, so out-of-range colours read the edge
    // texels.
    axis(clamp01(colour[0]), cube.n, r[0], r[1], ar);
    axis(clamp01(colour[1]), cube.n, g[0], g[1], ag);
    axis(clamp01(colour[2]), cube.n, b[0], b[1], ab);
    Rgba out{};
    for (int c = 0; c < 4; ++c) {
        double v = 0;
        // Sums the eight surrounding texels, each weighted by the product of its per-axis weights;
        // alpha is interpolated like the colour channels.
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    v += cube.at(r[i], g[j], b[k])[c] * (i ? ar : 1 - ar) * (j ? ag : 1 - ag) * (k ? ab : 1 - ab);
        out[c] = static_cast<float>(v);
    }
    return out;
}

Rgba source_boost(const Rgba& in, const SourceBoostArgs& a) {
    Rgb c = rgb(in);
    if (a.developer_enabled) {
        const double sg = 5.0 * a.gain;
        // The curve pivots on base, so base_line_in shifts the pivot away from 0.5; a negative
        // gain uses inverse_sigmoid with -sg, flattening instead of steepening.
        const double base = 0.5 - a.base_line_in;
        const Rgb c0 = c;
        // A |sg| below 0.0001 skips the curve, since sigmoid's scale factor divides by zero at sg
        // = 0.
        if (std::fabs(sg) >= 0.0001)
            for (double& v : c) v = base + (sg >= 0 ? sigmoid(v - base, sg) : inverse_sigmoid(v - base, -sg));
        for (double& v : c) v = clamp01(v);
        // c0 with the luminance of the curved colours (the library's blend, single precision).
        const Rgba lum_blend = blend(rgba(c0, 1), rgba(c, 1), 1, Rgba{1, 1, 1, 1});
        // gain_color 0 keeps the original hue at the curved luminance, and 1 keeps the curved
        // colours.
        for (int i = 0; i < 3; ++i) c[i] = mix(lum_blend[i], c[i], a.gain_color);
        Rgb yuv = ref::rgb_to_yuv_n(c);
        // The 0.00001 offset puts color_boost 0 below the 0.0001 cutoff, so the chroma curve is
        // then skipped.
        const double cb = 5.0 * a.color_boost + 0.00001;
        if (std::fabs(cb) >= 0.0001)
            for (int i = 1; i < 3; ++i) yuv[i] = cb >= 0 ? sigmoid(2 * yuv[i], cb) / 2 : inverse_sigmoid(yuv[i], -cb);
        c = ref::yuv_n_to_rgb(yuv);
    }
    // Exposure is in stops: 1 doubles each channel before clamping, so 0.3 becomes 0.6 and 0.6
    // becomes 1.
    for (double& v : c) v = clamp01(v * std::pow(2.0, a.exposure));
    return rgba(c, in[3]);
}

Rgba film_compression(const Rgba& in, const CompressionArgs& a) {
    const Rgb c = rgb(in);
    const Rgb inverted{clamp01(1 - c[0]), clamp01(1 - c[1]), clamp01(1 - c[2])};
    const double luma = luma_709(inverted), luma2 = luma_709(c);
    const double t2 = double(a.threshold) * a.threshold;
    // The opacity comes from the inverted colour's luma: it peaks where 1 - 1.5 * luma² meets the
    // bell centre 1.6 - threshold², and the bell widens as threshold grows.
    const double opacity = smoothstep01(bell(1 - 1.5 * luma * luma, 1.6 - t2, 0.4 + t2));
    // A zero white point is replaced by 0.000001 so the division below stays finite.
    const double wp = a.white_point == 0 ? 0.000001 : a.white_point;
    Rgb h;
    for (int i = 0; i < 3; ++i) {
        const double k = 3.5 * a.tone;
        // With tone 0 the power is 1, so h = c / wp clamped: wp 0.5 maps 0.3 to 0.6 and anything
        // from 0.5 up to 1.
        const double power = k == 0 ? 1.0 : std::pow(std::max(c[i], 0.0), k);
        h[i] = clamp01(clamp01(c[i] * power) / wp);
    }
    const float w = static_cast<float>(luma2);
    // Both blends are weighted by the original colour's Rec. 709 luma; preserve_saturation then
    // picks between the mode 1 and mode 0 results.
    const Rgba lum_blend = blend(in, rgba(h, 1), 1, Rgba{w, w, w, w});
    const Rgba normal_blend = blend(in, rgba(h, 1), 0, Rgba{w, w, w, w});
    Rgb out;
    for (int i = 0; i < 3; ++i)
        out[i] = mix(c[i], mix(lum_blend[i], normal_blend[i], a.preserve_saturation), clamp01(opacity));
    // Alpha is set to 1 here rather than taken from the input.
    return rgba(out, 1.0);
}

Rgba film_profile(const Rgba& in, const Cube& under, const Cube& normal, const Cube& over, const FilmProfileArgs& a) {
    const Rgb c = rgb(in);
    Rgb lifted = c;
    if (a.compression_enabled)
        for (int i = 0; i < 3; ++i) lifted[i] = mix(c[i], 0.9 * c[i] + 0.1, a.compression_impact);
    const Rgba at = rgba(lifted, 1);
    const Rgba u = lut_lookup(under, at), n = lut_lookup(normal, at), o = lut_lookup(over, at);
    const double inverse = 1 - a.mixing_opacity;
    Rgb colour;
    for (int i = 0; i < 3; ++i) {
        // mixing_opacity 1 uses only the normal cube. Lower values mix in the under cube when
        // iso_index is 0 or below, and the over cube otherwise.
        double r = mix(n[i], a.iso_index <= 0 ? u[i] : o[i], inverse);
        // The paper polynomial, and the clamp after the opacity mix, apply only with
        // compensate_paper.
        if (a.compensate_paper) r = 1.004 * r * r * r - 1.52 * r * r + 1.506 * r - 0.0004737;
        colour[i] = mix(c[i], r, a.opacity);
        if (a.compensate_paper) colour[i] = clamp01(colour[i]);
        if (a.compression_enabled) {
            const double v = colour[i];
            // The compression cubic runs after the opacity mix and is weighted again by
            // compression_impact.
            colour[i] = mix(v, -0.4416 * v * v * v + 0.9426 * v * v + 0.4978 * v - 0.0003523, a.compression_impact);
        }
    }
    return rgba(colour, in[3]);
}

Rgba clut_normalize(const Rgba& in, bool direction) {
    Rgb c = rgb(in);
    for (double& v : c)
        v = direction ? ref::srgb_to_linear(ref::linear_to_rec709(v), 2.4) : ref::linear_to_srgb(ref::rec709_to_linear(v), 2.4);
    return rgba(c, in[3]);
}

Rgba print_lut_node(const Rgb& c, const PrintArgs& a) {
    Rgb v;
    for (int i = 0; i < 3; ++i) v[i] = clamp01(ref::print_exposure(a.exposure, a.emulation, a.model, c[i]));
    for (double& x : v) x = ref::print_contrast(a.contrast, a.print_density, x);
    // For v = (0.8, 0.4, 0.2), luma is about 0.497 and the maximum is 0.8. With color_density -1,
    // each channel moves about 30% of the way to 0.8; positive densities push channels away from
    // the maximum.
    const double l = luma_601(v), m = std::max({v[0], v[1], v[2]});
    const double amount = (m - l) * -a.color_density;
    for (double& x : v) x = clamp01(mix(x, m, amount));
    return rgba(v, 1.0);
}

Cube print_lut(int n, const PrintArgs& a) {
    // Samples print_lut_node on an n³ grid, with the same requirement of n at least 2 as
    // Cube::make.
    return Cube::make(n, [&](double r, double g, double b) { return print_lut_node({r, g, b}, a); });
}

Rgba film_print(const Rgba& in, const Cube& lut, float opacity) {
    // The lookup clamps the colour to [0, 1], while the opacity mix uses the unclamped input.
    const Rgba l = lut_lookup(lut, in);
    Rgba out;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(mix(in[i], l[i], opacity));
    out[3] = in[3];
    return out;
}

Rgba film_expand(const Rgba& in, float black, float white, float impact, int mode) {
    // Black 0.1 and white 0.9 map 0.5 to 0.5 and 0.3 to 0.25; when black equals white, the range
    // falls back to 0.000001.
    const double range = white - black != 0.0f ? double(white) - black : 0.000001;
    Rgba e;
    // All four channels are stretched, but alpha is put back after the blend.
    for (int i = 0; i < 4; ++i) e[i] = static_cast<float>(clamp01((in[i] - double(black)) / range));
    Rgba out = blend(in, e, mode, Rgba{impact, impact, impact, impact});
    out[3] = in[3];
    return out;
}

namespace {
Rgb keep_exposure(const Rgb& colour, const Rgb& reference, double preserve, double compensation) {
    Rgb lab = ref::rgb_to_lab(colour);
    // preserve pulls the Lab lightness toward the reference's; compensation then sets how much of
    // that corrected colour replaces the input.
    lab[0] = mix(lab[0], ref::rgb_to_lab(reference)[0], preserve);
    const Rgb back = ref::lab_to_rgb(lab);
    return {mix(colour[0], back[0], compensation), mix(colour[1], back[1], compensation),
            mix(colour[2], back[2], compensation)};
}
} // namespace

Rgba color_head(const Rgba& in, const ColorHeadArgs& a, const Rgba* mask) {
    const Rgb c = rgb(in);
    const double cyan[3] = {29, 203, 234}, magenta[3] = {227, 24, 227}, yellow[3] = {249, 227, 28};
    Rgb result;
    for (int i = 0; i < 3; ++i) {
        // Filter colours are 0–255 triples, and each weighs a channel by how little of it that
        // filter passes. The step reduces to c + filters / 3: magenta 1 alone adds about 0.302 to
        // green and 0.037 to red and blue.
        const double filters = (1 - cyan[i] / 255) * a.cyan + (1 - magenta[i] / 255) * a.magenta +
                               (1 - yellow[i] / 255) * a.yellow;
        result[i] = 1 - ((1 - c[i]) - filters / 3);
    }
    result = keep_exposure(result, c, a.preserve_exposure, a.compensation);
    result = rgb(blend(rgba(c, 1), rgba(result, 1), a.blending, Rgba{1, 1, 1, 1}));

    const double luma = luma_709(result);
    // Tonal weights come from the graded luma: shadows centre just below 0 with width 0.3,
    // midtones centre at 0.5 and highlights at 1, both with width 0.2. Each white-balanced version
    // is mixed in by its weight, midtones first, with a clamp after each.
    const double ws = bell(luma, -0.05, 0.3), wm = bell(luma, 0.5, 0.2), wh = bell(luma, 1.0, 0.2);
    const Rgb s = ref::white_balance(result, a.shadows, 0), m = ref::white_balance(result, a.midtones, 0),
              h = ref::white_balance(result, a.highlights, 0);
    Rgb t;
    for (int i = 0; i < 3; ++i) {
        t[i] = clamp01(mix(result[i], m[i], wm));
        t[i] = clamp01(mix(t[i], s[i], ws));
        t[i] = clamp01(mix(t[i], h[i], wh));
    }
    t = keep_exposure(t, c, a.preserve_exposure, a.compensation);
    // mask is optional; a mask channel of 0 keeps the input channel and 1 keeps the graded one.
    if (mask)
        for (int i = 0; i < 3; ++i) t[i] = mix(c[i], t[i], (*mask)[i]);
    const float o = a.opacity;
    // The final blend uses the same mode as the first, now weighted by opacity, and the input
    // alpha is restored.
    Rgba out = blend(rgba(c, 1), rgba(t, 1), a.blending, Rgba{o, o, o, o});
    out[3] = in[3];
    return out;
}

Rgba film_saturation(const Rgba& in, float level, float saturation) {
    const double grey = luma_601(rgb(in));
    Rgb base;
    // level 0 gives the Rec. 601 grey, 1 gives the input, and values above 1 extrapolate to
    // stronger colour.
    for (int i = 0; i < 3; ++i) base[i] = mix(grey, in[i], level);
    return blend(rgba(base, 1), in, 0, Rgba{saturation, saturation, saturation, saturation});
}

Rgba output_blend(const Rgba& processed, const Rgba& source, float opacity) {
    Rgba out;
    // opacity 0 returns the source colour and 1 the processed one; alpha always comes from source.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(mix(source[i], processed[i], opacity));
    out[3] = source[3];
    return out;
}

} // namespace quenatix::test::film
