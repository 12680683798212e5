// Parameter edits through the host and the states the instance makes of them (seen through the
// probe bundle): presets and the custom sliders, the threshold order, the mask-view switch, the
// disable-all button and the precision choice.
#include <fstream>

#include "ofx/tool_presets.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

using testhost::Change;

// The sliders a preset sets and locks (all but Amplify).
const char* const kSliders[] = {
    halation_params::threshold_low, halation_params::threshold_high, halation_params::local_diffusion,
    halation_params::hue,           halation_params::smoothness,     halation_params::global_diffusion,
    halation_params::opacity,       halation_params::blue_compensation};

// Keeps the probe bundle and plug-in id of the base fixture and makes one instance per test.
class ParametersTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
    }

    // Runs the contexts' update pass: a render whose source clip is not connected updates the state
    // and then fails before any GPU work.
    State refreshed(double time = 0) {
        // The time is passed to the render, so keyed sliders are evaluated at it; the state is
        // read whatever the status.
        testhost::FloatImage output(OfxRectI{0, 0, 8, 6});
        testhost::RenderRequest request;
        request.time = time;
        request.output = output.view();
        const auto result = instance->render(request);
        EXPECT_TRUE(result) << result.error().message();
        // No source is connected, so a successful call still carries a failing status.
        if (result) EXPECT_NE(result->status, kOfxStatOK);
        return state_of(*instance);
    }

    // Both readers take the parameter's current value as the host holds it, with no render
    // involved.
    double value(const std::string& name) { return instance->get_double(name).value(); }
    bool enabled(const std::string& name) { return instance->param(name).value().enabled; }

    // An empty Change behaves as a user edit in these tests; callers pass kOfxChangePluginEdited
    // to imitate an edit that is not the user's. Both the call and the status must succeed. A
    // failed ASSERT returns only from this helper.
    void edit(const std::string& name, double v, const Change& change = {}) {
        const auto status = instance->set_double(name, v, change);
        ASSERT_TRUE(status) << status.error().message();
        ASSERT_EQ(*status, kOfxStatOK) << name;
    }
    void choose(const std::string& id, const Change& change = {}) {
        const auto status = instance->set_string(halation_params::profile_selector, id, change);
        ASSERT_TRUE(status) << status.error().message();
        ASSERT_EQ(*status, kOfxStatOK);
    }

    // Reads the shipped film preset list straight from disk as the reference the selector must
    // mirror. load_profile_list returns an Error that is false on success.
    states::detail::HalationProfileList shipped() {
        std::ifstream file(std::string(QUENATIX_PRESETS_DIR) + "/halation/index_film.json", std::ios::binary);
        states::detail::HalationProfileList list;
        EXPECT_FALSE(ofx::load_profile_list(list, file));
        return list;
    }

    std::unique_ptr<testhost::Instance> instance;
};

// A fresh instance, read without any render, already has the registered tools present and
// everything else absent.
TEST_F(ParametersTest, NewInstanceHasTheRegisteredToolsPresent) {
    const State s = state_of(*instance);
    EXPECT_TRUE(s.input.present);
    EXPECT_TRUE(s.input.enabled);
    EXPECT_TRUE(s.input.precision_half);
    EXPECT_TRUE(s.input.ca_reduction.present);
    EXPECT_FALSE(s.input.camera.present);
    EXPECT_FALSE(s.input.developer.present);
    EXPECT_TRUE(s.halation_options.present);
    EXPECT_TRUE(s.output.clipping_colors.present);
    EXPECT_FALSE(s.output.false_colors.present);
    const std::vector<std::pair<const char*, bool>> absent = {
        {"film", s.film.present},
        {"film_compression", s.film_compression.present},
        {"expand", s.expand.present},
        {"print", s.print_options.present},
        {"print_media", s.print_options.print_media.present},
        {"grain", s.grain_options.present},
        {"bloom", s.bloom_options.present},
        {"vignette", s.vignette_options.present},
        {"film_breath", s.film_breath.present},
        {"gate_weave", s.gate_weave.present},
        {"film_damage", s.film_damage.present},
        {"overscan", s.overscan.present},
        {"output", s.output.present},
        {"blur", s.blur.present},
        {"color_checker", s.color_checker.present},
    };
    for (const auto& [name, present] : absent) EXPECT_FALSE(present) << name;
    // (the colour head record is put back whole by the time curves while film breath is off)
    // the input page of 0x605 has no source choice: Rec.709 both ways, film compression on
    EXPECT_EQ(s.input.space.id, "rec_709_g22");
    EXPECT_EQ(s.input.default_space.id, "rec_709_g22");
    EXPECT_TRUE(s.film.compression_enabled);
    EXPECT_TRUE(s.halation_options.enabled);
    // The working state and the effective state agree on Amplify right after creation.
    const State working = state_of(*instance, true);
    EXPECT_EQ(working.halation_options.power.value, s.halation_options.power.value);
}

