// The finishing kernels against their formulas: film expand, the colour head with its split toning and
// overscan mask, the print saturation and the output blend with the unprocessed frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "processor/kernels/color_head.h"
#include "processor/kernels/film_expand.h"
#include "processor/kernels/film_saturation.h"
#include "processor/kernels/output_blend.h"
#include "support.h"
#include "support/param_names.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;
namespace film = test::film;

constexpr int W = 9, H = 7;

// --- film expand -------------------------------------------------------------------------------------

struct ExpandCase {
    // Cut values are stored as given; only the reference call divides them by 100, so 10 and 90
    // reach the formula as 0.1 and 0.9, while impact reaches both the State and the formula
    // unscaled.
    float blacks, whites, impact;  // cut values in percent
    int mode;                      // 0 normal, 1 luma
};

// Only the expand fields of a default State are set: blacks and whites go into slider values,
// while impact and mode go into expand.value directly, without any mapping.
State expand_state(const ExpandCase& c) {
    State s;
    s.expand.blacks.value = c.blacks;
    s.expand.whites.value = c.whites;
    s.expand.value.impact = c.impact;
    s.expand.value.mode = c.mode;
    return s;
}

class ExpandCases : public ::testing::TestWithParam<ExpandCase> {};

// Every output value must be finite, including the case where both cut points meet. Each pixel
// must then match the CPU film_expand, with blacks and whites divided by 100, within 2e-5.
TEST_P(ExpandCases, StretchesBetweenTheBlackAndWhitePoints) {
    const ExpandCase c = GetParam();
    FilmExpandKernel kernel(test::shared_env().queue, expand_state(c));
    const Picture in = film::colour_fixture(W, H, 31);
    const Picture out = film::run(kernel, in);
    for (float v : out.pixels) ASSERT_TRUE(std::isfinite(v));
    film::expect_pixels(out, [&](int x, int y) {
        return film::film_expand(in.at(x, y), c.blacks / 100, c.whites / 100, c.impact, c.mode);
    }, 2e-5, "expand");
}

// The cases include cuts beyond 0..100 (-20 and 120), a narrow window (25 to 40), the luma mode
// and the meeting point of both cuts.
INSTANTIATE_TEST_SUITE_P(Settings, ExpandCases,
                         ::testing::Values(ExpandCase{0, 100, 1, 0}, ExpandCase{10, 90, 1, 0},
                                           ExpandCase{-20, 120, 0.5f, 1}, ExpandCase{5, 60, 0.7f, 0},
                                           ExpandCase{25, 40, 1, 1},
                                           // both sliders at their meeting point: a step, not 0 / 0
                                           ExpandCase{30, 30, 1, 0}),
                         test::CaseIndexName());

// With cuts 0.1 and 0.9, 0.1 goes to 0, 0.9 to 1 and the midpoint 0.5 stays 0.5, as a linear
// stretch (v - 0.1) / 0.8 gives. Alpha 0.4 must pass through untouched.
TEST(FilmExpand, WorkedPoints) {
    Picture in(5, 1, Rgba{0.1f, 0.9f, 0.5f, 0.4f});
    in.set(1, 0, Rgba{0.0f, 1.0f, 1.3f, 1});
    in.set(2, 0, Rgba{0.29f, 0.31f, 0.3f, 1});
    FilmExpandKernel stretch(test::shared_env().queue, expand_state({10, 90, 1, 0}));
    Picture out = film::run(stretch, in);
    EXPECT_NEAR(out.at(0, 0)[0], 0.0f, 1e-6);
    EXPECT_NEAR(out.at(0, 0)[1], 1.0f, 1e-6);
    EXPECT_NEAR(out.at(0, 0)[2], 0.5f, 1e-6);
    EXPECT_EQ(out.at(0, 0)[3], 0.4f);
    // Cuts 0 and 1 stretch nothing, so only clamping shows: the channel at 1.3 comes out as
    // exactly 1, and 0.5 stays 0.5.
    FilmExpandKernel clamp(test::shared_env().queue, expand_state({0, 100, 1, 0}));
    out = film::run(clamp, in);
    EXPECT_EQ(out.at(1, 0)[2], 1.0f);
    EXPECT_NEAR(out.at(0, 0)[2], 0.5f, 1e-6);
    // Both cuts at 0.3 act as a step: 0.29 below the point becomes exactly 0 and 0.31 above it
    // exactly 1.
    FilmExpandKernel step(test::shared_env().queue, expand_state({30, 30, 1, 0}));
    out = film::run(step, in);
    EXPECT_EQ(out.at(2, 0)[0], 0.0f);
    EXPECT_EQ(out.at(2, 0)[1], 1.0f);
}

