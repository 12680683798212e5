// The five preset pages in a bundle that carries them (seen through the probe): the selector offers
// "Custom" and the shipped looks, picking a look by hand sets every slider and greys the ones the look
// controls, "Custom" hands them back, the free slider stays live and wins at render, the record of a
// look is copied whole with the present flag kept, and edits by the host apply nothing.
#include <fstream>
#include <functional>

#include "ofx/params/bloom_params.h"
#include "ofx/params/film_breath_params.h"
#include "ofx/params/film_damage_params.h"
#include "ofx/params/gate_weave_params.h"
#include "ofx/params/grain_params.h"
#include "ofx/tool_presets.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

using testhost::Change;
using namespace states::detail;

// Pairs one page parameter with a getter that reads the same value out of a look's record, so a
// test can set or pick a look and then compare the parameter against the record it was copied
// from. A boolean or integer field is returned as a double, so one comparison serves every
// parameter type.
template <class Record>
struct Slider {
    // The parameter name as the instance knows it; the fixture's number(), set_number(), type()
    // and enabled() all look the parameter up by this string.
    std::string name;
    // Returns the record's value in the form the parameter reports it: booleans become 1.0 or 0.0,
    // and the damage amounts are truncated to whole numbers.
    std::function<double(const Record&)> value;
    // Exactly one slider per page has this false, the one named by the page's `free`, and it must
    // stay live and keep its own value under a look.
    bool controlled;  // greyed out while a look is chosen
};

// Reads <presets dir>/<folder>/index_<group>.json into a fresh list. A load error only records a
// non-fatal failure with its message, and the list is returned as it stands, so SetUp's count
// check is what stops a test that has no looks.
template <class List>
List shipped(const char* folder, const char* group) {
    std::ifstream file(std::string(QUENATIX_PRESETS_DIR) + "/" + folder + "/index_" + group + ".json", std::ios::binary);
    List list;
    const Error error = ofx::load_profile_list(list, file);
    EXPECT_FALSE(error) << error.message();
    return list;
}

// Finds a damage kind by its name with a linear scan; with duplicate names the first one wins. An
// unknown name fails the test but still returns a reference, so a getter lambda can go on reading
// fields without touching freed memory.
const states::PatchState& kind(const states::FilmDamage& record, const std::string& name) {
    for (const auto& k : record.damage_types)
        if (k.name == name) return k;
    // Function-local static, so the returned reference stays valid after the call; every miss
    // shares this one default-constructed kind.
    static const states::PatchState none;
    ADD_FAILURE() << "no kind " << name;
    return none;
}

// ---- one description per page -------------------------------------------------------------------------

struct BloomPage {
    // Every slider on this page takes its declared default from the default look, so the selector
    // test checks every default against that look.
    static bool defaults_from_look(const std::string&) { return true; }
    using List = BloomProfileList;
    using Record = states::Bloom;
    // The folder and group name the preset file that shipped() loads; selector, free, enabled and
    // page are the parameter and page names the tests look up on the instance.
    static constexpr const char* folder = "bloom";
    static constexpr const char* group = "film";
    static constexpr const char* selector = "bloomProfileSelector";
    static constexpr const char* free = "bloomAmplifyBrightness";
    static constexpr const char* enabled = "bloomCorrectionEnabled";
    static constexpr const char* page = "bloomGroup";
    // Expected order of the page's parameters. It is compared whole against the host's page
    // listing, so adding, removing or moving a parameter on the page means changing this list.
    static std::vector<std::string> children() {
        return {"bloomProfileSelector", "bloomHighlightsThreshold", "bloomFalloff",        "bloomDetails",
                "bloomDiffusionDepth",  "bloomAmplifyBrightness",   "bloomLightsMaskLevel", "bloomSaturation",
                "bloomImpact",          "bloomMaskMode",            "bloomCorrectionEnabled"};
    }
    // bloomMaskMode and bloomCorrectionEnabled are on the page but not here, so no look comparison
    // covers them; the mask mode greying has its own test further down.
    static std::vector<Slider<Record>> sliders() {
        return {{"bloomHighlightsThreshold", [](const Record& r) { return r.bloom.thresholds.value; }, true},
                {"bloomFalloff", [](const Record& r) { return r.falloff.value; }, true},
                {"bloomDetails", [](const Record& r) { return r.edges_mask.details_radius.value; }, true},
                {"bloomDiffusionDepth", [](const Record& r) { return r.bloom.diffusion_amount.value; }, true},
                {"bloomAmplifyBrightness", [](const Record& r) { return r.bloom.brightness_amplify.value; }, false},
                {"bloomLightsMaskLevel", [](const Record& r) { return r.lights_mask_level.value; }, true},
                {"bloomSaturation", [](const Record& r) { return r.saturation.value; }, true},
                {"bloomImpact", [](const Record& r) { return r.impact.value; }, true}};
    }
    // Picks this tool's record out of the whole state, so the shared tests can read any page's
    // record through one call.
    static const Record& record(const State& s) { return s.bloom_options; }
    // Reads the same field as the uncontrolled slider's getter, but as a float, for the
    // EXPECT_FLOAT_EQ against the value the test moved it to.
    static float free_field(const Record& r) { return r.bloom.brightness_amplify.value; }
    // what only a look's record carries (no slider drives it)
    static void expect_look(const Record& got, const Record& look) {
        // Checks fields that no slider drives, plus threshold and falloff. A controlled slider
        // changed while the look is chosen must not leak into these.
        EXPECT_EQ(got.basic_size, look.basic_size);
        EXPECT_EQ(got.edges_mask.edge_radius, look.edges_mask.edge_radius);
        EXPECT_EQ(got.bloom.inverse_mask.edge_radius, look.bloom.inverse_mask.edge_radius);
        EXPECT_EQ(got.bloom.thresholds.value, look.bloom.thresholds.value);
        EXPECT_EQ(got.falloff.value, look.falloff.value);
    }
};

