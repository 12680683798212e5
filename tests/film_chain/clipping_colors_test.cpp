// The clipping-colours monitor against a CPU computation of its rule.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "gpu_core/cl_env.h"
#include "processor/kernels/clipping_colors.h"

namespace quenatix {
namespace {

using test::ClEnv;

// Rec. 601 weights summed in this order. The GPU may sum them in another order, hence the skips
// near thresholds below.
float luminance(const float* p) { return p[0] * 0.299f + p[1] * 0.587f + p[2] * 0.114f; }

// The rule per pixel; `p` is the (already resampled) input.
void clip_reference(const float* p, float low, float high, float* out) {
    const float l = luminance(p);
    // Shadows are tested first and both tests are inclusive. A pixel exactly at a threshold is
    // marked, and when low is above high, a pixel meeting both turns blue.
    if (l <= low) {
        out[0] = 0, out[1] = 0, out[2] = 1;
    } else if (l >= high) {
        out[0] = 1, out[1] = 0, out[2] = 0;
    } else {
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
    }
    // Alpha passes through in every branch.
    out[3] = p[3];
}

// Values spread beyond [0, 1] so that both marks and the untouched middle show.
std::vector<float> spread_pixels(int width, int height, unsigned seed) {
    // A fixed seed makes the fixture the same on every run. Values from -0.05 to 1.05 put some
    // luminances outside [0, 1].
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.05f, 1.05f);
    std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
    for (float& p : pixels) p = value(random);
    return pixels;
}

// Builds the source and destination pictures, sets the thresholds, runs process() once and reads
// the destination back. When the sizes differ, the kernel resamples.
std::vector<float> run(const ClEnv& env, const std::vector<float>& pixels, int sw, int sh, int dw, int dh, float low,
                       float high) {
    const auto source = test::make_picture(env, sw, sh, pixels);
    const auto destination = test::make_picture(env, dw, dh, {});
    ClippingColorsKernel kernel(env.queue, source, destination, true);
    kernel.set_thresholds(low, high);
    kernel.process();
    return test::read_picture(destination);
}

TEST(ClippingColors, MarksShadowsBlueAndHighlightsRedByRec601Luminance) {
    const ClEnv env = test::make_cl_env();
    const int w = 97, h = 61;
    const float low = 5.0f / 255.0f, high = 250.0f / 255.0f;
    const auto pixels = spread_pixels(w, h, 11);
    const auto out = run(env, pixels, w, h, w, h, low, high);
    int blue = 0, red = 0, kept = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const float l = luminance(&pixels[i]);
        // The GPU may sum the products in another order: skip pixels within rounding of a threshold.
        if (std::fabs(l - low) < 1e-5f || std::fabs(l - high) < 1e-5f) continue;
        float expected[4];
        clip_reference(&pixels[i], low, high, expected);
        // Away from the thresholds the result must match exactly.
        for (int c = 0; c < 4; ++c) ASSERT_EQ(out[i + c], expected[c]) << "pixel " << i / 4 << " channel " << c;
        if (l <= low)
            ++blue;
        else if (l >= high)
            ++red;
        else
            ++kept;
    }
    // The fixture reaches all three branches.
    EXPECT_GT(blue, 0);
    EXPECT_GT(red, 0);
    EXPECT_GT(kept, 0);
}

TEST(ClippingColors, ThresholdsAreInclusiveAndShadowsWin) {
    const ClEnv env = test::make_cl_env();
    // Pure green has luminance 0.587 exactly, whatever the order of the products.
    const float g = 0.587f;
    struct Case {
        const char* name;
        float low, high;
        float expected[4];
    };
    // Pure green's luminance 0.587 sits exactly on a threshold in the first two cases. In the
    // last, 0.587 is both at most 0.7 and at least 0.2, and blue wins.
    const Case cases[] = {
        {"at low", g, 0.9f, {0, 0, 1, 0.25f}},
        {"at high", 0.1f, g, {1, 0, 0, 0.25f}},
        {"between", 0.5f, 0.6f, {0, 1, 0, 0.25f}},
        {"low above high", 0.7f, 0.2f, {0, 0, 1, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> pixel{0.0f, 1.0f, 0.0f, 0.25f};
        const auto out = run(env, pixel, 1, 1, 1, 1, c.low, c.high);
        for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(out[ch], c.expected[ch]) << ch;
    }
}

TEST(ClippingColors, ResamplesAnInputOfAnotherSize) {
    const ClEnv env = test::make_cl_env();
    const int sw = 97, sh = 61, dw = 45, dh = 29;
    const float low = 0.2f, high = 0.8f;
    const auto pixels = spread_pixels(sw, sh, 23);
    const auto out = run(env, pixels, sw, sh, dw, dh, low, high);
    int checked = 0;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // Corners map to corners: x = 0 reads source column 0, x = 22 reads 48, and x = 44
            // reads 96.
            const float sx = static_cast<float>(x) / (dw - 1) * (sw - 1);
            const float sy = static_cast<float>(y) / (dh - 1) * (sh - 1);
            float sample[4];
            for (int c = 0; c < 4; ++c) sample[c] = test::bilinear_reference(pixels, sw, sh, sx, sy, c);
            const float l = luminance(sample);
            // A wider margin than above, since interpolation adds its own rounding to the
            // luminance.
            if (std::fabs(l - low) < 1e-3f || std::fabs(l - high) < 1e-3f) continue;
            float expected[4];
            clip_reference(sample, low, high, expected);
            const std::size_t i = (static_cast<std::size_t>(y) * dw + x) * 4;
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(out[i + c], expected[c], 1e-4f) << x << "," << y << " ch " << c;
            ++checked;
        }
    // At least 1174 of the 1305 pixels must fall clear of both thresholds.
    EXPECT_GT(checked, dw * dh * 9 / 10);
}

TEST(ClippingColors, ThresholdsStartAtTheFullRange) {
    const ClEnv env = test::make_cl_env();
    // Until set, the thresholds span 0 to 1.
    const ClippingColorsKernel kernel(env.queue);
    EXPECT_EQ(kernel.get_low(), 0.0f);
    EXPECT_EQ(kernel.get_high(), 1.0f);
}

} // namespace
} // namespace quenatix
