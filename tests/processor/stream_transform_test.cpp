// The stream transform against CPU references of its curves and of the normalised linear sampler
// it reads its LUT with, and the LUT cache's keys per queue, context, space and direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "gpu_core/cl_env.h"
#include "processor/stream_transform.h"
#include "processor/video/stream_input.h"

namespace quenatix {
namespace {

using test::ClEnv;

// Builds one ClEnv on first use through a function-local static and returns the same object
// afterwards. Every test in this file therefore shares one context and one queue. LUT cache
// entries keyed on that queue outlive the test that made them, which is why each test gives its
// spaces an id of its own.
const ClEnv& env() {
    static const ClEnv shared = test::make_cl_env();
    return shared;
}

// The dimensions are odd and unequal. ResamplesASourceOfAnotherSize swaps them for its source, so
// that both axes have to be resampled.
constexpr int W = 97, H = 61;

// Pixels in [lo, hi) with a varied alpha.
std::vector<float> pixels_in(int w, int h, float lo, float hi, unsigned seed) {
    // A fixed seed makes every run of a test see the same pixels. Different seeds across tests
    // keep the data sets apart.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(lo, hi);
    std::vector<float> px(static_cast<std::size_t>(w) * h * 4);
    // All four channels come from the same distribution, so alpha also lies in [lo, hi) and can be
    // negative or above 1. Tests that compare alpha expect it to pass through unchanged.
    for (float& p : px) p = value(random);
    return px;
}

// Uploads a w×h source and a dw×dh destination, runs one StreamTransform with the given space,
// direction and impact, and reads the destination back. With the defaults, both pictures are W×H.
std::vector<float> run(const StreamSpace& space, QNTX_TransformDirection direction, const std::vector<float>& source,
                       float impact = 1.0f, int w = W, int h = H, int dw = W, int dh = H) {
    auto src = test::make_picture(env(), w, h, source);
    // The destination starts at -9 in every channel, so any pixel the transform fails to write
    // stands out in the comparisons.
    auto dst = test::make_picture(env(), dw, dh, std::vector<float>(static_cast<std::size_t>(dw) * dh * 4, -9.0f));
    StreamTransform transform(env().queue, src, dst, space, direction, impact, true);
    transform.process();
    return test::read_picture(dst);
}

// A cube of n entries an axis, red fastest, from a function of the entry's colour.
template <typename F>
std::shared_ptr<std::vector<float>> make_cube(int n, F f) {
    // Red varies fastest and blue slowest, so entry (r, g, b) starts at float 4·(r + n·(g + n·b)).
    // This is the same layout that lut_reference indexes at its texel read.
    auto cube = std::make_shared<std::vector<float>>();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // Entry i maps to i/(n-1), so the first entry holds colour 0 and the last holds
                // colour 1. For n = 65, entry 16 holds 16/64 = 0.25.
                const float rgb[3] = {r / float(n - 1), g / float(n - 1), b / float(n - 1)};
                for (int c = 0; c < 3; ++c) cube->push_back(f(rgb, c));
                cube->push_back(1.0f);
            }
    return cube;
}

QNTX_LutParameters lut_of(const std::shared_ptr<std::vector<float>>& data, int n) {
    // The shared_ptr is copied, so forward and inverse built from one table point at the same
    // vector.
    return QNTX_LutParameters{1, static_cast<std::uint32_t>(n), 4, data};
}

// is_identity = 0 sends the transform down the LUT path. StreamLutKey shows that the id enters the
// cache key and the table contents do not. Reusing an id with a different table could therefore
// hand back a texture cached from the other table.
StreamSpace lut_space(const char* id, const QNTX_LutParameters& forward, const QNTX_LutParameters& inverse) {
    StreamSpace space;
    space.id = id;
    space.name = id;
    space.transform_lut.is_identity = 0;
    space.transform_lut.forward = forward;
    space.transform_lut.inverse = inverse;
    return space;
}

// OpenCL's linear filter with normalised coordinates and mirrored-repeat addressing, for a
// coordinate in [0, 1] on an axis of n texels: the two texels and the weight of the second.
struct Tap {
    int i0, i1;
    float a;
};
// For s in [0, 1], 0.5·s ≤ 0.5 and rint rounds 0.5 to the even value 0, so m = 0 and the mirrored
// fold leaves s unchanged. The sample point is then u = s·n − 0.5. For example, s = 0.25 with n =
// 65 gives u = 15.75, so texels 15 and 16 are read with weight a = 0.75 on the second.
Tap tap(float s, int n) {
    float m = 2.0f * std::rint(0.5f * s);
    m = std::fabs(s - m);
    const float u = m * static_cast<float>(n) - 0.5f;
    const float fl = std::floor(u);
    Tap t{static_cast<int>(fl), static_cast<int>(fl) + 1, u - fl};
    // Mirrored addressing reflects an index one past either end back onto the end texel. At s = 0,
    // u = −0.5 gives indices −1 and 0, both of which become 0. At s = 1, indices n−1 and n both
    // become n−1. Either way the end entry is returned exactly.
    const auto mirror = [n](int i) { return i < 0 ? -1 - i : (i >= n ? 2 * n - 1 - i : i); };
    t.i0 = mirror(t.i0);
    t.i1 = mirror(t.i1);
    return t;
}

// The LUT read of the transform: colour clamped to [0, 1], trilinear with the taps above.
void lut_reference(const std::vector<float>& cube, int n, const float rgb[3], float out[3]) {
    Tap t[3];
    // The colour is clamped before the tap, so any value outside [0, 1] reads the same texels as
    // the nearest end.
    for (int k = 0; k < 3; ++k) t[k] = tap(std::clamp(rgb[k], 0.0f, 1.0f), n);
    for (int c = 0; c < 3; ++c) out[c] = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        // Bit 0 of the corner picks red's second texel, bit 1 picks green's and bit 2 picks
        // blue's. The eight weights are products of a and 1−a, so they sum to 1.
        const int r = corner & 1 ? t[0].i1 : t[0].i0, g = corner & 2 ? t[1].i1 : t[1].i0, b = corner & 4 ? t[2].i1 : t[2].i0;
        const float w = (corner & 1 ? t[0].a : 1 - t[0].a) * (corner & 2 ? t[1].a : 1 - t[1].a) *
                        (corner & 4 ? t[2].a : 1 - t[2].a);
        // Same index as make_cube produces: red plus n times green plus n² times blue, with four
        // floats per entry. Only the first three are read.
        const float* e = &cube[4 * (static_cast<std::size_t>(r) + n * (g + static_cast<std::size_t>(n) * b))];
        for (int c = 0; c < 3; ++c) out[c] += w * e[c];
    }
}