// Film breath uses five sliders, and all except filmBreathImpact are greyed while a look is
// chosen.
struct FilmBreathPage {
    static bool defaults_from_look(const std::string&) { return true; }
    using List = FilmBreathProfileList;
    using Record = states::FilmBreath;
    static constexpr const char* folder = "film_breath";
    static constexpr const char* group = "film";
    static constexpr const char* selector = "filmBreathProfileSelector";
    static constexpr const char* free = "filmBreathImpact";
    static constexpr const char* enabled = "filmBreathEnabled";
    static constexpr const char* page = "filmBreath";
    static std::vector<std::string> children() {
        return {"filmBreathProfileSelector", "filmBreathPeriod", "filmBreathExposure", "filmBreathContrast",
                "filmBreathColor",           "filmBreathImpact", "filmBreathEnabled"};
    }
    // filmBreathPeriod compares the record's period directly; the other controlled sliders read
    // the impact value of their curve.
    static std::vector<Slider<Record>> sliders() {
        return {{"filmBreathPeriod", [](const Record& r) { return r.period; }, true},
                {"filmBreathExposure", [](const Record& r) { return r.exposure.impact.value; }, true},
                {"filmBreathContrast", [](const Record& r) { return r.contrast.impact.value; }, true},
                {"filmBreathColor", [](const Record& r) { return r.color.impact.value; }, true},
                {"filmBreathImpact", [](const Record& r) { return r.impact.value; }, false}};
    }
    // Reads the film breath record out of the whole state.
    static const Record& record(const State& s) { return s.film_breath; }
    static float free_field(const Record& r) { return r.impact.value; }
    // The record's length must match the look's, as must the period and the colour impact that a
    // look fixes.
    static void expect_look(const Record& got, const Record& look) {
        EXPECT_EQ(got.length, look.length);
        EXPECT_EQ(got.period, look.period);
        EXPECT_EQ(got.color.impact.value, look.color.impact.value);
    }
};

// Gate weave adds a boolean keep-size switch to the look's controlled parameters.
struct GateWeavePage {
    static bool defaults_from_look(const std::string&) { return true; }
    using List = GateWeaveProfileList;
    using Record = states::GateWeave;
    static constexpr const char* folder = "gate_weave";
    static constexpr const char* group = "film";
    static constexpr const char* selector = "gateWeaveProfileSelector";
    static constexpr const char* free = "gateWeaveImpact";
    static constexpr const char* enabled = "gateWeaveEnabled";
    static constexpr const char* page = "gateWeave";
    static std::vector<std::string> children() {
        return {"gateWeaveProfileSelector", "gateWeavePeriod", "gateWeaveOffset_x", "gateWeaveOffset_y",
                "gateWeaveRotate",          "gateWeaveImpact", "gateWeaveKeepSize", "gateWeaveEnabled"};
    }
    static std::vector<Slider<Record>> sliders() {
        // gateWeaveKeepSize is read through number(), so the record's auto_zoom flag is mapped to
        // 1.0 or 0.0 to compare with it.
        return {{"gateWeaveKeepSize", [](const Record& r) { return r.auto_zoom ? 1.0 : 0.0; }, true},
                {"gateWeavePeriod", [](const Record& r) { return r.period; }, true},
                {"gateWeaveOffset_x", [](const Record& r) { return r.translate_curve_x.impact.value; }, true},
                {"gateWeaveOffset_y", [](const Record& r) { return r.translate_curve_y.impact.value; }, true},
                {"gateWeaveRotate", [](const Record& r) { return r.rotate.impact.value; }, true},
                {"gateWeaveImpact", [](const Record& r) { return r.impact.value; }, false}};
    }
    // Reads the gate weave record out of the whole state.
    static const Record& record(const State& s) { return s.gate_weave; }
    static float free_field(const Record& r) { return r.impact.value; }
    // Along with the slider-driven fields, this checks the length, which only the look's record
    // carries.
    static void expect_look(const Record& got, const Record& look) {
        EXPECT_EQ(got.length, look.length);
        EXPECT_EQ(got.period, look.period);
        EXPECT_EQ(got.rotate.impact.value, look.rotate.impact.value);
        EXPECT_EQ(got.auto_zoom, look.auto_zoom);
    }
};

