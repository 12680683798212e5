#pragma once
// CPU references of the grain kernels' overlay step, shared by the film grain and scan grain tests.
#include <algorithm>
#include <cmath>

#include "support/image_reference.h"
#include "support/kernel_function_reference.h"

namespace quenatix::test {

struct ToneWeights {
    double amount, shadows, midtones, highlights;
};

// The grain laid over a colour by tone; `hmask` weakens the highlight share.
inline std::array<double, 3> grain_tone_mix(const Rgba& in, const std::array<double, 3>& grain, const ToneWeights& w,
                                            double hmask) {
    const double luma = 0.2125 * in[0] + 0.7154 * in[1] + 0.0721 * in[2];
    const double so = ref::gaussian_bell(luma, 0.0, 0.2), mo = ref::gaussian_bell(luma, 0.5, 0.2),
                 ho = ref::gaussian_bell(luma, 1.0, 0.2) * hmask;
    std::array<double, 3> rgb{in[0], in[1], in[2]};
    auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
    for (int c = 0; c < 3; ++c) {
        const double shadow_base = std::pow(std::max(rgb[c], 0.0), 0.8);
        rgb[c] = mix(rgb[c], ref::blend_overlay(shadow_base, grain[c]), w.shadows * w.amount * so * 2);
    }
    for (int c = 0; c < 3; ++c) rgb[c] = mix(rgb[c], ref::blend_overlay(rgb[c], grain[c]), w.midtones * w.amount * mo);
    for (int c = 0; c < 3; ++c)
        rgb[c] = mix(rgb[c], ref::blend_overlay(rgb[c] - 0.2, grain[c]), w.highlights * w.amount * ho * 2);
    return rgb;
}

// The normal blend of (rgb, 0.5) over `in`, clamped to [0, 1].
inline Rgba half_normal_blend(const Rgba& in, const std::array<double, 3>& rgb) {
    const double a = 0.5 + in[3] * 0.5;
    const double d = a > 0 ? a : a + 1;
    Rgba out;
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(std::clamp((rgb[c] * 0.5 + in[c] * in[3] * 0.5) / d, 0.0, 1.0));
    out[3] = static_cast<float>(std::clamp(a, 0.0, 1.0));
    return out;
}

// 0 for a one-texel extent, else i / (n - 1).
inline float texel_coord(int i, int n) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; }

} // namespace quenatix::test