// Expected output of a LUT space: rescale going forward, LUT, then the impact mix over the clamped source.
std::vector<float> lut_expected(const std::vector<float>& cube, int n, QNTX_TransformDirection direction,
                                const std::vector<float>& source, float impact) {
    std::vector<float> out(source.size());
    for (std::size_t p = 0; p < source.size(); p += 4) {
        float c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = direction == QNTX_Forward ? (source[p + k] + 0.01f) / 1.019f : source[p + k];
        float looked[3];
        lut_reference(cube, n, c, looked);
        for (int k = 0; k < 3; ++k) {
            // The mix starts from the clamped source, not the raw one. For example, a source of
            // 1.1 at impact 0.4 gives 1 + (looked − 1)·0.4.
            const float base = std::clamp(source[p + k], 0.0f, 1.0f);
            out[p + k] = base + (looked[k] - base) * impact;
        }
        // Alpha is copied from the source and never goes through the LUT.
        out[p + 3] = source[p + 3];
    }
    return out;
}

void expect_near_all(const std::vector<float>& out, const std::vector<float>& expected, float tolerance) {
    ASSERT_EQ(out.size(), expected.size());
    float worst = 0.0f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float d = std::fabs(out[i] - expected[i]);
        // Written as !(d <= worst) so that a NaN difference is recorded as the worst case and
        // fails the check. A plain d > worst would skip over NaNs.
        if (!(d <= worst)) {
            worst = d;
            at = i;
        }
    }
    // The index of the worst difference is split into a pixel (at / 4) and a channel (at % 4) for
    // the failure message.
    EXPECT_LE(worst, tolerance) << "pixel " << at / 4 << " channel " << at % 4 << ": " << out[at] << " vs "
                                << expected[at];
}