TEST_F(ParametersTest, SelectorOffersCustomAndTheShippedPresetsWithTheDefaultSelected) {
    const auto list = shipped();
    const testhost::ParamInfo selector = instance->param(halation_params::profile_selector).value();
    // Custom sits first, so preset i of the file is option i + 1; three presets would give four
    // options.
    ASSERT_EQ(selector.option_enums.size(), list.profiles.size() + 1);
    EXPECT_EQ(selector.option_enums.front(), "custom");
    EXPECT_EQ(selector.options.front(), "Custom");
    for (std::size_t i = 0; i < list.profiles.size(); ++i) {
        EXPECT_EQ(selector.option_enums[i + 1], list.profiles[i].id);
        EXPECT_EQ(selector.options[i + 1], list.profiles[i].name);
    }
    EXPECT_EQ(instance->get_string(halation_params::profile_selector).value(), list.default_id);
    EXPECT_EQ(selector.default_text, list.default_id);
    // the default preset's values became the sliders' defaults
    const auto preset = list.find_item(list.default_id).value().profile;
    EXPECT_EQ(instance->param(halation_params::threshold_high)->default_value,
              std::vector<double>{preset.exposure.high.value});
    EXPECT_EQ(instance->param(halation_params::power)->default_value, std::vector<double>{preset.power.value});
    // a preset is selected: its sliders are locked, Amplify stays live
    for (const char* name : kSliders) EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled(halation_params::power));
    EXPECT_TRUE(enabled(halation_params::mask_mode));

    // The render state takes the preset's members, including basic_size, which has no slider, and
    // takes Amplify from its slider.
    const State s = refreshed();
    EXPECT_EQ(s.halation_options.hue.value, preset.hue.value);
    EXPECT_EQ(s.halation_options.basic_size, preset.basic_size);
    EXPECT_EQ(s.halation_options.exposure.threshold.value, preset.exposure.threshold.value);
    EXPECT_EQ(s.halation_options.power.value, static_cast<float>(value(halation_params::power)));
}

