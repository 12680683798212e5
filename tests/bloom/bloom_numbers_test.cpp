// The numbers of the bloom passes and of the vignette's arguments: threshold, radii, gain, work size,
// and the vignette's start, end, ratio, exposure, opacity and region of interest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processor/kernels/bloom.h"
#include "processor/kernels/vignette.h"

namespace quenatix {
namespace {

// Checks against fixed numbers how the bloom record becomes the emitter's options, the diffusion
// radius, the brightness gain and the edge detector's options. It also checks how the work size
// follows the basic size and a viewport record, and how the vignette record becomes its kernel
// arguments. Most tests build a default record, change one setting through a small function in a
// case table, and compare every derived field, so a changed mapping fails as one named case. Here
// the cases fit 1 - 0.5 * (value - min) / (max - min): 80 of 0..100 gives 1 - 0.4 = 0.6.
TEST(BloomNumbers, RangeInvertedHalfMapsTheSliderOntoOneToAHalf) {
    struct Case {
        float value, min, max, expected;
    };
    // -1 of -1..3 sits at the minimum, so it gives 1.0 whatever the range's width.
    const Case cases[] = {
        {80, 0, 100, 0.6f}, {0, 0, 100, 1.0f}, {100, 0, 100, 0.5f}, {50, 0, 100, 0.75f},
        {-1, -1, 3, 1.0f},  // another range
        {5, 5, 5, 1.0f},    // an empty range counts as its minimum instead of dividing by 0
    };
    for (const Case& c : cases) {
        states::RangedValue v;
        v.value = c.value;
        v.min = c.min;
        v.max = c.max;
        // The streamed value and range name the failing case.
        EXPECT_FLOAT_EQ(range_inverted_half(v), c.expected) << c.value << " of " << c.min << ".." << c.max;
    }
}

// In the default record the radius 8.4 is 70% of the 12 that diffusion 100 gives, the diffusion
// radius is three times it (25.2), and inverse_radius is 32 times it (268.8).
TEST(BloomNumbers, DefaultRecord) {
    const states::Bloom o;
    const FilmBloomEmitterKernel::Options e = bloom::emitter_options(o);
    EXPECT_FLOAT_EQ(e.threshold, 0.6f);
    EXPECT_FLOAT_EQ(e.radius, 8.4f);
    EXPECT_FLOAT_EQ(e.brightness, 0.55f);
    EXPECT_FLOAT_EQ(e.inverse_radius, 268.8f);
    EXPECT_FLOAT_EQ(e.falloff, 0.3f);
    EXPECT_FLOAT_EQ(bloom::diffusion_radius(o), 25.2f);
    // The gain fits 2 to the power 2.5 times brightness: 0.55 gives 2^1.375 ≈ 2.5937, and the
    // second check pins that value directly.
    EXPECT_NEAR(bloom::brightness_gain(e.brightness), std::pow(2.0f, 1.375f), 1e-6f);
    EXPECT_NEAR(bloom::brightness_gain(e.brightness), 2.5937f, 1e-4f);
    // The edge detector's four numbers are checked only for the default record.
    const EdgesDetector::Options edges = bloom::edge_options(o);
    EXPECT_FLOAT_EQ(edges.pre_blur, 0.5f);
    EXPECT_FLOAT_EQ(edges.post_blur, 5.0f);
    EXPECT_FLOAT_EQ(edges.radius, 4.0f);
    EXPECT_FLOAT_EQ(edges.strength, 2.0f);
}

TEST(BloomNumbers, SliderExtremes) {
    struct Case {
        const char* what;
        void (*apply)(states::Bloom&);
        float threshold, radius, brightness, inverse_radius, falloff, diffusion, gain;
    };
    // Each case moves one slider to an end. Diffusion scales radius, inverse_radius and diffusion
    // radius together (0 gives 0, 0, 0 and 100 gives 12, 384, 36). Thresholds 0 and 100 give 1 and
    // 0.5, the ends of range_inverted_half. Brightness 100 doubles to 1.1 with a gain of 2^2.75 ≈
    // 6.727, and 0 gives a gain of 1. Falloff maps 0..100 onto 0..1. An inverse mask edge radius
    // of 0 zeroes inverse_radius alone.
    const Case cases[] = {
        {"diffusion 0", [](states::Bloom& o) { o.bloom.diffusion_amount.value = 0; }, 0.6f, 0, 0.55f, 0, 0.3f, 0,
         2.5936791f},
        {"diffusion 100", [](states::Bloom& o) { o.bloom.diffusion_amount.value = 100; }, 0.6f, 12, 0.55f, 384, 0.3f,
         36, 2.5936791f},
        {"thresholds 0", [](states::Bloom& o) { o.bloom.thresholds.value = 0; }, 1.0f, 8.4f, 0.55f, 268.8f, 0.3f,
         25.2f, 2.5936791f},
        {"thresholds 100", [](states::Bloom& o) { o.bloom.thresholds.value = 100; }, 0.5f, 8.4f, 0.55f, 268.8f,
         0.3f, 25.2f, 2.5936791f},
        {"brightness 0", [](states::Bloom& o) { o.bloom.brightness_amplify.value = 0; }, 0.6f, 8.4f, 0, 268.8f,
         0.3f, 25.2f, 1.0f},
        {"brightness 100", [](states::Bloom& o) { o.bloom.brightness_amplify.value = 100; }, 0.6f, 8.4f, 1.1f,
         268.8f, 0.3f, 25.2f, 6.7271713f},
        {"falloff 0", [](states::Bloom& o) { o.falloff.value = 0; }, 0.6f, 8.4f, 0.55f, 268.8f, 0, 25.2f, 2.5936791f},
        {"falloff 100", [](states::Bloom& o) { o.falloff.value = 100; }, 0.6f, 8.4f, 0.55f, 268.8f, 1, 25.2f,
         2.5936791f},
        {"inverse mask radius 0", [](states::Bloom& o) { o.bloom.inverse_mask.edge_radius = 0; }, 0.6f, 8.4f, 0.55f,
         0, 0.3f, 25.2f, 2.5936791f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states::Bloom o;
        c.apply(o);
        const FilmBloomEmitterKernel::Options e = bloom::emitter_options(o);
        EXPECT_NEAR(e.threshold, c.threshold, 1e-6f);
        EXPECT_NEAR(e.radius, c.radius, 1e-5f);
        EXPECT_NEAR(e.brightness, c.brightness, 1e-6f);
        // inverse_radius is in the hundreds, so its tolerance is wider than the others'.
        EXPECT_NEAR(e.inverse_radius, c.inverse_radius, 1e-4f);
        EXPECT_NEAR(e.falloff, c.falloff, 1e-6f);
        EXPECT_NEAR(bloom::diffusion_radius(o), c.diffusion, 1e-5f);
        EXPECT_NEAR(bloom::brightness_gain(e.brightness), c.gain, 1e-5f);
    }
}

TEST(BloomNumbers, WorkSizeScalesDownToBasicSizeAndNeverUp) {
    struct Case {
        std::uint64_t width, height;
        float basic_size;
        std::uint64_t expected_width, expected_height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Without a viewport the cases fit a scale of basic_size / height, capped at 1, with each side
    // truncated. 47 x 33 at 22 scales by 2/3 to 31.33 x 22, giving 31 x 22. 100000 x 3 at 1 scales
    // by 1/3 to 33333 x 1.
    const Case cases[] = {
        {1920, 1080, 1080.0f, 1920, 1080},
        {3840, 2160, 1080.0f, 1920, 1080},  // the default numbers then act on 1080-line textures
        {1280, 720, 1080.0f, 1280, 720},    // the scale is capped at 1
        {47, 33, 22.0f, 31, 22},            // the reduced path of the kernel tests
        {97, 61, nan, 97, 61},
        {3, 97, 20.0f, 1, 20},              // a side that truncates to nothing keeps one pixel
        {100000, 3, 1.0f, 33333, 1},
        {97, 61, 0.0f, 1, 1},
    };
    for (const Case& c : cases) {
        // A null viewport leaves only the width, height and basic size in play.
        const WorkSize size = bloom::work_size(c.width, c.height, c.basic_size, nullptr);
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height << " basic " << c.basic_size;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height << " basic " << c.basic_size;
    }
}

TEST(BloomNumbers, WorkSizeWithAViewportRecord) {
    struct Case {
        const char* what;
        Viewport viewport;
        std::uint64_t width, height;
    };
    // 3840 x 2160 at basic size 1080: s = 0.5, times (size / frame size along the axis) * extent.
    Viewport half_extent;
    // size equals second_size here, so the factor is 0.5 * (3840 / 3840) * 0.5 = 0.25, giving 960
    // x 540.
    half_extent.extent = {0.5f, 0.5f};
    half_extent.size = {3840, 2160};
    half_extent.second_size = {3840, 2160};
    Viewport portrait;  // the frame taller than wide: the axis is x
    // second_size is the taller frame, so x is used: 0.5 * (1000 / 2000) * 0.25 = 0.0625, giving
    // 240 x 135.
    portrait.extent = {0.25f, 1.0f};
    portrait.size = {1000, 4000};
    portrait.second_size = {2000, 4000};
    Viewport enlarging;  // a factor above 1 is capped with the rest
    // Along y 8640 / 2160 = 4, so 0.5 * 4 * 1 = 2, which is capped to 1: the full 3840 x 2160.
    enlarging.extent = {1.0f, 1.0f};
    enlarging.size = {3840, 8640};
    enlarging.second_size = {3840, 2160};
    Viewport empty;  // sizes of 0: 0 / 0 is not a number, which counts as the whole frame
    const Case cases[] = {
        {"half extent", half_extent, 960, 540},
        {"portrait frame", portrait, 240, 135},
        {"factor above 1", enlarging, 3840, 2160},
        {"empty sizes", empty, 3840, 2160},
    };
    for (const Case& c : cases) {
        // Every case starts from 3840 x 2160 at 1080, which alone gives 1920 x 1080. The empty
        // record gives the full frame instead, as a NaN basic size does above.
        const WorkSize size = bloom::work_size(3840, 2160, 1080.0f, &c.viewport);
        EXPECT_EQ(size.width, c.width) << c.what;
        EXPECT_EQ(size.height, c.height) << c.what;
    }
}

TEST(VignetteNumbers, DefaultRecord) {
    // Defaults: edges at -0.5 and 1.5 (centred on 0.5, half-width 1), the centre in the middle,
    // exposure -0.25, ratio 0 and opacity 1. gate_right is the passed width 1920, every other gate
    // field is 0, and without a viewport the region is all of 0..1.
    const vignette::Arguments a = vignette::arguments(states::Vignette(), nullptr, 1920);
    EXPECT_FLOAT_EQ(a.center[0], 0.5f);
    EXPECT_FLOAT_EQ(a.center[1], 0.5f);
    EXPECT_FLOAT_EQ(a.start, -0.5f);
    EXPECT_FLOAT_EQ(a.end, 1.5f);
    EXPECT_FLOAT_EQ(a.exposure, -0.25f);
    EXPECT_FLOAT_EQ(a.ratio, 0.0f);
    EXPECT_FLOAT_EQ(a.opacity, 1.0f);
    EXPECT_EQ(a.gate_height, 0);
    EXPECT_EQ(a.gate_offset_y, 0);
    EXPECT_EQ(a.gate_border_y, 0);
    EXPECT_EQ(a.gate_left, 0);
    EXPECT_EQ(a.gate_right, 1920);
    EXPECT_FLOAT_EQ(a.roi_min[0], 0.0f);
    EXPECT_FLOAT_EQ(a.roi_min[1], 0.0f);
    EXPECT_FLOAT_EQ(a.roi_max[0], 1.0f);
    EXPECT_FLOAT_EQ(a.roi_max[1], 1.0f);
}

TEST(VignetteNumbers, SettingsAndHardEdges) {
    struct Case {
        const char* what;
        void (*apply)(states::Vignette&);
        float start, end, exposure, opacity, ratio, cx, cy;
    };
    // The edges fit middle / 100 minus and plus half_width / 100: radius 20 with softness 30 gives
    // 0.2 - 0.3 = -0.1 and 0.5. Mask view, positioning and softness 0 share one narrow band around
    // 0.5, but only the first two force exposure -3 and opacity 1, which overrides positioning's
    // opacity 20. Ratio is divided by 100, exposure passes unmapped, and the corner coordinate
    // (-1, 1) becomes the centre (0, 1).
    const Case cases[] = {
        {"mask view", [](states::Vignette& o) { o.mask_view.mode = true; }, 0.5f - 0.0001f, 0.5f + 0.001f, -3, 1, 0,
         0.5f, 0.5f},
        {"positioning", [](states::Vignette& o) {
             o.position.in_progress = true;
             o.opacity.value = 20;
         }, 0.5f - 0.0001f, 0.5f + 0.001f, -3, 1, 0, 0.5f, 0.5f},
        {"softness 0", [](states::Vignette& o) { o.gradient.half_width.value = 0; }, 0.5f - 0.0001f, 0.5f + 0.001f,
         -0.25f, 1, 0, 0.5f, 0.5f},
        {"radius 20, softness 30", [](states::Vignette& o) {
             o.gradient.middle.value = 20;
             o.gradient.half_width.value = 30;
         }, -0.1f, 0.5f, -0.25f, 1, 0, 0.5f, 0.5f},
        {"ratio -100", [](states::Vignette& o) { o.ratio.value = -100; }, -0.5f, 1.5f, -0.25f, 1, -1, 0.5f, 0.5f},
        {"ratio 100", [](states::Vignette& o) { o.ratio.value = 100; }, -0.5f, 1.5f, -0.25f, 1, 1, 0.5f, 0.5f},
        {"exposure +2 unmapped, opacity 0", [](states::Vignette& o) {
             o.exposure.value = 2;
             o.opacity.value = 0;
         }, -0.5f, 1.5f, 2, 0, 0, 0.5f, 0.5f},
        {"centre in a corner", [](states::Vignette& o) { o.position.coord = {-1.0f, 1.0f}; }, -0.5f, 1.5f, -0.25f, 1,
         0, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        states::Vignette o;
        c.apply(o);
        // The width 64 matters only for the gate fields, which these cases do not read.
        const vignette::Arguments a = vignette::arguments(o, nullptr, 64);
        EXPECT_NEAR(a.start, c.start, 1e-6f);
        EXPECT_NEAR(a.end, c.end, 1e-6f);
        EXPECT_FLOAT_EQ(a.exposure, c.exposure);
        EXPECT_FLOAT_EQ(a.opacity, c.opacity);
        EXPECT_FLOAT_EQ(a.ratio, c.ratio);
        EXPECT_FLOAT_EQ(a.center[0], c.cx);
        EXPECT_FLOAT_EQ(a.center[1], c.cy);
    }
}

// roi_max is origin plus extent: 0.1 + 0.5 = 0.6 and 0.2 + 0.25 = 0.45.
TEST(VignetteNumbers, RegionOfInterestFromTheViewport) {
    Viewport viewport;
    viewport.origin = {0.1f, 0.2f};
    viewport.extent = {0.5f, 0.25f};
    viewport.size = {123, 456};  // the sizes play no part
    const vignette::Arguments a = vignette::arguments(states::Vignette(), &viewport, 64);
    EXPECT_FLOAT_EQ(a.roi_min[0], 0.1f);
    EXPECT_FLOAT_EQ(a.roi_min[1], 0.2f);
    EXPECT_FLOAT_EQ(a.roi_max[0], 0.6f);
    EXPECT_FLOAT_EQ(a.roi_max[1], 0.45f);
}

} // namespace
} // namespace quenatix
