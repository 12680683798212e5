/*
 * Checks the process-wide switches, the false-color palette table and two fixed constants. The
 * switches are shared by every test in the process, so their load values can only be read before
 * the first setter runs. The palette test checks that flattening keeps zone order, three floats
 * per zone.
 */
#include <gtest/gtest.h>

#include "state/global_settings.h"

namespace {

// One test: the values at load are only observable before anything sets the switches.
TEST(GlobalSettings, SwitchesHoldTheirLoadValuesUntilSet) {
    // These four reads must stay ahead of any setter in the process; a test that sets a switch
    // first would make them fail.
    EXPECT_EQ(quenatix::color_space_mode(), 0);
    EXPECT_TRUE(quenatix::camera_input_enabled());
    EXPECT_EQ(quenatix::false_color_mode(), 0);
    EXPECT_FALSE(quenatix::extended_input_spaces_enabled());

    // what the plug-in's load action sets
    quenatix::set_color_space_mode(4);
    quenatix::set_camera_input_enabled(false);
    quenatix::set_false_color_mode(1000);
    quenatix::set_extended_input_spaces_enabled(false);
    EXPECT_EQ(quenatix::color_space_mode(), 4);
    EXPECT_FALSE(quenatix::camera_input_enabled());
    EXPECT_EQ(quenatix::false_color_mode(), 1000);
    EXPECT_FALSE(quenatix::extended_input_spaces_enabled());

    quenatix::set_extended_input_spaces_enabled(true);
    EXPECT_TRUE(quenatix::extended_input_spaces_enabled());
}

TEST(GlobalSettings, PaletteFlattensZoneByZone) {
    const std::vector<float> values = quenatix::false_color_palette_values();
    ASSERT_EQ(values.size(), 48u);
    EXPECT_EQ(values[0], 0.28f);
    EXPECT_EQ(values[1], 0.16f);
    EXPECT_EQ(values[2], 0.31f);
    EXPECT_EQ(values[3], 0.16f); // zone 1 red
    EXPECT_EQ(values[45], 0.80f);
    EXPECT_EQ(values[46], 0.10f);
    EXPECT_EQ(values[47], 0.05f);
    ASSERT_EQ(quenatix::false_color_palette.size(), 16u);
    // Zone 12, component 1 lands at index 3 * 12 + 1 = 37, because the 16 zones flatten to 48
    // floats.
    EXPECT_EQ(values[3 * 12 + 1], quenatix::false_color_palette[12][1]);
}

TEST(GlobalSettings, Constants) {
    EXPECT_EQ(quenatix::default_film_profile_id, "kodak-vision3-250d");
    // Only the lengths are checked here: 32 for the key and 8 for the other value.
    EXPECT_EQ(quenatix::profile_payload_key.size(), 32u);
    EXPECT_EQ(quenatix::profile_payload_iv.size(), 8u);
}

} // namespace