// The last preset is asserted not to be the default, so choosing it really changes the sliders.
TEST_F(ParametersTest, ChoosingAPresetSetsTheSlidersAndCustomHandsThemBack) {
    const auto list = shipped();
    const auto& other = list.profiles.back();
    ASSERT_NE(other.id, list.default_id);
    edit(halation_params::power, 12.0);
    // A key on hue at time 5 must be wiped when the preset is chosen, leaving zero keys.
    ASSERT_TRUE(instance->set_double_key(halation_params::hue, 5.0, 99.0));

    choose(other.id);
    EXPECT_EQ(value(halation_params::hue), other.profile.hue.value);
    EXPECT_EQ(instance->key_count(halation_params::hue).value(), 0u);
    EXPECT_EQ(value(halation_params::threshold_high), other.profile.exposure.high.value);
    EXPECT_EQ(value(halation_params::smoothness), other.profile.smoothness.value);
    // Amplify was edited to 12 beforehand, yet choosing a preset resets it to the preset's power.
    EXPECT_EQ(value(halation_params::power), other.profile.power.value);
    for (const char* name : kSliders) EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(enabled(halation_params::power));

    // Amplify edited after the preset wins in the render, while the locked members still come from
    // the preset.
    edit(halation_params::power, 70.0);
    State s = refreshed();
    EXPECT_EQ(s.halation_options.global_diffusion.value, other.profile.global_diffusion.value);
    EXPECT_EQ(s.halation_options.power.value, 70.0f);

    // Switching to Custom unlocks the sliders without resetting them.
    choose("custom");
    for (const char* name : kSliders) EXPECT_TRUE(enabled(name)) << name;
    edit(halation_params::hue, 33.0);
    s = refreshed();
    EXPECT_EQ(s.halation_options.hue.value, 33.0f);
    // the sliders kept what the preset gave them
    EXPECT_EQ(s.halation_options.local_diffusion.value, other.profile.local_diffusion.value);
    // members no slider drives keep the last preset's values
    EXPECT_EQ(s.halation_options.basic_size, other.profile.basic_size);
}

// A selector change marked as the plug-in's own does not load the preset, so hue keeps the user's
// 21.
TEST_F(ParametersTest, SelectorEditsByTheHostDoNotApplyPresets) {
    const auto list = shipped();
    const auto& other = list.profiles.back();
    choose("custom");
    edit(halation_params::hue, 21.0);
    choose(other.id, Change{kOfxChangePluginEdited, {}});
    EXPECT_EQ(value(halation_params::hue), 21.0);
}

// Opacity is keyed at 10 at time 0 and at 90 at time 10. The render at time 5 must read the
// midpoint, 50, which shows that custom values are taken at the render time and not at the current
// time.
TEST_F(ParametersTest, CustomSlidersAreReadAtTheRenderTime) {
    choose("custom");
    ASSERT_TRUE(instance->set_double_key(halation_params::opacity, 0.0, 10.0));
    ASSERT_TRUE(instance->set_double_key(halation_params::opacity, 10.0, 90.0));
    edit(input_params::defringe_amount, 64.0);
    edit(input_params::defringe_details, 12.0);
    ASSERT_TRUE(instance->set_bool(input_params::defringe_enabled, true));
    const State s = refreshed(5.0);
    EXPECT_NEAR(s.halation_options.opacity.value, 50.0f, 1e-4f);
    EXPECT_EQ(s.input.ca_reduction.amount.value, 64.0f);
    EXPECT_EQ(s.input.ca_reduction.details.value, 12.0f);
    EXPECT_TRUE(s.input.ca_reduction.enabled);
}

// The table starts from low 20 and high 50. Low to 60 passes high, so both become 60. High to 30
// drops below low, so both become 30. Low to 45 marked as the plug-in's edit still drags high
// along to 45. High set equal to low changes nothing. High to 80 and then low to 10 move only the
// edited slider, because the order already holds.
TEST_F(ParametersTest, ThresholdsKeepTheirOrderBothWays) {
    choose("custom");
    struct Case {
        const char* moved;
        double to;
        double low;
        double high;
        std::string reason;
    };
    // High is set first so that setting low to 20 never crosses it.
    edit(halation_params::threshold_high, 50.0);
    edit(halation_params::threshold_low, 20.0);
    const std::vector<Case> cases = {
        {halation_params::threshold_low, 60.0, 60.0, 60.0, kOfxChangeUserEdited},
        {halation_params::threshold_high, 30.0, 30.0, 30.0, kOfxChangeUserEdited},
        {halation_params::threshold_low, 45.0, 45.0, 45.0, kOfxChangePluginEdited},
        {halation_params::threshold_high, 45.0, 45.0, 45.0, kOfxChangeUserEdited},  // equal: left alone
        {halation_params::threshold_high, 80.0, 45.0, 80.0, kOfxChangeUserEdited},
        {halation_params::threshold_low, 10.0, 10.0, 80.0, kOfxChangeUserEdited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moved) + " to " + std::to_string(c.to));
        edit(c.moved, c.to, Change{c.reason, {}});
        EXPECT_EQ(value(halation_params::threshold_low), c.low);
        EXPECT_EQ(value(halation_params::threshold_high), c.high);
    }
}

