/*
 * Checks the built-in 3D LUT tables: 65 grid points per axis, four floats per entry with red
 * varying fastest, alpha of one, finite values, and grey inputs giving grey outputs. It also
 * checks that each forward table undoes its inverse along the grey axis, and compares the tables
 * with known values at grid points. A CPU trilinear sampler reads the tables between grid points,
 * and a helper indexes grid points directly. Known-value rows that carry a miss reason are checked
 * the other way round: they must still differ from their listed value and match the published
 * transform's value instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "processor/video/builtin_luts.h"

namespace quenatix::processor::video {
namespace {

using Rgb = std::array<float, 3>;

// Trilinear lookup of a CPU copy of the table, as the stream transform samples it.
Rgb sample(const BuiltinLutData& lut, Rgb c) {
    // n is the number of grid points per axis, so grid coordinates run from 0 to n - 1.
    const int n = static_cast<int>(lut.size);
    float f[3];
    int i0[3], i1[3];
    for (int k = 0; k < 3; ++k) {
        // Clamps each channel to [0, 1] and scales it to grid coordinates. For example, with n =
        // 65, an input of 0.5 gives x = 32.
        const float x = std::clamp(c[k], 0.0f, 1.0f) * (n - 1);
        // Capping the lower index at n - 2 keeps the upper index inside the table at an input of
        // 1. There x = 64 gives i0 = 63, i1 = 64 and f = 1, which selects the last entry exactly.
        i0[k] = std::min(static_cast<int>(x), n - 2);
        i1[k] = i0[k] + 1;
        f[k] = x - i0[k];
    }
    Rgb out{};
    // Blends the eight corners of the cell. Bits 0, 1 and 2 of `corner` pick the upper index for
    // red, green and blue, and the weights are products of the fractions, so they sum to one.
    for (int corner = 0; corner < 8; ++corner) {
        const int r = corner & 1 ? i1[0] : i0[0], g = corner & 2 ? i1[1] : i0[1], b = corner & 4 ? i1[2] : i0[2];
        const float w = (corner & 1 ? f[0] : 1 - f[0]) * (corner & 2 ? f[1] : 1 - f[1]) * (corner & 4 ? f[2] : 1 - f[2]);
        // Entry index r + n*g + n*n*b with four floats per entry: red is the fastest axis and blue
        // the slowest. Only the first three floats are read, so alpha is skipped.
        const float* e = lut.data + 4 * (r + n * g + n * n * b);
        for (int k = 0; k < 3; ++k) out[k] += w * e[k];
    }
    return out;
}

// Hard-codes 65 points per axis, so it holds only for tables of that size; the first test asserts
// that size for every table. Coordinates run from 0 to 64.
const float* entry(const BuiltinLutData& lut, int r, int g, int b) {
    return lut.data + 4 * (r + 65 * g + 65 * 65 * b);
}

TEST(BuiltinLuts, LayoutHeaderAlphaAndGreys) {
    // Visits every table by casting the indices 0 to builtin_lut_count - 1 to the enum.
    for (int i = 0; i < builtin_lut_count; ++i) {
        const BuiltinLutData lut = builtin_lut(static_cast<BuiltinLut>(i));
        ASSERT_EQ(lut.size, 65u) << i;
        ASSERT_EQ(lut.channels, 4u) << i;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lut.data) % alignof(float), 0u);
        for (int e = 0; e < 65 * 65 * 65; ++e) {
            // Every entry's fourth float must be exactly 1.
            ASSERT_EQ(lut.data[4 * e + 3], 1.0f) << "lut " << i << " entry " << e;
            ASSERT_TRUE(std::isfinite(lut.data[4 * e]) && std::isfinite(lut.data[4 * e + 1]) &&
                        std::isfinite(lut.data[4 * e + 2]));
        }
        // Along the diagonal r = g = b the three outputs must be exactly equal, not merely close.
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
    // Float offset 4*64 is entry 64, which is (64, 0, 0) when red varies fastest. If blue varied
    // fastest it would be (0, 0, 64), whose known value {0.3142, 0.3996, 0.8627} has red below
    // green, so this check would fail.
    const float* red = lut.data + 4 * 64;
    // Entry 64*65 is (0, 64, 0) whichever of red or blue varies fastest, since green is the middle
    // axis either way.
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
        // Tests x = k/40 from 0.025 to 0.975, leaving out the exact ends 0 and 1.
        for (int k = 1; k < 40; ++k) {
            const float x = static_cast<float>(k) / 40.0f;
            if (!encodes_first && (x < lo || x > hi)) continue;
            const Rgb grey = {x, x, x};
            // The inverse is applied first and the forward second, so the round trip must come
            // back to x within 0.01.
            const Rgb back = sample(fwd, sample(inv, grey));
            EXPECT_NEAR(back[0], x, 0.01f) << p.name << " at " << x;
            // Between grid points trilinear sampling mixes in off-grey entries: nearly grey, not exactly.
            EXPECT_NEAR(back[0], back[2], 2e-3f) << p.name;
        }
    }
}

// Values the built-in LUTs are known by, at grid points (r, g, b) of 0..64, with what each LUT is
// generated from:
//  1, 2: ACES 1.0 Rec.709 output transform (RRT + 100-nit dim ODT) and its inverse, with ACEScct (AP1);
//  3, 4: DaVinci Wide Gamut <-> Rec.709 primaries, BT.709 curve on both sides;
//  5, 6: DaVinci Wide Gamut/Intermediate <-> Rec.709 with the BT.709 curve;
//  7, 8: Cineon 10-bit log (black 95, white 685, 0.002 density per code, gamma 0.6) <-> BT.709 curve.
// A row with a `miss` reason is a value no published transform of its pair gives; it carries the
// published transform's value instead (computed apart from the generator).
constexpr const char* rolled_off =
    "a highlight roll-off that no published transform of the pair defines; the published transform clips";
constexpr const char* gamut_mapped =
    "a gamut mapping of the wide-gamut primaries that no published transform defines (the saturated green "
    "turns black); the published transform clips the primaries to Rec.709's";

// One known value: a table, a grid point and its expected output. A row with miss set also carries
// the published transform's value, which is used only when miss is set.
struct Telling {
    BuiltinLut lut;
    int r, g, b;
    Rgb expected;
    const char* miss = nullptr;
    Rgb published = {};
};

// Puts the same value in all three channels of both the expected and the published value. With no
// miss given, the zero published value is never read.
Telling grey(BuiltinLut lut, int at, float v, const char* miss = nullptr, float published = 0.0f) {
    return {lut, at, at, at, {v, v, v}, miss, {published, published, published}};
}

// A function-local static, built once on first use and shared by reference by both known-value
// tests.
const std::vector<Telling>& telling_values() {
    using L = BuiltinLut;
    // Each table gets five grey points at 0, 16, 32, 48 and 64, then its red, green and blue
    // corners.
    static const std::vector<Telling> rows = {
        grey(L::aces_cct_forward, 0, 0.09387f),
        grey(L::aces_cct_forward, 16, 0.3561f),
        grey(L::aces_cct_forward, 32, 0.4486f),
        grey(L::aces_cct_forward, 48, 0.5248f),
        grey(L::aces_cct_forward, 64, 0.7846f),
        {L::aces_cct_forward, 64, 0, 0, {0.5724f, 0.3703f, 0.2227f}},
        {L::aces_cct_forward, 0, 64, 0, {0.4539f, 0.6894f, 0.0729f}},
        {L::aces_cct_forward, 0, 0, 64, {0.3651f, 0.2684f, 0.6610f}},

        grey(L::aces_cct_inverse, 0, 0.0f),
        grey(L::aces_cct_inverse, 16, 0.1050f),
        grey(L::aces_cct_inverse, 32, 0.6734f),
        grey(L::aces_cct_inverse, 48, 0.9931f),
        grey(L::aces_cct_inverse, 64, 1.0f),
        {L::aces_cct_inverse, 64, 0, 0, {1.0f, 0.9496f, 0.9394f}},
        {L::aces_cct_inverse, 0, 64, 0, {0.9475f, 1.0f, 0.9723f}},
        {L::aces_cct_inverse, 0, 0, 64, {0.6105f, 0.6496f, 1.0f}},

        grey(L::dvr_wg_rec709_forward, 0, 0.0f),
        grey(L::dvr_wg_rec709_forward, 16, 0.25f),
        grey(L::dvr_wg_rec709_forward, 32, 0.5f),
        grey(L::dvr_wg_rec709_forward, 48, 0.75f),
        grey(L::dvr_wg_rec709_forward, 64, 1.0f),
        {L::dvr_wg_rec709_forward, 64, 0, 0, {0.7495f, 0.2492f, 0.2215f}},
        {L::dvr_wg_rec709_forward, 0, 64, 0, {0.5624f, 0.8663f, 0.4240f}},
        {L::dvr_wg_rec709_forward, 0, 0, 64, {0.3142f, 0.3996f, 0.8627f}},

        grey(L::dvr_wg_rec709_inverse, 0, 0.0f),
        grey(L::dvr_wg_rec709_inverse, 16, 0.25f),
        grey(L::dvr_wg_rec709_inverse, 32, 0.5f),
        grey(L::dvr_wg_rec709_inverse, 48, 0.75f),
        grey(L::dvr_wg_rec709_inverse, 64, 1.0f),
        {L::dvr_wg_rec709_inverse, 64, 0, 0, {0.9961f, 0.0f, 0.1049f}, gamut_mapped, {1.0f, 0.0f, 0.0f}},
        {L::dvr_wg_rec709_inverse, 0, 64, 0, {0.0f, 0.0f, 0.0f}, gamut_mapped, {0.0f, 1.0f, 0.0f}},
        {L::dvr_wg_rec709_inverse, 0, 0, 64, {0.2475f, 0.0f, 0.7939f}, gamut_mapped, {0.0f, 0.0f, 1.0f}},

        grey(L::dvr_wg_intermediate_forward, 0, 0.0f),
        grey(L::dvr_wg_intermediate_forward, 16, 0.1796f, rolled_off, 0.2532f),
        grey(L::dvr_wg_intermediate_forward, 32, 0.3680f, rolled_off, 0.3735f),
        grey(L::dvr_wg_intermediate_forward, 48, 0.5325f, rolled_off, 0.4538f),
        grey(L::dvr_wg_intermediate_forward, 64, 1.0f, rolled_off, 0.5138f),
        {L::dvr_wg_intermediate_forward, 64, 0, 0, {0.5321f, 0.1789f, 0.1531f}, rolled_off, {0.4537f, 0.2527f, 0.2351f}},
        {L::dvr_wg_intermediate_forward, 0, 64, 0, {0.4081f, 0.6335f, 0.3169f}, rolled_off, {0.3961f, 0.4836f, 0.3426f}},
        {L::dvr_wg_intermediate_forward, 0, 0, 64, {0.2348f, 0.2997f, 0.6296f}, rolled_off, {0.2899f, 0.3318f, 0.4827f}},

        grey(L::dvr_wg_intermediate_inverse, 0, 0.0f),
        grey(L::dvr_wg_intermediate_inverse, 16, 0.3332f, rolled_off, 0.2448f),
        grey(L::dvr_wg_intermediate_inverse, 32, 0.7040f, rolled_off, 0.9367f),
        grey(L::dvr_wg_intermediate_inverse, 48, 0.9451f, rolled_off, 1.0f),
        grey(L::dvr_wg_intermediate_inverse, 64, 0.9969f, rolled_off, 1.0f),
        {L::dvr_wg_intermediate_inverse, 64, 0, 0, {1.0f, 0.0f, 0.0f}},
        {L::dvr_wg_intermediate_inverse, 0, 64, 0, {0.0f, 1.0f, 0.0f}},
        {L::dvr_wg_intermediate_inverse, 0, 0, 64, {0.0f, 0.0f, 1.0f}},

        grey(L::cineon_forward, 0, 0.0f),
        grey(L::cineon_forward, 16, 0.1218f, rolled_off, 0.1158f),
        grey(L::cineon_forward, 32, 0.4590f, rolled_off, 0.4963f),
        grey(L::cineon_forward, 48, 0.8404f, rolled_off, 1.0f),
        grey(L::cineon_forward, 64, 1.0f),
        {L::cineon_forward, 64, 0, 0, {0.9678f, 0.0f, 0.0f}, rolled_off, {1.0f, 0.0f, 0.0f}},
        {L::cineon_forward, 0, 64, 0, {0.0f, 0.9678f, 0.0f}, rolled_off, {0.0f, 1.0f, 0.0f}},
        {L::cineon_forward, 0, 0, 64, {0.0f, 0.0f, 0.9678f}, rolled_off, {0.0f, 0.0f, 1.0f}},

        grey(L::cineon_inverse, 0, 0.09287f),
        grey(L::cineon_inverse, 16, 0.3589f),
        grey(L::cineon_inverse, 32, 0.5249f, rolled_off, 0.5017f),
        grey(L::cineon_inverse, 48, 0.6802f, rolled_off, 0.5976f),
        grey(L::cineon_inverse, 64, 1.0f, rolled_off, 0.6696f),
        {L::cineon_inverse, 64, 0, 0, {1.0f, 0.0929f, 0.0929f}, rolled_off, {0.6696f, 0.0929f, 0.0929f}},
        {L::cineon_inverse, 0, 64, 0, {0.0929f, 1.0f, 0.0929f}, rolled_off, {0.0929f, 0.6696f, 0.0929f}},
        {L::cineon_inverse, 0, 0, 64, {0.0929f, 0.0929f, 1.0f}, rolled_off, {0.0929f, 0.0929f, 0.6696f}},
    };
    return rows;
}

// Used both as the allowed error for plain rows and as the least difference that a miss row must
// still show from its expected value.
constexpr float telling_tolerance = 2e-3f;

// Largest absolute difference over the three colour channels; alpha is ignored.
float largest_difference(const float* got, const Rgb& want) {
    float d = 0.0f;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::fabs(got[c] - want[c]));
    return d;
}

TEST(BuiltinLuts, MeetTheirTellingValues) {
    for (const Telling& t : telling_values()) {
        // Miss rows are left to the next test, which checks them against their published values.
        if (t.miss) continue;
        const float* got = entry(builtin_lut(t.lut), t.r, t.g, t.b);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], t.expected[c], telling_tolerance)
                << "LUT " << static_cast<int>(t.lut) + 1 << " at (" << t.r << ", " << t.g << ", " << t.b << ") channel " << c;
    }
    // The whole output of the ACEScct forward LUT: from ACEScct of linear 0 to that of the display's white.
    const BuiltinLutData aces = builtin_lut(BuiltinLut::aces_cct_forward);
    // The starting bounds are 1 and 0, so any output within [0, 1] replaces them on first sight.
    float lo = 1.0f, hi = 0.0f;
    for (int e = 0; e < 65 * 65 * 65; ++e)
        for (int c = 0; c < 3; ++c) {
            lo = std::min(lo, aces.data[4 * e + c]);
            hi = std::max(hi, aces.data[4 * e + c]);
        }
    // The minimum 0.0729 is below the black grey 0.09387; it equals the blue output at the green
    // corner, so an off-grey entry sets it. The maximum 0.7854 is within tolerance of the white
    // grey 0.7846.
    EXPECT_NEAR(lo, 0.0729f, telling_tolerance);
    EXPECT_NEAR(hi, 0.7854f, telling_tolerance);
}

TEST(BuiltinLuts, KnownMissesOfTheTellingValuesHoldThePublishedTransform) {
    for (const Telling& t : telling_values()) {
        if (!t.miss) continue;
        SCOPED_TRACE(::testing::Message() << "LUT " << static_cast<int>(t.lut) + 1 << " at (" << t.r << ", " << t.g
                                          << ", " << t.b << "): " << t.miss);
        const float* got = entry(builtin_lut(t.lut), t.r, t.g, t.b);
        // If the generator comes to meet the listed value, this check fails with a message saying
        // the row should become a plain row.
        EXPECT_GT(largest_difference(got, t.expected), telling_tolerance) << "meets the value now: make it a plain row";
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], t.published[c], telling_tolerance) << "channel " << c;
    }
}

} // namespace
} // namespace quenatix::processor::video