// --- colour head -------------------------------------------------------------------------------------

struct HeadCase {
    float yellow, magenta, cyan;             // -50..50 onto -1..1
    float preserve_exposure;                 // 0..100 onto 0..1
    bool toning;
    float shadows, midtones, highlights;     // -100..100 onto +-0.8, +-0.65, +-0.8
    float opacity;                           // 0..100 onto 0..1
    bool preserve_density;
};

// The head is always enabled. Toning follows the case's flag, and its tone sliders are stored even
// when it is off, so the kernel must ignore them then.
State head_state(const HeadCase& c) {
    State s;
    auto& head = s.print_options.color_head;
    head.enabled = true;
    head.yellow.value = c.yellow;
    head.magenta.value = c.magenta;
    head.cyan.value = c.cyan;
    head.preserve_exposure.value = c.preserve_exposure;
    head.blending.opacity.value = c.opacity;
    head.preserve_density = c.preserve_density;
    auto& toning = s.print_options.toning;
    toning.enabled = c.toning;
    toning.shadows.value = c.shadows;
    toning.midtones.value = c.midtones;
    toning.highlights.value = c.highlights;
    return s;
}

// Colour filters are divided by 50, so 50 gives 1. Tones are scaled by 0.008 or 0.0065 and
// multiplied by 0 while toning is off; shadows -50, for example, gives -0.4. preserve_density
// selects blending mode 2, otherwise mode 0.
film::ColorHeadArgs head_args(const HeadCase& c) {
    film::ColorHeadArgs a;
    a.yellow = c.yellow / 50;
    a.magenta = c.magenta / 50;
    a.cyan = c.cyan / 50;
    a.preserve_exposure = c.preserve_exposure / 100;
    const float on = c.toning ? 1.0f : 0.0f;
    a.shadows = c.shadows * 0.008f * on;
    a.midtones = c.midtones * 0.0065f * on;
    a.highlights = c.highlights * 0.008f * on;
    a.opacity = c.opacity / 100;
    a.blending = c.preserve_density ? 2 : 0;
    return a;
}

class ColorHeadCases : public ::testing::TestWithParam<HeadCase> {};

// Each pixel is compared with the CPU colour head on the same mapped arguments, within 2e-4.
TEST_P(ColorHeadCases, FiltersTonesAndKeepsAlpha) {
    const HeadCase c = GetParam();
    ColorHeadKernel kernel(test::shared_env().queue, head_state(c));
    const Picture in = film::colour_fixture(W, H, 41);
    const Picture out = film::run(kernel, in);
    const film::ColorHeadArgs args = head_args(c);
    film::expect_pixels(out, [&](int x, int y) { return film::color_head(in.at(x, y), args); }, 2e-4, "colour head");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ColorHeadCases,
    ::testing::Values(HeadCase{0, 0, 0, 100, false, 0, 0, 0, 100, false},
                      HeadCase{20, -10, 35, 100, false, 0, 0, 0, 100, false},
                      HeadCase{-25, 30, 0, 0, false, 0, 0, 0, 100, false},
                      HeadCase{0, 0, 0, 50, true, -50, 40, 70, 80, false},
                      HeadCase{15, 0, -40, 100, true, 30, -60, -20, 60, true},
                      // tones set with toning off: they count as 0
                      HeadCase{5, 5, 5, 100, false, 90, -90, 90, 100, false}),
    test::CaseIndexName());