// Switching the tool greys out the mask-view switch and updates both states at once, with no
// render. Mask mode itself reaches the state only through the update pass.
TEST_F(ParametersTest, EnabledSwitchTogglesMaskModeAndTheStateAtOnce) {
    ASSERT_TRUE(instance->set_bool(halation_params::enabled, false));
    EXPECT_FALSE(enabled(halation_params::mask_mode));
    EXPECT_FALSE(state_of(*instance).halation_options.enabled);
    EXPECT_FALSE(state_of(*instance, true).halation_options.enabled);
    ASSERT_TRUE(instance->set_bool(halation_params::enabled, true));
    EXPECT_TRUE(enabled(halation_params::mask_mode));
    EXPECT_TRUE(state_of(*instance).halation_options.enabled);
    ASSERT_TRUE(instance->set_bool(halation_params::mask_mode, true));
    EXPECT_TRUE(refreshed().halation_options.mask_view.mode);
}

// A press marked as the plug-in's edit leaves both switches on. Only the default, user, press
// turns halation and defringe off, in the parameters and in both states.
TEST_F(ParametersTest, DisableAllWorksOnUserPressesOnly) {
    ASSERT_TRUE(instance->set_bool(input_params::defringe_enabled, true));
    const auto by_host = instance->press_button(options_params::disable_all_button, Change{kOfxChangePluginEdited, {}});
    ASSERT_TRUE(by_host);
    EXPECT_TRUE(instance->get_bool(halation_params::enabled).value());
    EXPECT_TRUE(instance->get_bool(input_params::defringe_enabled).value());

    const auto by_user = instance->press_button(options_params::disable_all_button);
    ASSERT_TRUE(by_user);
    EXPECT_EQ(*by_user, kOfxStatOK);
    EXPECT_FALSE(instance->get_bool(halation_params::enabled).value());
    EXPECT_FALSE(instance->get_bool(input_params::defringe_enabled).value());
    const State s = state_of(*instance);
    EXPECT_FALSE(s.halation_options.enabled);
    EXPECT_FALSE(s.input.ca_reduction.enabled);
    EXPECT_FALSE(state_of(*instance, true).halation_options.enabled);
}

// The precision choice reaches the state immediately: "half" gives half precision and "normal"
// clears it.
TEST_F(ParametersTest, PrecisionChoiceSetsHalfPrecision) {
    ASSERT_TRUE(instance->set_string(options_params::precision, "normal"));
    EXPECT_FALSE(state_of(*instance).input.precision_half);
    ASSERT_TRUE(instance->set_string(options_params::precision, "half"));
    EXPECT_TRUE(state_of(*instance).input.precision_half);
}

// Preset folders of the test's own making, through the installation-path override.
class PresetFolderTest : public PluginTest {
protected:
    // The order matters here. The installation override is set and prepare() writes the presets
    // before PluginTest::SetUp loads the bundle, so the bundle finds them at load.
    void SetUp() override {
        installation = std::make_unique<ScopedEnv>("QUENATIX_INSTALLATION_PATH", folder.path().c_str());
        prepare();
        PluginTest::SetUp();
    }
    // Does nothing by default, which leaves the folder without presets; subclasses write their
    // preset files here.
    virtual void prepare() {}
    // Writes text as the halation film preset file under the test folder, creating its parent
    // folder first. create_directories returns an Error that is false on success.
    void write(const std::string& text) {
        const std::string path = ofx::tool_profile_path(folder.path(), "halation", "film", -1);
        ASSERT_FALSE(create_directories(path.substr(0, path.rfind('/'))));
        // The temporary stream is flushed and closed at the end of this statement, before any
        // bundle reads the file.
        std::ofstream(path) << text;
    }
    // Members are destroyed in reverse order, so the environment override is dropped before the
    // folder it points at goes away.
    TempDir folder;
    std::unique_ptr<ScopedEnv> installation;
};