// Grain's page has two hidden parameters, grainClusterSize and grainIsClustered, that are left out
// of sliders(). GrainPageTest covers them on their own.
struct GrainPage {
    static bool defaults_from_look(const std::string&) { return true; }
    using List = GrainProfileList;
    using Record = states::Grain;
    static constexpr const char* folder = "grain";
    static constexpr const char* group = "film";
    static constexpr const char* selector = "grainProfileSelector";
    static constexpr const char* free = "grainAmount";
    static constexpr const char* enabled = "grainEnabled";
    static constexpr const char* page = "grainGroup";
    static std::vector<std::string> children() {
        return {"grainProfileSelector", "grainSizeScale",      "grainAmount",        "grainResolutionFactor",
                "grainShadows",         "grainMidtones",       "grainHighlights",    "grainColorAmount",
                "grainResolutionType",  "grainTypeGenerator",  "grainClusterSize",   "grainIsClustered",
                "grainEnabled"};
    }
    // grainResolutionType and grainTypeGenerator are choice parameters; number() reads any type
    // other than double or boolean with get_int. Their getters return the whole record field for
    // the comparison.
    static std::vector<Slider<Record>> sliders() {
        return {{"grainSizeScale", [](const Record& r) { return r.scale.value; }, true},
                {"grainAmount", [](const Record& r) { return r.amount.value; }, false},
                {"grainResolutionFactor", [](const Record& r) { return r.resolution_factor.value; }, true},
                {"grainShadows", [](const Record& r) { return r.shadows.value; }, true},
                {"grainMidtones", [](const Record& r) { return r.midtones.value; }, true},
                {"grainHighlights", [](const Record& r) { return r.highlights.value; }, true},
                {"grainColorAmount", [](const Record& r) { return r.color.value; }, true},
                {"grainResolutionType", [](const Record& r) { return r.resolution_type; }, true},
                {"grainTypeGenerator", [](const Record& r) { return r.type; }, true}};
    }
    // Reads the grain record out of the whole state.
    static const Record& record(const State& s) { return s.grain_options; }
    static float free_field(const Record& r) { return r.amount.value; }
    // cluster_size has no slider in sliders(), so this is the only place the shared tests check
    // that a look's value reaches the record.
    static void expect_look(const Record& got, const Record& look) {
        EXPECT_EQ(got.cluster_size, look.cluster_size);
        EXPECT_EQ(got.resolution_type, look.resolution_type);
        EXPECT_EQ(got.scale.value, look.scale.value);
        EXPECT_EQ(got.resolution_factor.value, look.resolution_factor.value);
    }
};

// Only parameter names that start with "filmDamageGroup" take their defaults from the look;
// rfind(prefix, 0) == 0 is a prefix test. For example, "filmDamageGroupDust_amount" passes, while
// "filmDamageGlobalPeriod" and "amountImpactDamageGroup" keep their declared defaults.
struct FilmDamagePage {
    // the global sliders keep the defaults they were declared with
    static bool defaults_from_look(const std::string& name) { return name.rfind("filmDamageGroup", 0) == 0; }
    using List = FilmDamageProfileList;
    using Record = states::FilmDamage;
    // The damage presets sit under the "dirt" group, which is also the repository name the
    // no-presets log message reports.
    static constexpr const char* folder = "damage";
    static constexpr const char* group = "dirt";
    // The selector, free slider and switch names do not follow the pattern of the other pages, so
    // each is spelled out here.
    static constexpr const char* selector = "filmDamageGlobalPresetSelector";
    static constexpr const char* free = "amountImpactDamageGroup";
    static constexpr const char* enabled = "filmDamageEnabled";
    static constexpr const char* page = "filmDamageGroup";
    // Builds the list in page order: the selector, then five parameters for each of Dust, Hairs
    // and Scratches, then six globals. That makes 1 + 15 + 6 = 22 names.
    static std::vector<std::string> children() {
        std::vector<std::string> names = {"filmDamageGlobalPresetSelector"};
        for (const char* kind : {"Dust", "Hairs", "Scratches"})
            for (const char* suffix : {"_amount", "_scale", "_size_balance", "_negative_balance", "_enabled"})
                names.push_back(std::string("filmDamageGroup") + kind + suffix);
        for (const char* name : {"amountImpactDamageGroup", "filmDamageGlobalPeriod", "filmDamageGlobalOpacity",
                                 "filmDamageGlobalChromaticity", "filmDamageAmountJitter", "filmDamageEnabled"})
            names.push_back(name);
        return names;
    }
    // The four global sliders come first, then five sliders per kind, for 19 entries. The switches
    // filmDamageAmountJitter and filmDamageEnabled are not included.
    static std::vector<Slider<Record>> sliders() {
        std::vector<Slider<Record>> list = {
            {"amountImpactDamageGroup", [](const Record& r) { return r.total_amount.value; }, false},
            {"filmDamageGlobalPeriod", [](const Record& r) { return r.period; }, true},
            {"filmDamageGlobalOpacity", [](const Record& r) { return r.opacity.value; }, true},
            {"filmDamageGlobalChromaticity", [](const Record& r) { return r.chromaticity.value; }, true}};
        // k is a std::string copied on each pass, and each lambda captures it by value. That copy
        // keeps the kind's name alive in the getter after the loop ends.
        for (const std::string k : {"Dust", "Hairs", "Scratches"}) {
            const std::string n = "filmDamageGroup" + k;
            // The amount parameter is an integer, so the record's amount is truncated before the
            // comparison; a look value of 12.7, for example, must show as 12 on the slider.
            list.push_back({n + "_amount", [k](const Record& r) { return std::trunc(kind(r, k).amount.value); }, true});
            list.push_back({n + "_scale", [k](const Record& r) { return kind(r, k).scale.value; }, true});
            list.push_back({n + "_size_balance", [k](const Record& r) { return kind(r, k).size_balance.value; }, true});
            list.push_back(
                {n + "_negative_balance", [k](const Record& r) { return kind(r, k).negative_balance.value; }, true});
            // The per-kind enabled flag is a boolean parameter, so it compares as 1.0 or 0.0.
            list.push_back({n + "_enabled", [k](const Record& r) { return kind(r, k).enabled ? 1.0 : 0.0; }, true});
        }
        return list;
    }
    // Reads the damage record out of the whole state.
    static const Record& record(const State& s) { return s.film_damage; }
    static float free_field(const Record& r) { return r.total_amount.value; }
    // Checks fields no slider drives, such as length, period jitter and freeze, and then the kinds
    // themselves.
    static void expect_look(const Record& got, const Record& look) {
        EXPECT_EQ(got.length, look.length);
        EXPECT_EQ(got.period_jitter, look.period_jitter);
        EXPECT_EQ(got.freeze, look.freeze);
        // The kind counts must match before the loop indexes both lists; kinds are then compared
        // by position, so their order must match too. This ASSERT only leaves the helper, not the
        // calling test.
        ASSERT_EQ(got.damage_types.size(), look.damage_types.size());
        for (std::size_t i = 0; i < got.damage_types.size(); ++i) {
            EXPECT_EQ(got.damage_types[i].id, look.damage_types[i].id);
            EXPECT_EQ(got.damage_types[i].amount.value, look.damage_types[i].amount.value);
            EXPECT_EQ(got.damage_types[i].enabled, look.damage_types[i].enabled);
        }
    }
};

