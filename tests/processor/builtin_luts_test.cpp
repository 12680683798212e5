#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "processor/video/builtin_luts.h"

namespace quenatix::processor::video {
namespace {

using Rgb = std::array<float, 3>;

// Trilinear lookup of a CPU copy of the table, as the stream transform samples it.
Rgb sample(const BuiltinLutData& lut, Rgb c) {
    const int n = static_cast<int>(lut.size);
    float f[3];
    int i0[3], i1[3];
    for (int k = 0; k < 3; ++k) {
        const float x = std::clamp(c[k], 0.0f, 1.0f) * (n - 1);
        i0[k] = std::min(static_cast<int>(x), n - 2);
        i1[k] = i0[k] + 1;
        f[k] = x - i0[k];
    }
    Rgb out{};
    for (int corner = 0; corner < 8; ++corner) {
        const int r = corner & 1 ? i1[0] : i0[0], g = corner & 2 ? i1[1] : i0[1], b = corner & 4 ? i1[2] : i0[2];
        const float w = (corner & 1 ? f[0] : 1 - f[0]) * (corner & 2 ? f[1] : 1 - f[1]) * (corner & 4 ? f[2] : 1 - f[2]);
        const float* e = lut.data + 4 * (r + n * g + n * n * b);
        for (int k = 0; k < 3; ++k) out[k] += w * e[k];
    }
    return out;
}

const float* entry(const BuiltinLutData& lut, int r, int g, int b) {
    return lut.data + 4 * (r + 65 * g + 65 * 65 * b);
}

TEST(BuiltinLuts, LayoutHeaderAlphaAndGreys) {
    for (int i = 0; i < builtin_lut_count; ++i) {
        const BuiltinLutData lut = builtin_lut(static_cast<BuiltinLut>(i));
        ASSERT_EQ(lut.size, 65u) << i;
        ASSERT_EQ(lut.channels, 4u) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lut.data) % alignof(float), 0u);
        for (int e = 0; e < 65 * 65 * 65; ++e) {
            ASSERT_EQ(lut.data[4 * e + 3], 1.0f) << "lut " << i << " entry " << e;
            ASSERT_TRUE(std::isfinite(lut.data[4 * e]) && std::isfinite(lut.data[4 * e + 1]) &&
                        std::isfinite(lut.data[4 * e + 2]));
        }
        for (int g = 0; g < 65; ++g) {
            const float* v = entry(lut, g, g, g);
            EXPECT_EQ(v[0], v[1]) << i << " grey " << g;
            EXPECT_EQ(v[0], v[2]) << i << " grey " << g;
        }
    }
}

TEST(BuiltinLuts, RedVariesFastest) {
    // A red-only input must move the red output of a gamut-changing LUT more than a blue-only one does.
    const BuiltinLutData lut = builtin_lut(BuiltinLut::dvr_wg_rec709_forward);
    const float* red = lut.data + 4 * 64;
    const float* green = lut.data + 4 * 64 * 65;
    EXPECT_GT(red[0], red[1]);
    EXPECT_GT(green[1], green[0]);
}

TEST(BuiltinLuts, ForwardAfterInverseIsIdentityOnTheGreyAxis) {
    struct Pair { BuiltinLut forward, inverse; const char* name; };
    const Pair pairs[] = {
        {BuiltinLut::aces_cct_forward, BuiltinLut::aces_cct_inverse, "ACEScct"},
        {BuiltinLut::dvr_wg_rec709_forward, BuiltinLut::dvr_wg_rec709_inverse, "DVR WG/Rec709"},
        {BuiltinLut::dvr_wg_intermediate_forward, BuiltinLut::dvr_wg_intermediate_inverse, "DVR WG/Intermediate"},
        {BuiltinLut::cineon_forward, BuiltinLut::cineon_inverse, "Cineon"},
    };
    for (const auto& p : pairs) {
        const BuiltinLutData fwd = builtin_lut(p.forward), inv = builtin_lut(p.inverse);
        // Only where the working range can hold the value: between the forward images of black and white.
        const float lo = entry(fwd, 0, 0, 0)[0], hi = entry(fwd, 64, 64, 64)[0];
        // The Cineon pair runs the other way round: its "inverse" encodes, its "forward" decodes.
        const bool encodes_first = p.forward == BuiltinLut::cineon_forward;
        for (int k = 1; k < 40; ++k) {
            const float x = static_cast<float>(k) / 40.0f;
            if (!encodes_first && (x < lo || x > hi)) continue;
            const Rgb grey = {x, x, x};
            const Rgb back = sample(fwd, sample(inv, grey));
            EXPECT_NEAR(back[0], x, 0.01f) << p.name << " at " << x;
            // Between grid points trilinear sampling mixes in off-grey entries: nearly grey, not exactly.
            EXPECT_NEAR(back[0], back[2], 2e-3f) << p.name;
        }
    }
}

TEST(BuiltinLuts, EncodingsKeepTheirKnownAnchors) {
    // ACEScct of linear black, Cineon code 95 for black, DaVinci Intermediate black at 0.
    EXPECT_NEAR(entry(builtin_lut(BuiltinLut::aces_cct_forward), 0, 0, 0)[0], 0.0729055f, 1e-5f);
    EXPECT_NEAR(entry(builtin_lut(BuiltinLut::cineon_inverse), 0, 0, 0)[0], 95.0f / 1023.0f, 1e-5f);
    EXPECT_NEAR(entry(builtin_lut(BuiltinLut::dvr_wg_intermediate_forward), 0, 0, 0)[0], 0.0f, 1e-6f);
    // Mid grey of the working space (0.18 linear) in ACEScct: (log2(0.18) + 9.72) / 17.52.
    const float mid = std::pow(0.18f, 1.0f / 2.2f);
    const Rgb aces = sample(builtin_lut(BuiltinLut::aces_cct_forward), {mid, mid, mid});
    EXPECT_NEAR(aces[0], (std::log2(0.18f) + 9.72f) / 17.52f, 2e-3f);
}

} // namespace
} // namespace quenatix::processor::video