// A default-constructed space. The Rec709 test shows that it maps each colour to itself before the
// impact mix.
StreamSpace rec709() { return StreamSpace(); }

StreamSpace apple_gamma() {
    StreamSpace space;
    space.id = "apple_gamma";
    space.name = "Apple Gamma 2.0";
    space.expandable = 1;
    space.transform_func = processor::video::apple_gamma_transform_func();
    return space;
}

// The expected value follows from tap: 0.25 on 65 entries samples at 15.75, so the result is
// 0.25·15/64 + 0.75·16/64 = 15.75/64 ≈ 0.24609 rather than 0.25. A lookup scaled by n−1 would
// return 0.25 and fail this test.
TEST(StreamTransform, IdentityCubeReadsWithoutHalfTexelCorrection) {
    const int n = 65;
    const auto identity = make_cube(n, [](const float* rgb, int c) { return rgb[c]; });
    const StreamSpace space = lut_space("identity_65", lut_of(identity, n), lut_of(identity, n));
    const std::vector<float> grey(static_cast<std::size_t>(W) * H * 4, 0.25f);
    // The inverse direction skips the forward rescale, so the grey reaches the table exactly at
    // 0.25.
    const auto out = run(space, QNTX_Inverse, grey);
    for (std::size_t p = 0; p < out.size(); p += 4)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[p + c], 0.24609f, 1e-5f) << p / 4;
    EXPECT_NEAR(out[0], 15.75f / 64.0f, 1e-6f);
}

TEST(StreamTransform, CubeSpacesMatchACpuTrilinearLookupBothWays) {
    // An uneven table (different per channel), so that a swapped axis or channel shows.
    const int n = 17;
    // Red depends only on red, green mixes green and blue, and blue mixes blue and red. A
    // transposed index or a swapped channel would therefore change the result.
    const auto forward = make_cube(n, [](const float* rgb, int c) {
        return c == 0 ? rgb[0] * rgb[0] : c == 1 ? 0.5f * rgb[1] + 0.3f * rgb[2] : std::sqrt(rgb[2]) * (0.8f + 0.2f * rgb[0]);
    });
    // Each output channel reads a different input channel, so the inverse table also catches
    // rotated channels.
    const auto inverse = make_cube(n, [](const float* rgb, int c) { return 1.0f - rgb[(c + 1) % 3]; });
    const StreamSpace space = lut_space("test_cube", lut_of(forward, n), lut_of(inverse, n));
    // The range extends 0.1 past both ends so that the clamp before the lookup and the mix over
    // the clamped source are both exercised.
    const auto source = pixels_in(W, H, -0.1f, 1.1f, 3);
    // Impact 1 checks the lookup on its own. Impact 0.4 checks the blend toward the clamped
    // source.
    for (float impact : {1.0f, 0.4f}) {
        SCOPED_TRACE(impact);
        expect_near_all(run(space, QNTX_Inverse, source, impact), lut_expected(*inverse, n, QNTX_Inverse, source, impact), 2e-5f);
        expect_near_all(run(space, QNTX_Forward, source, impact), lut_expected(*forward, n, QNTX_Forward, source, impact), 2e-5f);
    }
}

