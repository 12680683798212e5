// The white-balance kernel against the formula computed here in double precision, and the worked
// balances of a cooled, warmed and tinted picture.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu_core/cl_env.h"
#include "processor/kernels/white_balance.h"
#include "support/image_reference.h"
#include "support/kernel_function_reference.h"
#include "support/param_names.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// Only the two white-balance sliders are set; every other field keeps its default-constructed
// value, so each run differs from the neutral state in these two values alone.
State wb_state(float temperature_slider, float tint_slider) {
    State state;
    state.input.wb.temperature.value = temperature_slider;
    state.input.wb.tint.value = tint_slider;
    return state;
}

// Noise beyond both ends of [0, 1] with a few fixed greys and primaries in the first row.
Picture fixture(int width, int height) {
    Picture p = test::noise(width, height, 5, -0.2f, 1.3f);
    const Rgba fixed[] = {{0.5f, 0.5f, 0.5f, 1}, {0.1f, 0.1f, 0.1f, 0.25f}, {1, 1, 1, 0}, {0, 0, 0, 1},
                          {1, 0, 0, 1},          {0, 1, 0, 1},              {0, 0, 1, 1}, {1.5f, 2, 1.2f, 1}};
    // The eight fixed colours overwrite x = 0..7 of row 0, so the width must be at least 8. They
    // include alpha values of 0.25 and 0, and one colour above 1 in every channel.
    for (int i = 0; i < 8; ++i) p.set(i, 0, fixed[i]);
    return p;
}

Picture run_wb(const State& state, const Picture& source, int width, int height) {
    // The zero-filled destination sets the output size. The source may have another size, which
    // the resampling test relies on.
    const auto destination = test::upload(Picture(width, height, Rgba{0, 0, 0, 0}));
    WBKernel kernel(test::shared_env().queue, state, test::upload(source), destination, true);
    kernel.process();
    return test::download(destination);
}

struct Setting {
    float temperature_slider, tint_slider;  // -100..100, mapped onto -0.8..0.8
};

class WhiteBalance : public ::testing::TestWithParam<Setting> {};

TEST_P(WhiteBalance, MatchesTheFormulaPerPixelAndKeepsAlpha) {
    const Setting s = GetParam();
    // The sliders map onto the formula's parameters by × 0.008, so 100 gives 0.8, −37.5 gives −0.3
    // and 62.5 gives 0.5.
    const double t = s.temperature_slider * 0.008, g = s.tint_slider * 0.008;
    const Picture source = fixture(97, 61);
    const Picture out = run_wb(wb_state(s.temperature_slider, s.tint_slider), source, 97, 61);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            const Rgba in = source.at(x, y);
            // The reference is computed in double precision. Each colour channel must match within
            // 3e-5.
            const auto expected = test::ref::white_balance({in[0], in[1], in[2]}, t, g);
            const Rgba got = out.at(x, y);
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[c], expected[c], 3e-5) << x << ", " << y << " channel " << c;
            // Alpha must come through bit for bit, not merely close.
            ASSERT_EQ(got[3], in[3]) << x << ", " << y;
        }
}

// The six settings are neutral, each end of each slider on its own, and one mixed pair.
INSTANTIATE_TEST_SUITE_P(Settings, WhiteBalance,
                         ::testing::Values(Setting{0, 0}, Setting{-100, 0}, Setting{100, 0}, Setting{0, -100},
                                           Setting{0, 100}, Setting{-37.5f, 62.5f}), ::quenatix::test::CaseIndexName());

TEST(WhiteBalanceKernel, NeutralSettingOnlyClamps) {
    const Picture source = fixture(97, 61);
    const Picture out = run_wb(State(), source, 97, 61);
    for (std::size_t i = 0; i < source.pixels.size(); ++i) {
        // Floats are RGBA interleaved, so index % 4 == 3 is alpha and stays as it is. Colour
        // channels are only clamped, so −0.2 becomes 0 and 1.3 becomes 1.
        const float expected = i % 4 == 3 ? source.pixels[i] : std::clamp(source.pixels[i], 0.0f, 1.0f);
        ASSERT_NEAR(out.pixels[i], expected, 5e-5) << "float " << i;
    }
}

