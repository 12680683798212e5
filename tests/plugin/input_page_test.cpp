// A wider tool set than the registered effect (input bits 0x1, 0x2, 0x4 and halation; main flag with
// defringe on; no blue compensation), loaded from a test bundle: the source choice, exposure and white
// balance of the input page, and the hidden blue-compensation slider.
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

class WideTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_WIDE_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_wide"; }

    void SetUp() override {
        PluginTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
    }

    // A render without a source runs the update pass, then fails before any GPU work.
    State refreshed() {
        testhost::FloatImage output(OfxRectI{0, 0, 4, 4});
        testhost::RenderRequest request;
        request.output = output.view();
        EXPECT_TRUE(instance->render(request));
        return state_of(*instance);
    }

    std::unique_ptr<testhost::Instance> instance;
};

TEST_F(WideTest, InputPageDeclaresSourceExposureAndWhiteBalance) {
    const std::vector<testhost::PageInfo> pages = instance->pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages[0].children,
              (std::vector<std::string>{"inputSource", "cameraExposureComp", "inputTemperature", "inputTint",
                                        "cameraCAReductionAmount", "cameraCAReductionDetails", "inputEnabled",
                                        "inputVendorId", "inputModelId", "inputFormatId"}));
    const testhost::ParamInfo source = instance->param(input_params::source).value();
    EXPECT_EQ(source.label, "Source");
    EXPECT_EQ(source.hint, "Choose Source Stream");
    EXPECT_EQ(source.option_enums, (std::vector<std::string>{"rec_709_g22", "rec_2020_g22", "apple_gamma"}));
    EXPECT_EQ(source.options, (std::vector<std::string>{"Rec.709", "Rec.2020", "Apple Gamma 2.0"}));
    EXPECT_EQ(source.default_text, "rec_709_g22");

    struct Slider {
        const char* name;
        const char* label;
        double default_value, min, max, increment;
    };
    for (const Slider& s : {Slider{"cameraExposureComp", "Exposure Comp.", 0, -3, 3, 0.25},
                            Slider{"inputTemperature", "Temperature Comp.", 0, -100, 100, 1},
                            Slider{"inputTint", "Tint Comp.", 0, -100, 100, 1}}) {
        SCOPED_TRACE(s.name);
        const testhost::ParamInfo p = instance->param(s.name).value();
        EXPECT_EQ(p.label, s.label);
        EXPECT_EQ(p.default_value, std::vector<double>{s.default_value});
        EXPECT_EQ(p.min, std::vector<double>{s.min});
        EXPECT_EQ(p.max, std::vector<double>{s.max});
        EXPECT_EQ(p.display_min, std::vector<double>{s.min});
        EXPECT_EQ(p.increment, s.increment);
        EXPECT_FALSE(p.secret);
    }
    // the main flag's defringe bit turns defringe on by default
    EXPECT_EQ(instance->param(input_params::defringe_enabled)->default_value, std::vector<double>{1});
    // without bit 0x400 the blue compensation is declared, hidden and neutral
    const testhost::ParamInfo defringe = instance->param(halation_params::blue_compensation).value();
    EXPECT_TRUE(defringe.secret);
    EXPECT_EQ(defringe.default_value, std::vector<double>{0});
}

TEST_F(WideTest, SourceExposureAndWhiteBalanceReachTheState) {
    State s = refreshed();
    EXPECT_EQ(s.input.space.id, "rec_709_g22");
    EXPECT_TRUE(s.input.ca_reduction.enabled);
    EXPECT_TRUE(s.input.camera.present);

    ASSERT_TRUE(instance->set_string(input_params::source, "apple_gamma"));
    ASSERT_TRUE(instance->set_double(input_params::exposure, 1.0));
    ASSERT_TRUE(instance->set_double(input_params::temperature, 20.0));
    ASSERT_TRUE(instance->set_double(input_params::tint, -10.0));
    s = refreshed();
    EXPECT_EQ(s.input.space.id, "apple_gamma");
    EXPECT_EQ(s.input.space.name, "Apple Gamma 2.0");
    EXPECT_EQ(s.input.default_space.id, "rec_709_g22");
    EXPECT_EQ(s.input.camera.exposure.compensation, 0.25f);
    EXPECT_EQ(s.input.wb.temperature.value, 20.0f);
    EXPECT_EQ(s.input.wb.tint.value, -10.0f);
    EXPECT_TRUE(s.film.compression_enabled);
}

TEST_F(WideTest, HiddenBlueCompensationIsNeverRead) {
    ASSERT_TRUE(instance->set_string(halation_params::profile_selector, "custom"));
    ASSERT_TRUE(instance->set_double(halation_params::blue_compensation, 55.0));
    ASSERT_TRUE(instance->set_double(halation_params::hue, 12.0));
    const State s = refreshed();
    EXPECT_EQ(s.halation_options.hue.value, 12.0f);
    // the value that came in (the last preset's, here the default preset's) is kept
    EXPECT_NE(s.halation_options.blue_compensation.value, 55.0f);
    // the slider is not even locked by the selector: it is not one of the page's live sliders
    ASSERT_TRUE(instance->set_string(halation_params::profile_selector, "daylight_250d"));
    EXPECT_TRUE(instance->param(halation_params::blue_compensation)->enabled);
}

TEST_F(WideTest, DisableAllSwitchesDefringeOff) {
    ASSERT_TRUE(instance->press_button(options_params::disable_all_button));
    EXPECT_FALSE(instance->get_bool(input_params::defringe_enabled).value());
    EXPECT_FALSE(state_of(*instance).input.ca_reduction.enabled);
}

} // namespace
} // namespace quenatix::test