TEST(StreamTransform, BuiltinLutSpaceMatchesALookupOfItsTable) {
    using processor::video::BuiltinLut;
    const StreamSpace space = [] {
        StreamSpace s;
        s.id = "aces_cct_ap1";
        // Builds the space from the builtin pair. The CPU reference below reads the same builtin
        // tables directly.
        s.transform_lut = processor::video::builtin_lut_pair(BuiltinLut::aces_cct_forward, BuiltinLut::aces_cct_inverse);
        return s;
    }();
    const auto source = pixels_in(W, H, 0.0f, 1.0f, 4);
    const auto fwd = processor::video::builtin_lut(BuiltinLut::aces_cct_forward);
    const auto inv = processor::video::builtin_lut(BuiltinLut::aces_cct_inverse);
    // Each table is read as 65 entries per axis with four floats per entry. That is the size
    // lut_expected is given on the next lines.
    const std::vector<float> fwd_table(fwd.data, fwd.data + 65 * 65 * 65 * 4), inv_table(inv.data, inv.data + 65 * 65 * 65 * 4);
    expect_near_all(run(space, QNTX_Forward, source), lut_expected(fwd_table, 65, QNTX_Forward, source, 1.0f), 2e-5f);
    expect_near_all(run(space, QNTX_Inverse, source), lut_expected(inv_table, 65, QNTX_Inverse, source, 1.0f), 2e-5f);
}

TEST(StreamTransform, ForwardRescaleMapsItsRangeOntoTheTableEnds) {
    const int n = 9;
    // The quadratic plus 0.05·c gives each channel different end values, so a wrong end or a
    // swapped channel shows.
    const auto table = make_cube(n, [](const float* rgb, int c) { return 0.1f + 0.7f * rgb[c] * rgb[c] + 0.05f * c; });
    const StreamSpace space = lut_space("ends", lut_of(table, n), lut_of(table, n));
    // −0.01 and 1.009 land exactly on 0 and 1 after the forward rescale. −3 and 4 land far outside
    // [0, 1] and are clamped to the same ends.
    const float inputs[] = {-0.01f, 1.009f, -3.0f, 4.0f};
    std::vector<float> source;
    for (float v : inputs) source.insert(source.end(), {v, v, v, 0.5f});
    const auto out = run(space, QNTX_Forward, source, 1.0f, 4, 1, 4, 1);
    // With r = g = b = i, the entry index i + n·i + n²·i = i·(1 + n + n²) is the diagonal entry
    // (i, i, i).
    const auto entry = [&](int i, int c) { return (*table)[4 * (static_cast<std::size_t>(i) * (1 + n + n * n)) + c]; };
    for (int c = 0; c < 3; ++c) {
        // The tolerance is looser here than for −3 and 4, because the rescale of −0.01 and 1.009
        // is only approximately 0 and 1 in float.
        EXPECT_NEAR(out[0 + c], entry(0, c), 1e-5f);
        EXPECT_NEAR(out[4 + c], entry(n - 1, c), 1e-5f);
        EXPECT_NEAR(out[8 + c], entry(0, c), 1e-6f);   // below the range: the first entry
        EXPECT_NEAR(out[12 + c], entry(n - 1, c), 1e-6f);  // above: the last
    }
    // Alpha is 0.5 on input and has to come out exactly 0.5.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(out[4 * p + 3], 0.5f);
}

TEST(StreamTransform, Rec709PassesTheSourceAndImpactFadesFromTheClampedSource) {
    // Values go 0.5 past both ends, so impact 1 must keep out-of-range colours and impact 0 must
    // clamp them.
    const auto source = pixels_in(W, H, -0.5f, 1.5f, 5);
    for (auto direction : {QNTX_Inverse, QNTX_Forward}) {
        for (float impact : {1.0f, 0.0f, 0.3f}) {
            SCOPED_TRACE(::testing::Message() << "direction " << direction << " impact " << impact);
            std::vector<float> expected(source);
            for (std::size_t p = 0; p < source.size(); p += 4)
                for (int c = 0; c < 3; ++c) {
                    const float base = std::clamp(source[p + c], 0.0f, 1.0f);
                    // For example, a source of 1.3 at impact 0.3 gives 1 + 0.3·0.3 = 1.09. At
                    // impact 0 every channel is clamped to [0, 1].
                    expected[p + c] = base + (source[p + c] - base) * impact;
                }
            expect_near_all(run(rec709(), direction, source, impact), expected, 1e-6f);
        }
    }
}