// With no preset file, the selector offers only Custom and every slider stays editable; hue set to
// 71 reaches the render state.
TEST_F(PresetFolderTest, WithoutPresetsTheSlidersStayUsable) {
    auto made = create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->get_string(halation_params::profile_selector).value(), "custom");
    EXPECT_EQ(made->param(halation_params::profile_selector)->option_enums, std::vector<std::string>{"custom"});
    for (const char* name : kSliders) EXPECT_TRUE(made->param(name)->enabled) << name;
    ASSERT_TRUE(made->set_double(halation_params::hue, 71.0));
    testhost::FloatImage output(OfxRectI{0, 0, 4, 4});
    testhost::RenderRequest request;
    request.output = output.view();
    ASSERT_TRUE(made->render(request));
    EXPECT_EQ(state_of(*made).halation_options.hue.value, 71.0f);
}

class RepeatedIdsTest : public PresetFolderTest {
protected:
    void prepare() override {
        // Builds one preset record whose hue is the given number and whose other sliders are
        // fixed. A non-zero version adds a class-version field, and ranged() wraps a value with
        // the range 0 to 100.
        auto record = [](int version, double hue) {
            std::string r = "{";
            if (version) r += "\"cereal_class_version\": 3, ";
            auto ranged = [](double v) { return "{\"value\": " + std::to_string(v) + ", \"min\": 0, \"max\": 100}"; };
            return r + "\"enabled\": true, \"basic_size\": 1080, \"mask_view\": {\"mode\": false, \"level\": 1}, " +
                   "\"exposure\": {\"threshold\": " + ranged(80) + ", \"low\": " + ranged(0) + ", \"high\": " +
                   ranged(80) + "}, \"local_diffusion\": " + ranged(15) + ", \"hue\": " + ranged(hue) +
                   ", \"power\": " + ranged(40) + ", \"blue_compensation\": " + ranged(0) +
                   ", \"global_diffusion\": " + ranged(15) + ", \"opacity\": " + ranged(80) +
                   ", \"smoothness\": " + ranged(0) + "}";
        };
        // The list has an empty default_id, one preset "plain" with hue 10, and two presets that
        // share the id "twin", with hues 20 and 30.
        write("{\"film\": {\"cereal_class_version\": 1, \"name\": \"halation\", \"group_name\": \"film\", "
              "\"revision\": 1, \"default_id\": \"\", \"profiles\": ["
              "{\"cereal_class_version\": 1, \"name\": \"Plain\", \"id\": \"plain\", \"profile\": " + record(3, 10) +
              "}, {\"name\": \"Twin A\", \"id\": \"twin\", \"profile\": " + record(0, 20) +
              "}, {\"name\": \"Twin B\", \"id\": \"twin\", \"profile\": " + record(0, 30) + "}]}}");
    }
};

// Choosing "twin" must give hue 20, the first of the two twins, both in the slider and in the
// render state, so the sliders and the render agree on which duplicate is meant.
TEST_F(RepeatedIdsTest, SlidersAndRenderUseTheSamePreset) {
    auto made = create();
    ASSERT_NE(made, nullptr);
    // an empty default id makes the first preset the default
    EXPECT_EQ(made->get_string(halation_params::profile_selector).value(), "plain");
    ASSERT_TRUE(made->set_string(halation_params::profile_selector, "twin"));
    EXPECT_EQ(made->get_double(halation_params::hue).value(), 20.0);
    testhost::FloatImage output(OfxRectI{0, 0, 4, 4});
    testhost::RenderRequest request;
    request.output = output.view();
    ASSERT_TRUE(made->render(request));
    EXPECT_EQ(state_of(*made).halation_options.hue.value, 20.0f);
}

} // namespace
} // namespace quenatix::test