// The worked values: grey 0.5 cooled and warmed, and the LMS balance read back from a dark grey
// (lms_out / lms_in per cone, below any clamping).
TEST(WhiteBalanceKernel, ReproducesTheWorkedBalances) {
    struct Worked {
        Setting setting;
        std::array<double, 3> balance;
    };
    const Worked cases[] = {{{-100, 0}, {0.88067, 1.04463, 1.91689}},
                            {{100, 0}, {1.07953, 1.00284, 0.7027}},
                            {{0, -100}, {0.95049, 1.09611, 0.79249}},
                            {{0, 100}, {1.04253, 0.93574, 1.25799}},
                            {{0, 0}, {1.0, 1.0, 1.0}}};
    // Row i of m weights R, G and B into cone i, the same weighting that produced the expected
    // balances.
    const double m[3][3] = {{3.90405e-1, 5.49941e-1, 8.92632e-3}, {7.08416e-2, 9.63172e-1, 1.35775e-3},
                            {2.31082e-2, 1.28021e-1, 9.36245e-1}};
    // The 0.1 dark grey stays below 1 under every setting, so its ratio gives the pure per-cone
    // gain. The 0.5 centre is used for the grey checks.
    Picture source(3, 3, Rgba{0.1f, 0.1f, 0.1f, 1});
    source.set(1, 1, Rgba{0.5f, 0.5f, 0.5f, 1});
    for (const auto& c : cases) {
        const Picture out = run_wb(wb_state(c.setting.temperature_slider, c.setting.tint_slider), source, 3, 3);
        const Rgba dark = out.at(0, 0);
        for (int i = 0; i < 3; ++i) {
            // For uniform grey 0.1, cone 0 gets 0.1 × (0.390405 + 0.549941 + 0.00892632) ≈
            // 0.094927.
            const double lms_in = 0.1 * (m[i][0] + m[i][1] + m[i][2]);
            const double lms_out = m[i][0] * dark[0] + m[i][1] * dark[1] + m[i][2] * dark[2];
            // The ratio is the gain the kernel applied to that cone. At temperature −100, cone 2
            // gets 1.91689, which nearly doubles it.
            EXPECT_NEAR(lms_out / lms_in, c.balance[i], 5e-5) << "setting " << c.setting.temperature_slider << "/"
                                                             << c.setting.tint_slider << " cone " << i;
        }
        const Rgba grey = out.at(1, 1);
        // Only the two temperature ends at tint 0 have worked grey values. The tint rows check the
        // dark ratios alone.
        if (c.setting.temperature_slider == -100) {
            EXPECT_NEAR(grey[0], 0.2881, 5e-5);
            EXPECT_NEAR(grey[1], 0.5388, 5e-5);
            // Exact equality holds because the blue result passes 1 and is clamped.
            EXPECT_EQ(grey[2], 1.0f);  // a mid grey reaches full blue
        }
        if (c.setting.temperature_slider == 100) {
            EXPECT_NEAR(grey[0], 0.6095, 5e-5);
            EXPECT_NEAR(grey[1], 0.4937, 5e-5);
            EXPECT_NEAR(grey[2], 0.3255, 5e-5);
        }
    }
}

TEST(WhiteBalanceKernel, SetOptionsReplacesTheStateForTheNextRun) {
    const Picture source = fixture(17, 11);
    const auto input = test::upload(source);
    const auto destination = test::upload(Picture(17, 11, Rgba{0, 0, 0, 0}));
    WBKernel kernel(test::shared_env().queue, State(), input, destination, true);
    // The kernel is built with a neutral state, so a match with the −0.8 formula shows that
    // process() reads the replaced state.
    kernel.set_options(wb_state(-100, 0));
    EXPECT_EQ(kernel.get_options().input.wb.temperature.value, -100.0f);
    kernel.process();
    const Picture out = test::download(destination);
    const Rgba in = source.at(3, 4);
    const auto expected = test::ref::white_balance({in[0], in[1], in[2]}, -0.8, 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.at(3, 4)[c], expected[c], 3e-5);
}

// The input is read with the library's sampling: a source of another size is resampled bilinearly.
TEST(WhiteBalanceKernel, ResamplesASourceOfAnotherSize) {
    const Picture source = fixture(97, 61);
    // The output is 45 × 29 from a 97 × 61 source. The parameters are 40 × 0.008 = 0.32 and −20 ×
    // 0.008 = −0.16.
    const Picture out = run_wb(wb_state(40, -20), source, 45, 29);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 45; ++x) {
            const Rgba in = test::sampled(source, 45, 29, x, y);
            const auto expected = test::ref::white_balance({in[0], in[1], in[2]}, 0.32, -0.16);
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.at(x, y)[c], expected[c], 5e-5) << x << ", " << y;
            // Alpha is compared with a tolerance here because sampling interpolates it.
            ASSERT_NEAR(out.at(x, y)[3], in[3], 1e-5);
        }
}

} // namespace
} // namespace quenatix