TEST(StreamTransform, AppleGammaRaisesNonNegativeValuesAndPassesNegatives) {
    const auto source = pixels_in(W, H, -0.3f, 1.3f, 6);
    const float base = 10.0f / 9.0f;
    for (auto direction : {QNTX_Inverse, QNTX_Forward}) {
        SCOPED_TRACE(direction);
        // Forward raises to 10/9 and inverse raises to 9/10, so the two directions undo each other
        // on non-negative values.
        const float power = direction == QNTX_Forward ? base : 1.0f / base;
        std::vector<float> expected(source);
        for (std::size_t p = 0; p < source.size(); p += 4)
            for (int c = 0; c < 3; ++c)
                if (source[p + c] >= 0.0f) expected[p + c] = std::pow(source[p + c], power);
        const auto out = run(apple_gamma(), direction, source);
        expect_near_all(out, expected, 2e-6f);
    }
}

TEST(StreamTransform, GammaCurveWithBreakOffsetAndSlope) {
    // A curve with a linear segment: both sides of the break, both directions.
    StreamSpace space;
    space.id = "test_gamma";
    space.transform_func.is_identity = 0;
    QNTX_GammaParameters& g = space.transform_func.cs_params.gamma;
    // The struct is filled positionally. The reference below reads the fields back by name, so it
    // follows whatever order the struct declares.
    g = QNTX_GammaParameters{1, 1.0f / 2.4f, 0.0031308f, 12.92f, 0.055f, 1.055f, 0.04045f};
    const auto source = pixels_in(W, H, 0.0f, 1.0f, 7);
    for (auto direction : {QNTX_Inverse, QNTX_Forward}) {
        SCOPED_TRACE(direction);
        std::vector<float> expected(source);
        for (std::size_t p = 0; p < source.size(); p += 4)
            for (int c = 0; c < 3; ++c) {
                const float x = source[p + c];
                float y;
                if (direction == QNTX_Forward)
                    y = x < g.lin_side_break ? x * g.lin_side_coeff : g.lin_side_slope * std::pow(x, g.base) - g.lin_side_offset;
                else
                    y = x < g.gamma_side_break ? x / g.lin_side_coeff
                                               : std::pow((x + g.lin_side_offset) / g.lin_side_slope, 1.0f / g.base);
                // Written in the impact-mix form. At impact 1 this equals y, and the source lies
                // in [0, 1) so the clamp changes nothing.
                expected[p + c] = std::clamp(x, 0.0f, 1.0f) + (y - std::clamp(x, 0.0f, 1.0f));
            }
        expect_near_all(run(space, direction, source), expected, 1e-5f);
    }
}

TEST(StreamTransform, ResamplesASourceOfAnotherSize) {
    // The source is tall where the destination is wide, so both axes are both shrunk and
    // stretched.
    const int sw = 61, sh = 97;  // swapped against the destination
    const auto source = pixels_in(sw, sh, 0.0f, 1.0f, 8);
    const auto out = run(rec709(), QNTX_Inverse, source, 1.0f, sw, sh, W, H);
    std::vector<float> expected(out.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c)
                expected[(static_cast<std::size_t>(y) * W + x) * 4 + c] = test::bilinear_reference(
                    source, sw, sh, x * float(sw - 1) / float(W - 1), y * float(sh - 1) / float(H - 1), c);
    expect_near_all(out, expected, 1e-4f);
}

