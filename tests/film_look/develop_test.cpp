// Source boost and film compression against their formulas over the colour fixture: a table of
// settings each, the documented edge cases and the inputs that made NaN before (pictures beyond [0, 1]).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processor/kernels/film_compression.h"
#include "processor/kernels/source_boost.h"
#include "support.h"
#include "support/param_names.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;
namespace film = test::film;

constexpr int W = 9, H = 7;

// --- source boost ---------------------------------------------------------------------------------

struct BoostCase {
    bool developer;
    float contrast, midtone, color_contrast, color_boost;  // sliders
    float compensation;                                     // stops
};

State boost_state(const BoostCase& c) {
    State s;
    s.input.developer.enabled = c.developer;
    s.input.developer.contrast.value = c.contrast;
    s.input.developer.midtone_point.value = c.midtone;
    s.input.developer.color_contrast.value = c.color_contrast;
    s.input.developer.color_boost.value = c.color_boost;
    s.input.camera.exposure.compensation = c.compensation;
    return s;
}

// Sliders -100..100, -50..50 and 0..100 map onto -1..1, -0.5..0.5 and 0..1: each is value / 100.
film::SourceBoostArgs boost_args(const BoostCase& c) {
    return {c.compensation, c.contrast / 100, c.midtone / 100, c.color_contrast / 100, c.color_boost / 100, c.developer};
}

class SourceBoostCases : public ::testing::TestWithParam<BoostCase> {};

TEST_P(SourceBoostCases, MatchesTheFormulaAndKeepsAlpha) {
    const BoostCase c = GetParam();
    const Picture in = film::colour_fixture(W, H);
    SourceBoost kernel(test::shared_env().queue, boost_state(c));
    const Picture out = film::run(kernel, in);
    const auto args = boost_args(c);
    film::expect_pixels(out, [&](int x, int y) { return film::source_boost(in.at(x, y), args); }, 2e-4, "source boost");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, SourceBoostCases,
    ::testing::Values(BoostCase{false, 0, 0, 100, 0, 0},      // only clamps
                      BoostCase{false, 0, 0, 100, 0, 1},      // doubles, then clamps
                      BoostCase{false, 70, 20, 30, 50, -1.5f}, // developer settings ignored while it is off
                      BoostCase{true, 0, 0, 100, 0, 0},       // neutral developer: clamps
                      BoostCase{true, 40, 10, 60, 30, 0},
                      BoostCase{true, 100, -50, 0, 100, 0.25f},
                      BoostCase{true, -60, -20, 100, -50, 0.5f},
                      BoostCase{true, -100, 50, 40, -100, 0}),
    test::CaseIndexName());

// Negative contrast inverts the S-curve, whose logarithm exists only near the midtone: a picture far
// beyond [0, 1] takes the curve's ends (0 below, 1 above) instead of NaN.
TEST(SourceBoost, InverseCurveBeyondItsDomainGivesItsEnds) {
    Picture in(5, 3, Rgba{0.5f, 0.5f, 0.5f, 1});
    const Rgba extremes[] = {{8, 8, 8, 1}, {-6, -6, -6, 1}, {30, -30, 0.5f, 1}, {1e6f, 0.2f, -1e6f, 1}};
    for (int i = 0; i < 4; ++i) in.set(i, 0, extremes[i]);
    for (float contrast : {-100.0f, -30.0f, -2.0f}) {
        SCOPED_TRACE(contrast);
        SourceBoost kernel(test::shared_env().queue, boost_state({true, contrast, 0, 100, -100, 0}));
        const Picture out = film::run(kernel, in);
        for (float v : out.pixels) ASSERT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f) << v;
        // Above the domain the luma curve reads 1, below it 0; the colour boost then leaves greys grey.
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(out.at(0, 0)[c], 1.0f, 1e-4);
            EXPECT_NEAR(out.at(1, 0)[c], 0.0f, 1e-4);
        }
    }
}