// Within the CIELAB round trip: its two matrices are four-digit inverses of each other, which moves
// saturated primaries by up to 5e-4.
TEST(ColorHead, NeutralHeadReturnsTheInputWithinTheLabRoundTrip) {
    // Zero filters and no toning, with preserve exposure and opacity both at 100.
    ColorHeadKernel kernel(test::shared_env().queue, head_state({0, 0, 0, 100, false, 0, 0, 0, 100, false}));
    const Picture in = film::colour_fixture(W, H, 43);
    const Picture out = film::run(kernel, in);
    // Colours outside [0, 1] come back on the sRGB gamut's border instead.
    int inside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Alpha must match exactly. Only pixels whose three colour channels lie in [0, 1] must
            // come back within 1e-3; the others only have to land inside [0, 1].
            const Rgba i = in.at(x, y), o = out.at(x, y);
            ASSERT_EQ(o[3], i[3]);
            const bool in_range = *std::min_element(i.begin(), i.begin() + 3) >= 0.0f &&
                                  *std::max_element(i.begin(), i.begin() + 3) <= 1.0f;
            inside += in_range;
            for (int c = 0; c < 3; ++c) {
                ASSERT_TRUE(o[c] >= 0.0f && o[c] <= 1.0f) << x << ", " << y;
                if (in_range) ASSERT_NEAR(o[c], i[c], 1e-3) << x << ", " << y << " channel " << c;
            }
        }
    // More than ten in-range pixels are required, so the closeness check cannot pass on an almost
    // empty set.
    EXPECT_GT(inside, 10);
}

// The overscan mask limits the head to the picture area; a mask of one texel in either direction
// limits nothing, and without one the kernel makes and keeps a 1 x 1 texture.
TEST(ColorHead, OverscanMaskLimitsTheHead) {
    const HeadCase c{25, -20, 30, 60, true, -40, 30, 50, 100, false};
    const film::ColorHeadArgs args = head_args(c);
    const Picture in = film::colour_fixture(W, H, 47);
    // The mask is 5 x 3 against a 9 x 7 frame, so the reference reads it at frame coordinates
    // through test::sampled.
    const Picture mask = test::noise(5, 3, 48);

    ColorHeadKernel masked(test::shared_env().queue, head_state(c));
    masked.set_overscan_mask(test::upload(mask));
    const Picture out = film::run(masked, in);
    film::expect_pixels(out, [&](int x, int y) {
        const Rgba m = test::sampled(mask, W, H, x, y);
        return film::color_head(in.at(x, y), args, &m);
    }, 2e-4, "masked colour head");

    // Masks one texel wide or one texel high are all zero here, yet the output must equal the
    // unmasked head.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 4}, std::pair{6, 1}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        ColorHeadKernel kernel(test::shared_env().queue, head_state(c));
        kernel.set_overscan_mask(test::upload(Picture(w, h, Rgba{0, 0, 0, 0})));
        film::expect_pixels(film::run(kernel, in), [&](int x, int y) { return film::color_head(in.at(x, y), args); },
                            2e-4, "ignored mask");
    }

    // A kernel that never received a mask still holds one after a run, and it measures 1 x 1.
    ColorHeadKernel unmasked(test::shared_env().queue, head_state(c));
    film::run(unmasked, in);
    ASSERT_NE(unmasked.get_overscan_mask(), nullptr);
    EXPECT_EQ(unmasked.get_overscan_mask()->get_width(), 1u);
    EXPECT_EQ(unmasked.get_overscan_mask()->get_height(), 1u);
}

// --- saturation and output blend ------------------------------------------------------------------------