TEST(StreamTransform, ASideWithoutLutBindsAnIdentityAndSkipsIt) {
    using processor::video::BuiltinLut;
    StreamSpace cineon;
    cineon.id = "cineon_log";
    cineon.transform_lut.is_identity = 0;
    cineon.transform_lut.forward = processor::video::builtin_lut_parameters(BuiltinLut::cineon_forward);
    // Only the forward side has a table. The inverse parameters are all zero with no data.
    cineon.transform_lut.inverse = QNTX_LutParameters{0, 0, 0, nullptr};

    const auto source = pixels_in(W, H, 0.0f, 1.0f, 9);
    // The constructor accepts null pictures, which is enough to ask whether the LUT would be
    // applied.
    const StreamTransform inverse(env().queue, nullptr, nullptr, cineon, QNTX_Inverse);
    EXPECT_FALSE(inverse.lut_enabled());
    // With the LUT skipped and impact 1, the output must equal the source bit for bit, so the
    // tolerance is 0.
    expect_near_all(run(cineon, QNTX_Inverse, source), source, 0.0f);
    const StreamTransform forward(env().queue, nullptr, nullptr, cineon, QNTX_Forward);
    EXPECT_TRUE(forward.lut_enabled());

    // Direction "none" with a LUT pair: no table of that direction, so none is applied.
    const int n = 5;
    const auto table = make_cube(n, [](const float* rgb, int c) { return 1.0f - rgb[c]; });
    const StreamSpace pair = lut_space("pair_none", lut_of(table, n), lut_of(table, n));
    // Even with both tables present, direction None enables neither of them.
    EXPECT_FALSE(StreamTransform(env().queue, nullptr, nullptr, pair, QNTX_None).lut_enabled());
    expect_near_all(run(pair, QNTX_None, source), source, 0.0f);
}

TEST(StreamTransform, UnusableLutDataFailsTheRunAndIsNotCached) {
    struct Case {
        const char* id;
        QNTX_LutParameters lut;
    };
    // Three failing shapes: fewer floats than 65³·4, null data, and a table of one entry per axis.
    const Case cases[] = {
        {"short_data", QNTX_LutParameters{1, 65, 4, std::make_shared<std::vector<float>>(100, 0.5f)}},
        {"no_data", QNTX_LutParameters{1, 33, 4, nullptr}},
        {"one_entry", QNTX_LutParameters{1, 1, 4, std::make_shared<std::vector<float>>(4, 0.5f)}},
    };
    const auto source = pixels_in(W, H, 0.0f, 1.0f, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const StreamSpace space = lut_space(c.id, c.lut, c.lut);
        // The cache size is taken before and after, so a failed build must not leave an entry
        // behind.
        const std::size_t before = get_stream_lut_cache().size();
        EXPECT_EQ(get_stream_lut_cache().get(env().queue, space, QNTX_Inverse), nullptr);
        // The failure reaches the caller as std::runtime_error from run rather than producing an
        // output picture.
        EXPECT_THROW(run(space, QNTX_Inverse, source), std::runtime_error);
        EXPECT_EQ(get_stream_lut_cache().size(), before);
    }
}

TEST(StreamLutCache, OneTexturePerQueueSpaceAndDirection) {
    auto& cache = get_stream_lut_cache();
    const int n = 5;
    const auto table = make_cube(n, [](const float* rgb, int c) { return rgb[c] * 0.5f; });
    const StreamSpace space = lut_space("cache_test", lut_of(table, n), lut_of(table, n));

    const auto first = cache.get(env().queue, space, QNTX_Inverse);
    ASSERT_NE(first, nullptr);
    // The texture keeps the table's entry count per axis and is three-dimensional.
    EXPECT_EQ(first->get_lut_size(), 5u);
    EXPECT_EQ(first->get_texture()->get_desc().type, TextureDesc::i3d);
    // A second get with the same queue, space and direction returns the same object. The other
    // direction gets its own.
    EXPECT_EQ(cache.get(env().queue, space, QNTX_Inverse), first);
    EXPECT_NE(cache.get(env().queue, space, QNTX_Forward), first);

    // Two transforms of one space and direction add one entry between them.
    const StreamSpace other = lut_space("cache_test_run", lut_of(table, n), lut_of(table, n));
    const std::size_t before = cache.size();
    const auto source = pixels_in(W, H, 0.0f, 1.0f, 11);
    run(other, QNTX_Forward, source);
    run(other, QNTX_Forward, source);
    // The second run finds the first run's texture, so the two transforms add one entry between
    // them.
    EXPECT_EQ(cache.size(), before + 1);

    // Another queue of the same context, and a queue of another context, get their own.
    cl_int status = CL_SUCCESS;
    cl_command_queue sibling = clCreateCommandQueue(env().context, env().device, 0, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    const ClEnv elsewhere = test::make_cl_env();
    // Same space and direction on a different queue: the cache key includes the queue, so a new
    // texture is built.
    const auto on_sibling = cache.get(sibling, space, QNTX_Inverse);
    const auto on_other_context = cache.get(elsewhere.queue, space, QNTX_Inverse);
    ASSERT_NE(on_sibling, nullptr);
    ASSERT_NE(on_other_context, nullptr);
    EXPECT_NE(on_sibling, first);
    EXPECT_NE(on_other_context, first);
    EXPECT_NE(on_other_context, on_sibling);
    // Repeat lookups on the second context return the texture made there.
    EXPECT_EQ(cache.get(elsewhere.queue, space, QNTX_Inverse), on_other_context);
    // The queues stay alive: the process-wide kernel cache is keyed by queue handle.
}

TEST(StreamLutCache, IdentitySpacesShareNothingButTheirOwnKey) {
    auto& cache = get_stream_lut_cache();
    // Even a space with no table and no curve gets a 3D texture of its own.
    const auto a = cache.get(env().queue, rec709(), QNTX_Inverse);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->get_texture()->get_desc().type, TextureDesc::i3d);
    EXPECT_EQ(cache.get(env().queue, rec709(), QNTX_Inverse), a);
    // Two spaces whose transforms both leave much unchanged still have different keys and
    // different textures.
    EXPECT_NE(cache.get(env().queue, apple_gamma(), QNTX_Inverse), a);
}