TEST(SourceBoost, SetOptionsTakesEffectOnTheNextRun) {
    const Picture in = film::colour_fixture(W, H);
    SourceBoost kernel(test::shared_env().queue, State());
    const BoostCase c{true, 50, 0, 80, 20, 0.5f};
    kernel.set_options(boost_state(c));
    const Picture out = film::run(kernel, in);
    film::expect_pixels(out, [&](int x, int y) { return film::source_boost(in.at(x, y), boost_args(c)); }, 2e-4,
                        "source boost");
}

// --- film compression -------------------------------------------------------------------------------

struct CompressionCase {
    float impact, range, white_point, color_density;  // sliders
};

State compression_state(const CompressionCase& c) {
    State s;
    s.film_compression.enabled = true;
    s.film_compression.impact.value = c.impact;
    s.film_compression.range.value = c.range;
    s.film_compression.white_point.value = c.white_point;
    s.film_compression.color_density.value = c.color_density;
    return s;
}

// impact and colour density 0..100 onto 0..1, range 0..100 onto 0..0.9, white point / 100.
film::CompressionArgs compression_args(const CompressionCase& c) {
    return {c.impact / 100, c.range * 0.009f, c.white_point / 100, c.color_density / 100};
}

class FilmCompressionCases : public ::testing::TestWithParam<CompressionCase> {};

TEST_P(FilmCompressionCases, MatchesTheFormulaWithOpaqueOutput) {
    const CompressionCase c = GetParam();
    const Picture in = film::colour_fixture(W, H, 11);
    FilmCompression kernel(test::shared_env().queue, compression_state(c));
    const Picture out = film::run(kernel, in);
    const auto args = compression_args(c);
    film::expect_pixels(out, [&](int x, int y) { return film::film_compression(in.at(x, y), args); }, 2e-4,
                        "film compression");
    for (float v : out.pixels) ASSERT_TRUE(std::isfinite(v));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(out.at(x, y)[3], 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Settings, FilmCompressionCases,
                         ::testing::Values(CompressionCase{60, 30, 100, 50},  // defaults
                                           CompressionCase{100, 0, 80, 0}, CompressionCase{20, 100, 120, 100},
                                           CompressionCase{0, 50, 100, 50},
                                           // a white point of 0 counts as 0.000001
                                           CompressionCase{60, 30, 0, 50}),
                         test::CaseIndexName());

TEST(FilmCompression, WhitePointZeroSendsEveryLitHighlightChannelToOne) {
    // Bright enough for the highlight band, so the compressed copy reaches the picture.
    Picture in(3, 3, Rgba{0.95f, 0.9f, 0.97f, 0.3f});
    FilmCompression kernel(test::shared_env().queue, compression_state({100, 30, 0, 100}));
    const Picture out = film::run(kernel, in);
    const auto args = compression_args({100, 30, 0, 100});
    const Rgba expected = film::film_compression(in.at(1, 1), args);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.at(1, 1)[c], expected[c], 2e-4);
    EXPECT_EQ(out.at(1, 1)[3], 1.0f);
    // The compressed copy is all 1 there: with colour density 1 the normal blend mixes it in by the
    // luma, so every channel moves up towards 1.
    for (int c = 0; c < 3; ++c) EXPECT_GT(out.at(1, 1)[c], in.at(1, 1)[c]);
}

TEST(FilmCompression, SetOptionsCopiesTheRecord) {
    FilmCompression kernel(test::shared_env().queue, State());
    kernel.set_options(compression_state({10, 20, 90, 40}));
    EXPECT_EQ(kernel.get_options().impact.value, 10.0f);
    EXPECT_EQ(kernel.get_options().white_point.value, 90.0f);
    const Picture in = film::colour_fixture(W, H, 5);
    const Picture out = film::run(kernel, in);
    const auto args = compression_args({10, 20, 90, 40});
    film::expect_pixels(out, [&](int x, int y) { return film::film_compression(in.at(x, y), args); }, 2e-4,
                        "film compression");
}

} // namespace
} // namespace quenatix
