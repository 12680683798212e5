// The numbers of the halation passes: work size, radii, dilation, curve slopes and layer constants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "processor/kernels/halation.h"

namespace quenatix {
namespace {

// Every test copies this default-constructed record and changes only the sliders it names, so the
// expected numbers below are those of the default slider values.
states::Halation defaults() { return states::Halation(); }

// The cases show that the height is scaled to basic_size and the width follows in proportion,
// truncated. For example, 97x61 at basic 40 gives 97 * 40 / 61 = 63.6, so 63, and 61x97 gives 61 *
// 40 / 97 = 25.2, so 25. Frames no taller than basic_size keep their size. A NaN basic_size keeps
// the size. A side that truncates to zero, as with basic 0 or -5, is held at 1.
TEST(HalationNumbers, WorkSizeScalesDownToBasicSizeAndNeverUp) {
    struct Case {
        std::uint64_t width, height;
        float basic_size;
        std::uint64_t expected_width, expected_height;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1920, 1080, 1080.0f, 1920, 1080},
        {3840, 2160, 1080.0f, 1920, 1080},
        {1280, 720, 1080.0f, 1280, 720},     // smaller than basic_size: own size
        {97, 61, 40.0f, 63, 40},             // the reduced path of the kernel tests
        {61, 97, 40.0f, 25, 40},             // swapped sides
        {4096, 2304, 1080.0f, 1920, 1080},
        {97, 61, nan, 97, 61},               // a quotient that is not a number keeps the size
        // Frames so thin that a side truncates to nothing keep one pixel there.
        {3, 5000, 1080.0f, 1, 1080},
        {100000, 3, 1.0f, 33333, 1},
        {97, 61, 0.0f, 1, 1},
        {97, 61, -5.0f, 1, 1},
    };
    for (const Case& c : cases) {
        const halation::WorkSize size = halation::work_size(c.width, c.height, c.basic_size);
        // The streamed frame size and basic_size name the failing row, since the table carries no
        // label.
        EXPECT_EQ(size.width, c.expected_width) << c.width << "x" << c.height << " basic " << c.basic_size;
        EXPECT_EQ(size.height, c.expected_height) << c.width << "x" << c.height << " basic " << c.basic_size;
    }
}

// The default red radius at 1080 work lines is 2.4 + 0.225 * 0.7734 = 2.574015, and green is half
// of it. With p = 0.5 the second radii are 1.5 times the first: 3.8610225 and 1.93051125.
TEST(HalationNumbers, BlurRadiiOfTheDefaultRecord) {
    const halation::Radius first = halation::blur_radius(defaults(), 1080.0f, nullptr);
    EXPECT_NEAR(first.red, 2.574015f, 1e-6f);
    EXPECT_NEAR(first.green, 1.2870075f, 1e-6f);
    const halation::Radius second = halation::second_blur_radius(first, 0.5f);
    EXPECT_NEAR(second.red, 3.8610225f, 1e-6f);
    EXPECT_NEAR(second.green, 1.93051125f, 1e-6f);
}

TEST(HalationNumbers, RadiiScaleWithTheWorkHeightButNotTheGlobalTerm) {
    const states::Halation o = defaults();
    // 720 lines with basic_size 1080: two thirds of the local term, the global term whole.
    const halation::Radius r720 = halation::blur_radius(o, 720.0f, nullptr);
    // Only the local term shrinks: 2.4 * 720 / 1080 = 1.6, plus the unscaled 0.174015, about
    // 1.774. Green stays half of red.
    EXPECT_NEAR(r720.red, 2.4f * 2.0f / 3.0f + 0.225f * 0.7734f, 1e-6f);
    EXPECT_NEAR(r720.green, r720.red * 0.5f, 1e-6f);
    // Work height equal to basic_size (1080 or 2160 lines reduced to 1080): the same radii.
    states::Halation small = o;
    // The local term depends on the ratio of work height to basic_size, so 40 lines at basic 40
    // give the same 2.574015 as 1080 lines at 1080.
    small.basic_size = 40.0f;
    EXPECT_NEAR(halation::blur_radius(small, 40.0f, nullptr).red, 2.574015f, 1e-6f);
}

TEST(HalationNumbers, SliderExtremesOfTheRadii) {
    struct Case {
        const char* what;
        float local, smoothness, global, hue;
        float red, green;
    };
    // From the rows: the local term is 16 * local / 100, which is 2.4 at 15, and smoothness 100
    // multiplies it by 4/3. The global term is global / 100 * 1.5 * 0.7734, which is 0.174015 at
    // 15. Green is red times hue / 100, so hue 0 gives 0 and hue 100 gives the red radius.
    const Case cases[] = {
        {"smoothness 0", 15, 0, 15, 50, 2.574015f, 1.2870075f},
        {"smoothness 100", 15, 100, 15, 50, 2.4f * 4.0f / 3.0f + 0.174015f, (2.4f * 4.0f / 3.0f + 0.174015f) * 0.5f},
        {"global diffusion 0", 15, 0, 0, 50, 2.4f, 1.2f},
        {"global diffusion 100", 15, 0, 100, 50, 2.4f + 1.5f * 0.7734f, (2.4f + 1.5f * 0.7734f) * 0.5f},
        {"local diffusion 0", 0, 0, 15, 50, 0.174015f, 0.0870075f},
        {"local diffusion 100", 100, 0, 0, 50, 16.0f, 8.0f},
        {"hue 0", 15, 0, 15, 0, 2.574015f, 0.0f},
        {"hue 100", 15, 0, 15, 100, 2.574015f, 2.574015f},
    };
    for (const Case& c : cases) {
        states::Halation o = defaults();
        o.local_diffusion.value = c.local;
        o.smoothness.value = c.smoothness;
        o.global_diffusion.value = c.global;
        o.hue.value = c.hue;
        const halation::Radius r = halation::blur_radius(o, 1080.0f, nullptr);
        EXPECT_NEAR(r.red, c.red, 1e-5f) << c.what;
        EXPECT_NEAR(r.green, c.green, 1e-5f) << c.what;
    }
}

TEST(HalationNumbers, ViewportRecordScalesByTheCoveredPart) {
    const states::Halation o = defaults();
    // With no record the scale is work height over basic_size, here 1080 / 1080 = 1.
    const float plain = halation::radius_scale(1080.0f, 1080.0f, nullptr);
    EXPECT_FLOAT_EQ(plain, 1.0f);

    Viewport whole;  // extent 1 x 1 and equal sizes: as without a record
    whole.size = {1920.0f, 1080.0f};
    whole.second_size = {1920.0f, 1080.0f};
    EXPECT_FLOAT_EQ(halation::radius_scale(1080.0f, 1080.0f, &whole), 1.0f);

    Viewport half = whole;  // the picture covers half the frame's height: twice the scale
    half.extent = {0.5f, 0.5f};
    // With equal sizes the size ratio is 1, so the scale traces to (1080 / 0.5) / 1080 = 2.
    EXPECT_FLOAT_EQ(halation::radius_scale(1080.0f, 1080.0f, &half), 2.0f);

    Viewport portrait;  // taller than wide: the x axis decides
    portrait.extent = {0.25f, 1.0f};
    portrait.size = {1000.0f, 1.0f};
    portrait.second_size = {500.0f, 900.0f};
    // k is the ratio of size.x to second_size.x, 1000 / 500 = 2. The expected value traces to (540
    // / (0.25 * 2)) / 1080 * 2 = 2.
    const float k = 1000.0f / 500.0f;
    EXPECT_FLOAT_EQ(halation::radius_scale(540.0f, 1080.0f, &portrait), ((540.0f / (0.25f * k)) / 1080.0f) * k);

    // Records that would divide by zero are taken as none, not as infinite radii.
    Viewport empty_sizes;
    empty_sizes.size = {0.0f, 0.0f};
    empty_sizes.second_size = {0.0f, 0.0f};
    Viewport empty_extent = whole;
    empty_extent.extent = {0.0f, 0.0f};
    // Both degenerate records fall back to the plain 720 / 1080 scale, and the radius built on
    // them stays finite.
    for (const Viewport* v : {&empty_sizes, &empty_extent}) {
        EXPECT_FLOAT_EQ(halation::radius_scale(720.0f, 1080.0f, v), 720.0f / 1080.0f);
        EXPECT_TRUE(std::isfinite(halation::blur_radius(o, 720.0f, v).red));
    }
    // A basic size of 0 leaves the radii unscaled rather than infinite.
    EXPECT_FLOAT_EQ(halation::radius_scale(1.0f, 0.0f, nullptr), 1.0f);
}

TEST(HalationNumbers, DilationSizeFollowsTheHighLevel) {
    struct Case {
        float slider;
        int size;
    };
    // mapped high: 0.05 + 0.95 * slider / 100
    for (const Case& c : {Case{0, 6}, Case{50, 5}, Case{80, 4}, Case{100, 4}}) {
        states::Halation o = defaults();
        o.exposure.high.value = c.slider;
        EXPECT_EQ(halation::dilation_size(states::map_ranged_value(o.exposure.high)), c.size) << c.slider;
    }
}

TEST(HalationNumbers, PowerDrivesSlopesSecondRadiiAndScatteringAmp) {
    struct Case {
        float slider;
        float p, amp, red_slope, green_slope, second_factor;
    };
    // Sliders 40, 0 and 100 map power to p = 0.5, -0.5 and 2. The expected slopes equal 6.35 * (1
    // + p) for red and 4.35 * (1 + p) for green. The second radii are (1 + p) times the first, and
    // the expected amps equal 1 / (p + 1.5).
    const Case cases[] = {
        {40, 0.5f, 0.5f, 9.525f, 6.525f, 1.5f},        // default
        {0, -0.5f, 1.0f, 3.175f, 2.175f, 0.5f},        // lowest: half the radii
        {100, 2.0f, 1.0f / 3.5f, 19.05f, 13.05f, 3.0f},
    };
    for (const Case& c : cases) {
        states::Halation o = defaults();
        o.power.value = c.slider;
        const float p = states::map_ranged_value(o.power);
        EXPECT_NEAR(p, c.p, 1e-6f);
        EXPECT_NEAR(halation::scattering_amp(o), c.amp, 1e-6f) << c.slider;

        const ChannelsInput::Options first = halation::first_transform(p);
        EXPECT_NEAR(first.slope.x, c.red_slope, 1e-5f) << c.slider;
        EXPECT_NEAR(first.slope.y, c.green_slope, 1e-5f) << c.slider;
        // The third slope is fixed at 4 for every power value.
        EXPECT_FLOAT_EQ(first.slope.z, 4.0f);

        const halation::Radius r = halation::blur_radius(o, 1080.0f, nullptr);
        const halation::Radius second = halation::second_blur_radius(r, p);
        EXPECT_NEAR(second.red, r.red * c.second_factor, 1e-6f) << c.slider;
        EXPECT_NEAR(second.green, r.green * c.second_factor, 1e-6f) << c.slider;
    }
}

TEST(HalationNumbers, CurvesTransformRedAndGreenOnlyForward) {
    const ChannelsInput::Options first = halation::first_transform(0.5f);
    const ChannelsInput::Options second = halation::second_transform();
    // Both transforms share everything but the slopes: log-linear, forward, the first two channels
    // flagged, offset 1 on the first three and 0 on w, and both input and output transforms on.
    for (const ChannelsInput::Options* o : {&first, &second}) {
        EXPECT_EQ(o->type, QNTX_log_linear);
        EXPECT_EQ(o->direction, QNTX_Forward);
        EXPECT_EQ(o->transform, (std::array<std::uint32_t, 4>{1, 1, 0, 0}));
        EXPECT_FLOAT_EQ(o->offset.x, 1.0f);
        EXPECT_FLOAT_EQ(o->offset.y, 1.0f);
        EXPECT_FLOAT_EQ(o->offset.z, 1.0f);
        EXPECT_FLOAT_EQ(o->offset.w, 0.0f);
        EXPECT_FLOAT_EQ(o->slope.w, 0.0f);
        EXPECT_TRUE(o->input_transform);
        EXPECT_TRUE(o->output_transform);
    }
    // The second curve's slopes are constants and take no power argument.
    EXPECT_FLOAT_EQ(second.slope.x, 3.35f);
    EXPECT_FLOAT_EQ(second.slope.y, 2.35f);
    EXPECT_FLOAT_EQ(second.slope.z, 1.0f);
}

TEST(HalationNumbers, LayerExponentFollowsGlobalDiffusion) {
    // The expected values equal (1.87 - g / 1.8) / 1.2. The default g = 0.225 gives (1.87 - 0.125)
    // / 1.2 = 1.4541667.
    EXPECT_NEAR(halation::layer_exponent(0.225f), 1.4541667f, 1e-6f);  // default
    EXPECT_NEAR(halation::layer_exponent(0.0f), 1.87f / 1.2f, 1e-6f);
    EXPECT_NEAR(halation::layer_exponent(1.5f), (1.87f - 1.5f / 1.8f) / 1.2f, 1e-6f);
}

} // namespace
} // namespace quenatix