TEST(StreamLutKey, TellsSpacesApartByIdQueueDirectionAndCurves) {
    const void* queue = env().queue;
    const StreamSpace base = apple_gamma();
    const std::uint64_t key = stream_lut_key(queue, base, QNTX_Inverse);
    EXPECT_EQ(stream_lut_key(queue, base, QNTX_Inverse), key);
    EXPECT_NE(stream_lut_key(queue, base, QNTX_Forward), key);
    // A queue pointer offset by eight bytes gives a different key. The key uses the handle's
    // address, not anything it points to.
    EXPECT_NE(stream_lut_key(static_cast<const char*>(queue) + 8, base, QNTX_Inverse), key);

    StreamSpace renamed = base;
    renamed.id = "apple_gamma_2";
    EXPECT_NE(stream_lut_key(queue, renamed, QNTX_Inverse), key);

    // The table contents and matrices do not enter the key; the curve bases do, to a hundredth.
    StreamSpace relabelled = base;
    relabelled.name = "Other";
    // Zeroed matrices, a new name and a flipped LUT flag all leave the key as it was.
    relabelled.transform_func.cs_forward_matrix.zeros();
    relabelled.transform_lut.forward.enabled = 1;
    EXPECT_EQ(stream_lut_key(queue, relabelled, QNTX_Inverse), key);
    StreamSpace close = base;
    close.transform_func.cs_params.gamma.base = 1.115f;  // 111.5 -> 111, as 1.1111112
    EXPECT_EQ(stream_lut_key(queue, close, QNTX_Inverse), key);
    // 1.125 gives 112.5 hundredths, which lies outside the 111 of the base value, so the key
    // changes.
    close.transform_func.cs_params.gamma.base = 1.125f;
    EXPECT_NE(stream_lut_key(queue, close, QNTX_Inverse), key);

    // Bases that fit no integer count as 0 instead of converting with undefined behaviour.
    StreamSpace odd = base;
    odd.transform_func.cs_params.log.base = 0.0f;
    const std::uint64_t zero_base = stream_lut_key(queue, odd, QNTX_Inverse);
    for (float b : {NAN, INFINITY, -INFINITY, 1e30f}) {
        odd.transform_func.cs_params.log.base = b;
        EXPECT_EQ(stream_lut_key(queue, odd, QNTX_Inverse), zero_base) << b;
    }
    odd.transform_func.cs_params.log.base = -2.5f;
    // A finite negative base is kept as its own value rather than collapsing to 0.
    EXPECT_NE(stream_lut_key(queue, odd, QNTX_Inverse), zero_base);
}

} // namespace
} // namespace quenatix
