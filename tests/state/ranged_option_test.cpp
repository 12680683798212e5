/*
 * Checks map_ranged_value, which turns a slider value into a position within its min..max range
 * and scales that position onto target_min..target_max. The position can optionally be measured
 * from max instead of min. A double-precision reference formula cross-checks the table, and an
 * empty slider range must pin the result to target_min. The default records of the effect states
 * are also run through the mapping, to fix the numbers each kernel receives.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "state/bloom.h"
#include "state/corrections.h"
#include "state/film_profile.h"
#include "state/grain.h"
#include "state/halation.h"
#include "state/output.h"
#include "state/print.h"
#include "state/ranged_option.h"
#include "state/time_curves.h"
#include "state/vignette.h"

namespace {

using quenatix::states::map_ranged_value;
using quenatix::states::RangedOption;

// The formula computed in double precision, as an independent reference.
double reference_map(const RangedOption& o, bool reversed) {
    // The fields read in order value, min, max, target_min, target_max, matching the brace order
    // of the cases. Reversed measures from max, so value 25 in 0..100 gives position 0.75 instead
    // of 0.25.
    const double position = reversed ? (double(o.max) - o.value) / (double(o.max) - o.min)
                                     : (double(o.value) - o.min) / (double(o.max) - o.min);
    return (double(o.target_max) - o.target_min) * position + o.target_min;
}

struct MapCase {
    RangedOption option;
    bool reversed;
    float expected;
};

TEST(MapRangedValue, MapsLinearlyOntoTheTargetRange) {
    // Worked case: value 75 in the stored range 100..0 gives position (75 - 100) / (0 - 100) =
    // 0.25, then 15.9 * 0.25 + 0.1 = 4.075. Reversed, it gives (0 - 75) / (0 - 100) = 0.75, which
    // maps to 12.025.
    const MapCase cases[] = {
        {{0, -100, 100, -0.8f, 0.8f}, false, 0.0f},
        {{100, -100, 100, -0.8f, 0.8f}, false, 0.8f},
        {{-100, -100, 100, -0.8f, 0.8f}, false, -0.8f},
        {{50, 0, 100, 0, 6}, false, 3.0f},
        {{50, 0, 100, 0, 6}, true, 3.0f},
        {{25, 0, 100, 0, 6}, false, 1.5f},
        {{25, 0, 100, 0, 6}, true, 4.5f},
        // outside the slider range: extrapolated, not clamped
        {{150, 0, 100, 0, 1}, false, 1.5f},
        {{-50, 0, 100, 0, 1}, false, -0.5f},
        // a slider range stored high-to-low (the grain resolution factor)
        {{100, 100, 0, 0.1f, 16}, false, 0.1f},
        {{0, 100, 0, 0.1f, 16}, false, 16.0f},
        {{75, 100, 0, 0.1f, 16}, false, 4.075f},
        {{75, 100, 0, 0.1f, 16}, true, 12.025f},
        // a falling target range (the overscan lens zoom)
        {{100, 0, 100, 1, 0.5f}, false, 0.5f},
        {{100, 0, 100, 1, 0.5f}, true, 1.0f},
        {{0, 0, 100, 1, 0.5f}, true, 0.5f},
    };
    for (const MapCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "value " << c.option.value << " range " << c.option.min << ".."
                                          << c.option.max << " reversed " << c.reversed);
        const float mapped = map_ranged_value(c.option, c.reversed);
        EXPECT_NEAR(mapped, c.expected, 1e-5);
        // The second check guards the table itself, since a mistyped expected value would disagree
        // with the reference.
        EXPECT_NEAR(mapped, reference_map(c.option, c.reversed), 1e-5);
    }
}

TEST(MapRangedValue, ReversedIsFalseWhenOmitted) {
    const RangedOption option{25, 0, 100, 0, 6};
    EXPECT_EQ(map_ranged_value(option), map_ranged_value(option, false));
}

// With min equal to max the reference formula would divide by zero, so it is not used here. The
// mapping must return a finite target_min for any value and either direction.
TEST(MapRangedValue, EmptySliderRangeGivesTheTargetMinimum) {
    for (bool reversed : {false, true}) {
        for (float value : {0.0f, 5.0f, -3.0f}) {
            const float mapped = map_ranged_value(RangedOption{value, 5, 5, 0.25f, 2}, reversed);
            EXPECT_TRUE(std::isfinite(mapped));
            EXPECT_EQ(mapped, 0.25f);
        }
    }
}

// The mapped values that the kernels receive from the default records.
TEST(MapRangedValue, DefaultRecordsMapToTheKernelDefaults) {
    using namespace quenatix::states;
    const WhiteBalance wb;
    const CAReduction ca;
    const Developer developer;
    const SplitToning toning;
    const Halation halation;
    const Bloom bloom;
    const Grain grain;
    const Expand expand;
    const FilmCompression compression;
    const FilmBreath breath;

    struct Expected {
        const char* name;
        RangedOption option;
        float mapped;
    };
    // Copies the option with a new value and leaves the record default untouched.
    auto with_value = [](RangedOption option, float value) {
        option.value = value;
        return option;
    };
    // Each row names the record field, the option to map and the value a kernel would receive. For
    // example, ca.details at 50 gives 3 and at 100 gives 6, so its 0..100 slider maps onto a 0..6
    // target.
    const Expected cases[] = {
        {"wb.temperature", wb.temperature, 0.0f},
        {"wb.tint", wb.tint, 0.0f},
        {"wb.temperature at 50", with_value(wb.temperature, 50), 0.4f},
        {"ca.amount", ca.amount, 0.5f},
        {"ca.details", ca.details, 3.0f},
        {"ca.details at 100", with_value(ca.details, 100), 6.0f},
        {"developer.contrast", developer.contrast, 0.0f},
        {"developer.midtone_point", developer.midtone_point, 0.0f},
        {"developer.color_contrast", developer.color_contrast, 1.0f},
        {"developer.color_boost", developer.color_boost, 0.0f},
        {"toning.midtones at 100", with_value(toning.midtones, 100), 0.65f},
        {"toning.shadows at -100", with_value(toning.shadows, -100), -0.8f},
        {"halation.threshold", halation.exposure.threshold, 0.8f},
        {"halation.low", halation.exposure.low, 0.0f},
        {"halation.high", halation.exposure.high, 0.81f},
        {"halation.local_diffusion", halation.local_diffusion, 2.4f},
        {"halation.hue", halation.hue, 0.5f},
        {"halation.power", halation.power, 0.5f},
        {"halation.smoothness", halation.smoothness, 0.0f},
        {"halation.blue_compensation", halation.blue_compensation, 0.0f},
        {"halation.global_diffusion", halation.global_diffusion, 0.225f},
        {"halation.opacity", halation.opacity, 0.8f},
        {"bloom.details_radius", bloom.edges_mask.details_radius, 0.5f},
        {"bloom.diffusion_amount", bloom.bloom.diffusion_amount, 0.7f},
        {"bloom.brightness_amplify", bloom.bloom.brightness_amplify, 0.55f},
        {"grain.scale", grain.scale, 1.0f},
        {"grain.resolution_factor", grain.resolution_factor, 4.075f},
        {"compression.range", compression.range, 0.27f},
        {"breath.exposure", breath.exposure.impact, 0.02f},
        {"breath.contrast", breath.contrast.impact, 0.4f},
        {"breath.color", breath.color.impact, 0.5f},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(map_ranged_value(c.option), c.mapped, 1e-6);
    }
    // derived radii of the bloom kernel
    EXPECT_NEAR(map_ranged_value(bloom.edges_mask.details_radius) * 12.0f, 6.0f, 1e-5);
    // The mapped diffusion amount 0.7 times 36 gives 25.2, and the details radius 0.5 times 12
    // gives 6, as the bloom kernel scales them.
    EXPECT_NEAR(map_ranged_value(bloom.bloom.diffusion_amount) * 36.0f, 25.2f, 1e-5);
    // expand and compression points are read as value / 100
    EXPECT_EQ(expand.blacks.value / 100.0f, 0.0f);
    // These points are not mapped; a kernel divides the raw slider value by 100, so whites at 100
    // reads as 1.
    EXPECT_EQ(expand.whites.value / 100.0f, 1.0f);
    EXPECT_EQ(compression.white_point.value / 100.0f, 1.0f);
}

} // namespace