TEST(FilmSaturation, FromGreyToTheFramesColours) {
    const Picture in = film::colour_fixture(W, H, 51);
    // Slider values 0, 40 and 100 reach the reference as 0, 0.4 and 1 in its last argument; the
    // second argument stays 0 for every run.
    for (float slider : {0.0f, 40.0f, 100.0f}) {
        SCOPED_TRACE(slider);
        State s;
        s.print_options.saturation.value = slider;
        FilmSaturationKernel kernel(test::shared_env().queue, s);
        const Picture out = film::run(kernel, in);
        film::expect_pixels(out, [&](int x, int y) { return film::film_saturation(in.at(x, y), 0.0f, slider / 100); },
                            2e-5, "saturation");
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // Output alpha is 1 for every pixel, whatever the fixture's alpha.
                ASSERT_EQ(out.at(x, y)[3], 1.0f);
                // At slider 0 all three channels equal the weighted grey 0.299 R + 0.587 G + 0.114
                // B of the input, within 1e-6.
                if (slider == 0.0f) {
                    const Rgba c = in.at(x, y);
                    const float grey = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
                    for (int k = 0; k < 3; ++k) ASSERT_NEAR(out.at(x, y)[k], grey, 1e-6);
                }
            }
    }
}

TEST(OutputBlend, MixesWithTheUnprocessedFrameAndKeepsItsAlpha) {
    const Picture processed = film::colour_fixture(W, H, 61);
    // The source spans -0.1..1.2, so values beyond [0, 1] must survive the blend unchanged.
    const Picture source = test::noise(W, H, 62, -0.1f, 1.2f);
    for (float slider : {0.0f, 37.0f, 100.0f}) {
        SCOPED_TRACE(slider);
        State s;
        s.output.opacity.value = slider;
        OutputBlendKernel kernel(test::shared_env().queue, s, test::upload(source));
        const Picture out = film::run(kernel, processed);
        // At opacity 0 the output must equal the source bit for bit, so the formula check is
        // skipped.
        if (slider == 0.0f) {
            EXPECT_EQ(out.pixels, source.pixels);
            continue;
        }
        film::expect_pixels(out, [&](int x, int y) {
            return film::output_blend(processed.at(x, y), source.at(x, y), slider / 100);
        }, 1e-6, "output blend");
        // At opacity 100 the colours must equal the processed frame and alpha the source's.
        // Swapping the two alphas into the comparison lets one ASSERT_EQ check both.
        if (slider == 100.0f)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const Rgba o = out.at(x, y), p = processed.at(x, y);
                    ASSERT_EQ((Rgba{o[0], o[1], o[2], source.at(x, y)[3]}), (Rgba{p[0], p[1], p[2], o[3]}));
                }
    }
}

// The unprocessed frame is read at the output's size; it is replaced for the next run.
TEST(OutputBlend, UnprocessedFrameOfAnotherSizeAndItsReplacement) {
    const Picture processed = film::colour_fixture(W, H, 63);
    const Picture large = test::noise(17, 11, 64);
    const Picture other = test::noise(W, H, 65);
    State s;
    s.output.opacity.value = 25.0f;
    // The 17 x 11 source is larger than the 9 x 7 output and is read resampled at the output's
    // size, hence the looser 1e-5 tolerance.
    OutputBlendKernel kernel(test::shared_env().queue, s, test::upload(large));
    film::expect_pixels(film::run(kernel, processed), [&](int x, int y) {
        return film::output_blend(processed.at(x, y), test::sampled(large, W, H, x, y), 0.25f);
    }, 1e-5, "resampled source");
    // The replacement has the output's size, so it is read texel for texel on the next run, within
    // 1e-6.
    kernel.set_unprocessed_source(test::upload(other));
    film::expect_pixels(film::run(kernel, processed), [&](int x, int y) {
        return film::output_blend(processed.at(x, y), other.at(x, y), 0.25f);
    }, 1e-6, "replaced source");
    // A null unprocessed source makes the next run throw std::runtime_error.
    kernel.set_unprocessed_source(nullptr);
    EXPECT_THROW(film::run(kernel, processed), std::runtime_error);
}

} // namespace
} // namespace quenatix