// ---- the fixture ------------------------------------------------------------------------------------------

template <class Page>
class PresetPageTest : public PluginTest {
protected:
    using Record = typename Page::Record;

    // Every page is tested through the preset-tools bundle and its single plug-in id.
    std::string bundle_path() const override { return QUENATIX_PRESET_TOOLS_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_preset_tools"; }

    // Creates one instance per test and loads the page's shipped looks. At least two are required
    // so that other_look() can return a look that is not already chosen.
    void SetUp() override {
        PluginTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
        looks = shipped<typename Page::List>(Page::folder, Page::group);
        ASSERT_GE(looks.profiles.size(), 2u);
    }

    // The update pass of a render whose source clip is not connected: the state is updated, then the
    // render fails before any GPU work.
    State refreshed(double time = 0) {
        // No source image is set, so per the comment above only the state update runs; an 8×6
        // output is enough.
        testhost::FloatImage output(OfxRectI{0, 0, 8, 6});
        testhost::RenderRequest request;
        request.time = time;
        request.output = output.view();
        const auto result = instance->render(request);
        // The call itself must return a result, while its status may be a failure. state_of then
        // reads the state the update left behind.
        EXPECT_TRUE(result) << result.error().message();
        return state_of(*instance);
    }

    // The parameter's OFX type string, used to choose which getter or setter to call.
    std::string type(const std::string& name) { return instance->param(name).value().type; }

    // Reads any slider as a double: doubles as they are, booleans as 1.0 or 0.0, and every other
    // type through get_int.
    double number(const std::string& name) {
        const std::string t = type(name);
        if (t == kOfxParamTypeDouble) return instance->get_double(name).value();
        if (t == kOfxParamTypeBoolean) return instance->get_bool(name).value() ? 1.0 : 0.0;
        return instance->get_int(name).value();
    }

    // Writes the matching setter for the parameter's type. For a boolean, any nonzero value is
    // true; for other non-double types the value is cast to int, so 2.9 becomes 2.
    void set_number(const std::string& name, double v, const Change& change = {}) {
        const std::string t = type(name);
        Result<OfxStatus> status = OfxStatus(kOfxStatOK);
        if (t == kOfxParamTypeDouble)
            status = instance->set_double(name, v, change);
        else if (t == kOfxParamTypeBoolean)
            status = instance->set_bool(name, v != 0, change);
        else
            status = instance->set_int(name, static_cast<int>(v), change);
        // A failed set stops this helper and fails the test, but the caller's later lines still
        // run.
        ASSERT_TRUE(status) << status.error().message();
        ASSERT_EQ(*status, kOfxStatOK) << name;
    }

    // Sets the selector to a look id or "custom". Tests pass Change{kOfxChangePluginEdited, {}} to
    // make an edit that is not the user's; without a change argument, the look is applied.
    void choose(const std::string& id, const Change& change = {}) {
        const auto status = instance->set_string(Page::selector, id, change);
        ASSERT_TRUE(status) << status.error().message();
        ASSERT_EQ(*status, kOfxStatOK);
    }

    // False means the parameter is greyed out on the page.
    bool enabled(const std::string& name) { return instance->param(name).value().enabled; }

    // A look other than the default one.
    const auto& other_look() {
        // Returns the first look whose id differs from the default. If every look shares the
        // default id, it falls back to the first look.
        for (const auto& item : looks.profiles)
            if (item.id != looks.default_id) return item;
        return looks.profiles.front();
    }

    // Owned by the fixture and recreated in each test's SetUp.
    std::unique_ptr<testhost::Instance> instance;
    // Parsed once per test from the shipped file and used as the source of truth for ids, names
    // and records.
    typename Page::List looks;
};

using Pages = ::testing::Types<BloomPage, FilmBreathPage, GateWeavePage, GrainPage, FilmDamagePage>;
// Every TYPED_TEST below runs once for each of the five page descriptions.
TYPED_TEST_SUITE(PresetPageTest, Pages);

// Every page that carries the name is compared whole. If none is found, the failure names the
// missing page.
TYPED_TEST(PresetPageTest, PageDeclaresItsParametersInOrder) {
    bool found = false;
    for (const testhost::PageInfo& page : this->instance->pages()) {
        if (page.name != TypeParam::page) continue;
        found = true;
        EXPECT_EQ(page.children, TypeParam::children());
    }
    EXPECT_TRUE(found) << TypeParam::page;
}

// The expected options are "custom"/"Custom" followed by each look's id and name in file order. A
// fresh instance must have the default look both selected and declared as the selector's default.
TYPED_TEST(PresetPageTest, SelectorOffersCustomAndTheLooksWithTheDefaultChosen) {
    const testhost::ParamInfo selector = this->instance->param(TypeParam::selector).value();
    std::vector<std::string> enums = {"custom"};
    std::vector<std::string> labels = {"Custom"};
    for (const auto& item : this->looks.profiles) {
        enums.push_back(item.id);
        labels.push_back(item.name);
    }
    EXPECT_EQ(selector.option_enums, enums);
    EXPECT_EQ(selector.options, labels);
    EXPECT_EQ(this->instance->get_string(TypeParam::selector).value(), this->looks.default_id);
    EXPECT_EQ(selector.default_text, this->looks.default_id);
    const auto look = this->looks.find_item(this->looks.default_id).value().profile;
    for (const auto& slider : TypeParam::sliders()) {
        SCOPED_TRACE(slider.name);
        // With the default look chosen at creation, the controlled sliders start greyed and only
        // the free slider is live.
        EXPECT_EQ(this->enabled(slider.name), !slider.controlled);
        // the default look's values become the defaults (what the host does with them is its own business)
        if (TypeParam::defaults_from_look(slider.name))
            EXPECT_EQ(this->instance->param(slider.name)->default_value, std::vector<double>{slider.value(look)});
    }
    // The tool's switch never belongs to a look, so it stays live.
    EXPECT_TRUE(this->enabled(TypeParam::enabled));
}

// Starts in custom with every slider live, then picks a non-default look and returns to custom.
TYPED_TEST(PresetPageTest, PickingALookSetsEverySliderAndCustomHandsThemBack) {
    const auto& look = this->other_look();
    const auto sliders = TypeParam::sliders();
    this->choose("custom");
    for (const auto& slider : sliders) EXPECT_TRUE(this->enabled(slider.name)) << slider.name;
    // a key on a controlled slider goes when a look is picked
    const Slider<typename TypeParam::Record>* keyed = nullptr;
    // Takes the first controlled double slider, since only a double can be keyed here.
    for (const auto& slider : sliders)
        if (slider.controlled && this->type(slider.name) == kOfxParamTypeDouble && !keyed) keyed = &slider;
    ASSERT_NE(keyed, nullptr);
    // Sets one key at time 3.0 with value 1.0. Picking the look must remove it, or the slider
    // would animate away from the look's value.
    ASSERT_TRUE(this->instance->set_double_key(keyed->name, 3.0, 1.0));

    // The default Change argument makes this a pick that applies the look.
    this->choose(look.id);
    for (const auto& slider : sliders) {
        SCOPED_TRACE(slider.name);
        // Exact equality is used because the look's values are copied as they are, with no
        // arithmetic.
        EXPECT_EQ(this->number(slider.name), slider.value(look.profile));
        EXPECT_EQ(this->enabled(slider.name), !slider.controlled);
    }
    // Zero keys remain on the keyed slider after the look is picked.
    EXPECT_EQ(this->instance->key_count(keyed->name).value(), 0u);

    // Going back to custom restores no earlier values: the sliders stay where the look put them
    // and just become editable.
    this->choose("custom");
    for (const auto& slider : sliders) {
        SCOPED_TRACE(slider.name);
        EXPECT_TRUE(this->enabled(slider.name));
        EXPECT_EQ(this->number(slider.name), slider.value(look.profile));
    }
}

// Picks a non-default look, moves the free slider, and tries to move a controlled one with a
// change that is not the user's.
TYPED_TEST(PresetPageTest, FreeSliderWinsOverTheLookAndThePresentFlagStays) {
    const auto& look = this->other_look();
    this->choose(look.id);
    const testhost::ParamInfo free = this->instance->param(TypeParam::free).value();
    // Puts the value a quarter of the way into the free slider's range, plus one. With min 0 and
    // max 100 this gives 26; the ASSERT_NE makes sure it is not already the look's value.
    const double moved = free.min.at(0) + 0.25 * (free.max.at(0) - free.min.at(0)) + 1.0;
    ASSERT_NE(moved, TypeParam::free_field(look.profile));
    this->set_number(TypeParam::free, moved);
    // a controlled slider moved by someone else is ignored while the look is chosen
    for (const auto& slider : TypeParam::sliders())
        if (slider.controlled && this->type(slider.name) == kOfxParamTypeDouble) {
            // Only the first controlled double slider is pushed one unit off the look's value.
            // expect_look below must still see the look's value.
            this->set_number(slider.name, slider.value(look.profile) + 1.0, Change{kOfxChangePluginEdited, {}});
            break;
        }
    // present must be set even though the values come from a look record, and the free field must
    // carry the moved value rather than the look's.
    const State s = this->refreshed();
    const auto& record = TypeParam::record(s);
    EXPECT_TRUE(record.present);
    EXPECT_TRUE(record.enabled);
    EXPECT_FLOAT_EQ(TypeParam::free_field(record), static_cast<float>(moved));
    TypeParam::expect_look(record, look.profile);

    // the switch still acts in a look
    ASSERT_TRUE(this->instance->set_bool(TypeParam::enabled, false));
    // Turning the tool's switch off is still honoured while a look is chosen.
    EXPECT_FALSE(TypeParam::record(this->refreshed()).enabled);
}

// In custom, a controlled slider is keyed 10 at time 0 and 30 at time 10. An update at time 5 must
// read 20, the linear midpoint, within 1e-4.
TYPED_TEST(PresetPageTest, CustomReadsTheSlidersAtTheRenderTime) {
    this->choose("custom");
    const auto sliders = TypeParam::sliders();
    const Slider<typename TypeParam::Record>* animated = nullptr;
    for (const auto& slider : sliders)
        if (slider.controlled && this->type(slider.name) == kOfxParamTypeDouble && !animated) animated = &slider;
    ASSERT_NE(animated, nullptr);
    ASSERT_TRUE(this->instance->set_double_key(animated->name, 0.0, 10.0));
    ASSERT_TRUE(this->instance->set_double_key(animated->name, 10.0, 30.0));
    const State s = this->refreshed(5.0);
    // The getter reads the record, so this checks that the animated value reached the state, not
    // just the parameter.
    EXPECT_NEAR(animated->value(TypeParam::record(s)), 20.0, 1e-4);
    EXPECT_TRUE(TypeParam::record(s).present);
}

// Records every slider in custom, then switches the selector with a plug-in edit change.
TYPED_TEST(PresetPageTest, HostEditsOfTheSelectorApplyNoLook) {
    const auto& look = this->other_look();
    this->choose("custom");
    std::vector<double> before;
    for (const auto& slider : TypeParam::sliders()) before.push_back(this->number(slider.name));
    // Passing kOfxChangePluginEdited marks the switch as not the user's, so no look should be
    // copied.
    this->choose(look.id, Change{kOfxChangePluginEdited, {}});
    const auto sliders = TypeParam::sliders();
    for (std::size_t i = 0; i < sliders.size(); ++i) {
        EXPECT_EQ(this->number(sliders[i].name), before[i]) << sliders[i].name;
        // nor does the greying follow an edit that is not the user's
        EXPECT_TRUE(this->enabled(sliders[i].name)) << sliders[i].name;
    }
}

// The shared options button must turn the tool's switch off both on the parameter and in the
// record.
TYPED_TEST(PresetPageTest, DisableAllSwitchesTheToolOff) {
    const auto pressed = this->instance->press_button(options_params::disable_all_button);
    ASSERT_TRUE(pressed);
    EXPECT_FALSE(this->instance->get_bool(TypeParam::enabled).value());
    EXPECT_FALSE(TypeParam::record(this->refreshed()).enabled);
    // the look stays chosen
    EXPECT_EQ(this->instance->get_string(TypeParam::selector).value(), this->looks.default_id);
}

// ---- what is particular to one page --------------------------------------------------------------------

class PresetToolsTest : public PresetPageTest<FilmDamagePage> {};

// In custom, each kind's record is filled from its own sliders; Dust is left alone and must stay
// enabled.
TEST_F(PresetToolsTest, DamageCustomModeWritesEachKindFromItsSliders) {
    choose("custom");
    set_number("filmDamageGroupHairs_amount", 7);
    set_number("filmDamageGroupHairs_scale", 61.5);
    set_number("filmDamageGroupScratches_negative_balance", 33);
    set_number("filmDamageGroupScratches_enabled", 0);
    set_number("filmDamageGlobalOpacity", 42);
    // Every value above was set with the default change argument, so custom reads all of them.
    const State s = refreshed();
    const states::FilmDamage& d = s.film_damage;
    // 7 and 61.5 are exact in float, so plain equality is used.
    EXPECT_EQ(kind(d, "Hairs").amount.value, 7.0f);
    EXPECT_EQ(kind(d, "Hairs").scale.value, 61.5f);
    EXPECT_EQ(kind(d, "Scratches").negative_balance.value, 33.0f);
    EXPECT_FALSE(kind(d, "Scratches").enabled);
    EXPECT_TRUE(kind(d, "Dust").enabled);
    EXPECT_EQ(d.opacity.value, 42.0f);
    // a kind keeps its id and what no slider drives
    EXPECT_EQ(kind(d, "Hairs").id, "hairs");
    // A custom edit must leave a kind's id and its transform flags untouched, since no slider
    // drives them.
    EXPECT_FALSE(kind(d, "Scratches").transform_flags.vary_rotation);
}

// Under a look, edits to a kind's sliders are ignored, while the global sliders and the jitter
// switch are laid over the look's record.
TEST_F(PresetToolsTest, DamageLookIsTheWholeRecordWithTheGlobalSlidersOver) {
    const auto& look = other_look();
    choose(look.id);
    // the kinds' sliders are ignored in a look, the globals are laid over it
    set_number("filmDamageGroupDust_amount", 100, Change{kOfxChangePluginEdited, {}});
    // A global slider is applied even when changed by a plug-in edit, so the record reads 12.
    set_number("filmDamageGlobalChromaticity", 12, Change{kOfxChangePluginEdited, {}});
    ASSERT_TRUE(instance->set_bool("filmDamageAmountJitter", false));
    const State s = refreshed();
    const states::FilmDamage& d = s.film_damage;
    EXPECT_EQ(kind(d, "Dust").amount.value, kind(look.profile, "Dust").amount.value);
    EXPECT_EQ(d.chromaticity.value, 12.0f);
    EXPECT_EQ(d.period, look.profile.period);
    EXPECT_FALSE(d.amount_jitter);
    FilmDamagePage::expect_look(d, look.profile);
}

// Checks the type, labels, hints and ranges of the damage parameters, then which ones stay live.
TEST_F(PresetToolsTest, DamageKindParametersAreNamedAfterTheKind) {
    const testhost::ParamInfo amount = instance->param("filmDamageGroupScratches_amount").value();
    EXPECT_EQ(amount.type, kOfxParamTypeInteger);
    EXPECT_EQ(amount.label, "Scratches Amount");
    // The amount parameter is an integer with a maximum of 128.
    EXPECT_EQ(amount.max, std::vector<double>{128});
    const testhost::ParamInfo negative = instance->param("filmDamageGroupDust_negative_balance").value();
    EXPECT_EQ(negative.label, "White-Black");
    EXPECT_EQ(negative.hint, "Dust White-Black");
    EXPECT_EQ(instance->param("filmDamageGroupHairs_enabled")->label, "Hairs Enabled");
    EXPECT_EQ(instance->param("filmDamageEnabled")->short_label, "All Damage Enabled");
    EXPECT_EQ(instance->param("filmDamageAmountJitter")->short_label, "Amount Jitter");
    EXPECT_EQ(instance->param("filmDamageAmountJitter")->long_label, "Amount Jitter Enabled");
    // The global period's maximum is 120.
    EXPECT_EQ(instance->param("filmDamageGlobalPeriod")->max, std::vector<double>{120});
    // the free slider and the switches stay live in a look
    for (const char* name : {"amountImpactDamageGroup", "filmDamageAmountJitter", "filmDamageEnabled"})
        EXPECT_TRUE(enabled(name)) << name;
    // "Disable All Tools" also stops the amount jitter
    ASSERT_TRUE(instance->press_button(options_params::disable_all_button));
    // The disable-all button sets the jitter switch to false, and the next update carries that
    // into the record.
    EXPECT_FALSE(instance->get_bool("filmDamageAmountJitter").value());
    EXPECT_FALSE(refreshed().film_damage.amount_jitter);
}

// Counts the patch cache resets through a probe symbol exported by the bundle's binary.
TEST_F(PresetToolsTest, DamageSwitchedOffByHandEmptiesThePatchCache) {
    auto resets = [&] {
        // RTLD_NOLOAD only returns a handle to a library that is already loaded; it does not load
        // a fresh copy. A null handle yields -1.
        void* library = dlopen(bundle_binary(bundle_path()).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(library, nullptr);
        if (!library) return -1;
        auto probe = reinterpret_cast<int (*)()>(dlsym(library, "quenatix_probe_patch_cache_resets"));
        EXPECT_NE(probe, nullptr);
        const int count = probe ? probe() : -1;
        // Releases the reference this dlopen took, so the library's load count is unchanged.
        dlclose(library);
        return count;
    };
    // The starting count must be zero or more, which also proves the probe was found.
    const int start = resets();
    ASSERT_GE(start, 0);
    // off by the plug-in, by "Disable All Tools", or on again: the cache stays
    ASSERT_TRUE(instance->set_bool("filmDamageEnabled", false, Change{kOfxChangePluginEdited, {}}));
    ASSERT_TRUE(instance->set_bool("filmDamageEnabled", true));
    ASSERT_TRUE(instance->press_button(options_params::disable_all_button));
    EXPECT_EQ(resets(), start);
    ASSERT_TRUE(instance->set_bool("filmDamageEnabled", true));
    // Only a switch-off with the default change argument empties the cache, adding exactly one to
    // the count.
    ASSERT_TRUE(instance->set_bool("filmDamageEnabled", false));
    EXPECT_EQ(resets(), start + 1);
    EXPECT_FALSE(state_of(*instance, true).film_damage.enabled);
}

class GrainPageTest : public PresetPageTest<GrainPage> {};

// Grain's hidden controls apply only in custom, and the amount slider keeps its keys when a look
// is picked.
TEST_F(GrainPageTest, AmountKeepsItsKeysAndTheHiddenControlsFollowOnlyCustom) {
    EXPECT_TRUE(instance->param("grainClusterSize")->secret);
    EXPECT_TRUE(instance->param("grainIsClustered")->secret);
    EXPECT_EQ(instance->param("grainResolutionFactor")->min, std::vector<double>{0});
    EXPECT_EQ(instance->param("grainResolutionFactor")->max, std::vector<double>{100});
    const testhost::ParamInfo generator = instance->param("grainTypeGenerator").value();
    // The generator's options are Analogue and Noise, and its hint must contain the Noise entry.
    EXPECT_EQ(generator.options, (std::vector<std::string>{"Analogue", "Noise"}));
    EXPECT_NE(generator.hint.find("Noise: Noise Grain"), std::string::npos) << generator.hint;

    const auto& look = other_look();
    // Key the free slider at times 2 and 8 before picking a look; those keys must survive the
    // pick.
    ASSERT_TRUE(instance->set_double_key("grainAmount", 2.0, 40.0));
    ASSERT_TRUE(instance->set_double_key("grainAmount", 8.0, 60.0));
    choose(look.id);
    // (setting the value of an animated slider may add a key of its own)
    EXPECT_GE(instance->key_count("grainAmount").value(), 2u);
    // At time 8 the keyed value, 60, is still in place after the look is applied.
    EXPECT_EQ(instance->get_double("grainAmount", 8.0).value(), 60.0);
    // Both hidden controls are changed while a look is chosen; the record must still show the
    // look's values.
    set_number("grainClusterSize", 2.9);
    ASSERT_TRUE(instance->set_bool("grainIsClustered", !look.profile.is_clustered));
    State s = refreshed();
    EXPECT_EQ(s.grain_options.cluster_size, look.profile.cluster_size);
    EXPECT_EQ(s.grain_options.is_clustered, look.profile.is_clustered);

    // Back in custom, the hidden values set above take effect: 2.9 and the flipped clustered flag.
    choose("custom");
    s = refreshed();
    EXPECT_EQ(s.grain_options.cluster_size, 2.9f);
    EXPECT_EQ(s.grain_options.is_clustered, !look.profile.is_clustered);
}

class BloomPageTest : public PresetPageTest<BloomPage> {};

// For each change reason, including time changes, turning bloomCorrectionEnabled off greys
// bloomMaskMode and clears the record's flag, and turning it on undoes both.
TEST_F(BloomPageTest, EnabledSwitchGreysMaskModeWhoeverChangesIt) {
    for (const char* reason : {kOfxChangeUserEdited, kOfxChangePluginEdited, kOfxChangeTime}) {
        SCOPED_TRACE(reason);
        ASSERT_TRUE(instance->set_bool("bloomCorrectionEnabled", false, Change{reason, {}}));
        EXPECT_FALSE(enabled("bloomMaskMode"));
        EXPECT_FALSE(state_of(*instance, true).bloom_options.enabled);
        ASSERT_TRUE(instance->set_bool("bloomCorrectionEnabled", true, Change{reason, {}}));
        EXPECT_TRUE(enabled("bloomMaskMode"));
        EXPECT_TRUE(state_of(*instance, true).bloom_options.enabled);
    }
}

// Without preset files the selectors stay empty, each page says so once when filling it, and every
// render in that state says so again while the record keeps its values.
class NoPresetsTest : public PluginTest {
protected:
    // Uses the same bundle and plug-in as the page tests.
    std::string bundle_path() const override { return QUENATIX_PRESET_TOOLS_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_preset_tools"; }
    // The installation path points at an empty temp folder before the base setup runs. This keeps
    // the environment variable in place for whatever that setup does.
    void SetUp() override {
        installation = std::make_unique<ScopedEnv>("QUENATIX_INSTALLATION_PATH", folder.path().c_str());
        PluginTest::SetUp();
    }
    // Declared before `installation`, so the folder is built first and destroyed last, outliving
    // the variable that points at it.
    TempDir folder;
    std::unique_ptr<ScopedEnv> installation;
};

// Reads the log right after creation, when each selector has just been filled.
TEST_F(NoPresetsTest, SelectorsStayEmptyAndEachPageSaysWhy) {
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    const std::string log = read_file(plugin_log_path());
    // One message per page. Each names the repository group, "film" or "dirt", that it failed to
    // find.
    const std::vector<std::pair<const char*, std::string>> pages = {
        {"bloomProfileSelector", "Bloom::selector: No profile repo found: Quenatix error: Could not find profile "
                                 "repository: film"},
        {"filmBreathProfileSelector", "FilmBreath::selector: No profile repo found: Quenatix error: Could not find "
                                      "profile repository: film"},
        {"gateWeaveProfileSelector", "GateWeave::selector: No profile repo found: Quenatix error: Could not find "
                                     "profile repository: film"},
        {"grainProfileSelector", "Grain::update_selectors: No profile repo found: Quenatix error: Could not find "
                                 "profile repository: film"},
        {"filmDamageGlobalPresetSelector", "FilmDamage::selector: No profile repo found: Quenatix error: Could not "
                                           "find profile repository: dirt"},
    };
    for (const auto& [selector, message] : pages) {
        SCOPED_TRACE(selector);
        // With no repository, the options are empty, and that includes "custom".
        EXPECT_TRUE(instance->param(selector)->option_enums.empty());
        EXPECT_NE(log.find(message), std::string::npos) << log;
    }
    // with no look to copy, the controlled sliders are greyed and the records keep their values
    EXPECT_FALSE(instance->param("bloomHighlightsThreshold")->enabled);
    // A plug-in edit to a controlled slider must change nothing, because with no look the slider
    // stays greyed.
    ASSERT_TRUE(instance->set_double("bloomHighlightsThreshold", 12.0, Change{kOfxChangePluginEdited, {}}));
    testhost::FloatImage output(OfxRectI{0, 0, 8, 6});
    testhost::RenderRequest request;
    request.output = output.view();
    // A render with no source still has to return a result, so the update pass runs.
    ASSERT_TRUE(instance->render(request));
    const State s = state_of(*instance);
    // The threshold stays at the value of a default-constructed Bloom, not the 12 set above.
    EXPECT_EQ(s.bloom_options.bloom.thresholds.value, states::Bloom().bloom.thresholds.value);
    // The search starts at the earlier log's length, so only messages written during the render
    // count.
    const std::string after = read_file(plugin_log_path());
    for (const char* message : {"GrainContext::update_state: grain profile repository not initialized",
                                "GateWeave::update_state: No profile repo found", "FilmDamage::update_state: No "
                                "profile repo found", "Bloom::selector: No profile repo found"})
        EXPECT_NE(after.find(message, log.size()), std::string::npos) << message;
}

} // namespace
} // namespace quenatix::test
