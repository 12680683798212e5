// What the tool pages make of edits, through the host and the all-tools probe bundle: each edit
// reaches its record at the next render, the vignette centre turns with a horizontal film, the gate
// lists come from the gate repository and survive a reopened project, the monitor switches exclude
// each other, the blur gang, missing parameters, "Disable All Tools", and the gate cache reset.
#include <dlfcn.h>

#include <functional>
#include <regex>
#include <variant>

#include "launcher/stand_in.h"
#include "overscan/gate_repository.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

using testhost::Change;

// Identifier of the all-tools plug-in, which the fixture passes to the host to create each
// instance.
const char* const kAllToolsId = "com.quenatix.test.tolvenmark_all_tools";

// Points the shared plug-in fixture at the all-tools bundle. It adds three helpers: instance
// creation from a prepared setup, a render that makes the pages write their records, and a read of
// the bundle's gate cache reset counter.
class ToolPagesTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_ALL_TOOLS_BUNDLE; }
    std::string plugin_id() const override { return kAllToolsId; }

    // Creates an instance in the filter context from a setup of saved values or missing
    // parameters. On failure it records a non-fatal failure and returns nullptr, so each caller's
    // ASSERT_NE stops that test.
    std::unique_ptr<testhost::Instance> create_with(const testhost::InstanceSetup& setup) {
        auto instance = host->create_instance(plugin_id(), kOfxImageEffectContextFilter, setup);
        // The streamed message is evaluated only when the check fails, so error() is reached only
        // when the result holds an error.
        EXPECT_TRUE(instance) << instance.error().message();
        // Moves the unique_ptr out of the result rather than copying it.
        return instance ? std::move(instance).value() : nullptr;
    }

    // Runs the pages' update pass: a render without a connected source updates the state and then
    // fails before any GPU work.
    State refreshed(testhost::Instance& instance, double time = 0) {
        // Any small output will do, since the render stops before it writes pixels.
        testhost::FloatImage output(OfxRectI{0, 0, 7, 5});
        testhost::RenderRequest request;
        request.time = time;
        request.output = output.view();
        // The return status of the render is not compared with kOfxStatOK, as expect_ok does
        // elsewhere, because the render is expected to fail once the state is updated.
        const auto result = instance.render(request);
        EXPECT_TRUE(result) << result.error().message();
        // Reads the state the pages wrote during that render, so callers see the records as the
        // next real render would use them.
        return state_of(instance);
    }

    // The bundle's count of gate cache resets.
    int gate_cache_resets() {
        // RTLD_NOLOAD returns a handle only to the copy of the bundle the host already loaded, so
        // the probe reads that copy's counter instead of a fresh one that would start at zero.
        void* library = dlopen(bundle_binary(bundle_path()).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(library, nullptr);
        // -1 stands for "not readable"; callers assert a count of zero or more before relying on
        // it.
        if (!library) return -1;
        auto probe = reinterpret_cast<int (*)()>(dlsym(library, "quenatix_probe_gate_cache_resets"));
        EXPECT_NE(probe, nullptr);
        const int count = probe ? probe() : -1;
        // Drops only the reference this dlopen took; the host's own reference keeps the bundle
        // loaded.
        dlclose(library);
        return count;
    }
};

// The ASSERT inside this helper returns from the helper only, so a failed call still lets the rest
// of the test run; the name goes into both messages to tell cases apart.
void expect_ok(const Result<OfxStatus>& status, const std::string& name) {
    ASSERT_TRUE(status) << name << ": " << status.error().message();
    EXPECT_EQ(*status, kOfxStatOK) << name;
}

using Value = std::variant<double, int, bool>;

Result<OfxStatus> set(testhost::Instance& instance, const std::string& name, const Value& value,
                      const Change& change = {}) {
    if (const double* d = std::get_if<double>(&value)) return instance.set_double(name, *d, change);
    if (const int* i = std::get_if<int>(&value)) return instance.set_int(name, *i, change);
    // Neither a double nor an int leaves bool, the only other alternative.
    return instance.set_bool(name, std::get<bool>(value), change);
}

// One edit: the parameter, the value it is set to, and a projection that reads the affected record
// field as a double, so bool and int fields compare as 0 or 1.
struct EditCase {
    const char* param;
    Value value;
    double expected;  // the record field after the next render
    std::function<double(const State&)> field;
};

// Each case sets one parameter and checks that the matching record field holds the new value after
// the next render. Two cases invert their value or name: exportDisableInputTransform set to true
// expects camera_profile 0, and overscanGateChangingOn set to false expects static_gate 0.
TEST_F(ToolPagesTest, EditsReachTheirRecordsAtTheNextRender) {
    const std::vector<EditCase> cases = {
        {"compressionLevel", 75.5, 75.5, [](const State& s) { return s.film_compression.impact.value; }},
        {"compressionWhitePoint", 110.0, 110, [](const State& s) { return s.film_compression.white_point.value; }},
        {"compressionToneRange", 40.0, 40, [](const State& s) { return s.film_compression.range.value; }},
        {"compressionPreserveSaturation", 20.0, 20,
         [](const State& s) { return s.film_compression.color_density.value; }},
        {"filmCompressionGroupEnabled", true, 1, [](const State& s) { return s.film_compression.enabled; }},
        {"blackPoint", 5.0, 5, [](const State& s) { return s.expand.blacks.value; }},
        {"whitePoint", 90.0, 90, [](const State& s) { return s.expand.whites.value; }},
        {"colorMode", 1, 1, [](const State& s) { return s.expand.value.mode; }},
        {"expandEnabled", false, 0, [](const State& s) { return s.expand.enabled; }},
        {"overscanScale", 30.0, 30, [](const State& s) { return s.overscan.scale.value; }},
        {"overscanLensZoom", 80.0, 80, [](const State& s) { return s.overscan.lens_zoom.value; }},
        {"overscanLensOffsetX", -20.0, -20, [](const State& s) { return s.overscan.offset_x.value; }},
        {"overscanLensOffsetY", 15.0, 15, [](const State& s) { return s.overscan.offset_y.value; }},
        {"overscanGateDefocus", 12.0, 12, [](const State& s) { return s.overscan.gate_defocus.value; }},
        {"overscanExposure", 0.5, 0.5, [](const State& s) { return s.overscan.exposure; }},
        {"overscanGateChangingOn", false, 0, [](const State& s) { return s.overscan.static_gate; }},
        {"overscanFlip", true, 1, [](const State& s) { return s.overscan.flip; }},
        {"overscanPerforationType", 2, 2, [](const State& s) { return s.overscan.perforation_mode; }},
        {"overscanOrientation", 1, 1, [](const State& s) { return s.overscan.film_orientation; }},
        {"overscanEnabled", false, 0, [](const State& s) { return s.overscan.enabled; }},
        {"vignetteExposure", 1.5, 1.5, [](const State& s) { return s.vignette_options.exposure.value; }},
        {"vignetteGradientSize", 30.0, 30, [](const State& s) { return s.vignette_options.gradient.middle.value; }},
        {"vignetteGradientFeather", 60.0, 60,
         [](const State& s) { return s.vignette_options.gradient.half_width.value; }},
        {"vignetteRatio", -40.0, -40, [](const State& s) { return s.vignette_options.ratio.value; }},
        {"vignettePositionInteraction", true, 1,
         [](const State& s) { return s.vignette_options.position.in_progress; }},
        {"vignetteMaskMode", true, 1, [](const State& s) { return s.vignette_options.mask_view.mode; }},
        {"vignetteEnabled", false, 0, [](const State& s) { return s.vignette_options.enabled; }},
        {"falseColorEnabled", true, 1, [](const State& s) { return s.output.false_colors.enabled; }},
        {"clippingColorsEnabled", true, 1, [](const State& s) { return s.output.clipping_colors.enabled; }},
        {"outputImpact", 40.0, 40, [](const State& s) { return s.output.opacity.value; }},
        {"sizeSelector", 1, 1, [](const State& s) { return s.export_options.options.resolution; }},
        {"exportDisableInputTransform", true, 0,
         [](const State& s) { return s.export_options.enabled.camera_profile; }},
        {"blurGRadius", 9.0, 9, [](const State& s) { return s.blur.green_radius.value; }},
        {"blurLegacy", true, 1, [](const State& s) { return s.blur.legacy; }},
        {"blurEnabled", true, 1, [](const State& s) { return s.blur.enabled; }},
        {"blurGang", false, 0, [](const State& s) { return s.blur.gang; }},
        {"cc_Selector", 2, 2, [](const State& s) { return s.color_checker.chart_type; }},
        {"cc_Enabled", true, 1, [](const State& s) { return s.color_checker.enabled; }},
    };
    // A fresh instance per case keeps earlier edits from changing the defaults the next case
    // starts from.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.param);
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        // Renders once before the edit to learn the field's starting value.
        const State before = refreshed(*instance);
        // Guards against a case whose expected value is already the default, which would pass
        // without proving anything. Being an ASSERT, it ends the whole test, not just this case.
        ASSERT_NE(c.field(before), c.expected) << "the edit must change the field";
        expect_ok(set(*instance, c.param, c.value), c.param);
        // Both sides are cast to float because the record stores floats; for example 75.5 is exact
        // in float, and EXPECT_FLOAT_EQ allows a few units in the last place.
        EXPECT_FLOAT_EQ(static_cast<float>(c.field(refreshed(*instance))), static_cast<float>(c.expected));
    }
}

// Reads the records of an untouched instance after one render and checks the defaults the pages
// write.
TEST_F(ToolPagesTest, FreshInstanceWritesTheDefaultsItsPagesDeclare) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    // One render is needed, because the pages write their records only then.
    const State state = refreshed(*instance);
    // the LUT export starts small although the default record holds the normal size
    EXPECT_EQ(state.export_options.options.resolution, 0);
    EXPECT_TRUE(state.export_options.enabled.camera_profile);
    // switches the main flags word turns on
    EXPECT_TRUE(state.vignette_options.enabled);
    EXPECT_TRUE(state.overscan.enabled);
    EXPECT_FALSE(state.blur.enabled);
    EXPECT_FALSE(state.film_compression.enabled);
    EXPECT_TRUE(state.expand.enabled);
    // Full output impact is the starting value.
    EXPECT_EQ(state.output.opacity.value, 100.0f);
    // every page's record is present, and only the pages' own ones are written
    EXPECT_TRUE(state.vignette_options.present && state.overscan.present && state.blur.present &&
                state.color_checker.present && state.output.false_colors.present && state.film_compression.present &&
                state.expand.present && state.output.present);
}

// With overscan on and the film horizontal, the vignette centre is turned a quarter; any other
// combination leaves it as set.
TEST_F(ToolPagesTest, VignetteCentreTurnsWithAHorizontalFilmOnly) {
    struct Case {
        bool overscan_enabled;
        int orientation;
        float x, y;
    };
    // Traced: the set centre (0.5, 0.2) becomes (0.2, -0.5), that is, x takes the old y and y
    // takes minus the old x. The other two cases keep (0.5, 0.2).
    const std::vector<Case> cases = {
        {true, 1, 0.2f, -0.5f},   // present, on and horizontal: a quarter turn
        {true, 0, 0.5f, 0.2f},    // vertical
        {false, 1, 0.5f, 0.2f},   // horizontal but off
    };
    for (const Case& c : cases) {
        // Names the case by its switch and orientation, since the expected coordinates alone do
        // not tell them apart.
        SCOPED_TRACE(std::to_string(c.overscan_enabled) + " " + std::to_string(c.orientation));
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        // vignettePosition takes two components, x then y.
        expect_ok(instance->set_doubles("vignettePosition", {0.5, 0.2}), "vignettePosition");
        expect_ok(instance->set_bool("overscanEnabled", c.overscan_enabled), "overscanEnabled");
        expect_ok(instance->set_int("overscanOrientation", c.orientation), "overscanOrientation");
        const State state = refreshed(*instance);
        EXPECT_FLOAT_EQ(state.vignette_options.position.coord.x, c.x);
        EXPECT_FLOAT_EQ(state.vignette_options.position.coord.y, c.y);
    }
}

// Lists the shape ids of a gate in repository order. An unknown gate yields an empty list, which
// the tests' ASSERT_FALSE(empty) then catches.
std::vector<std::string> shape_ids(const std::string& gate) {
    std::vector<std::string> ids;
    if (auto format = gate_repo::get(gate))
        for (const GateLayerDefinition& shape : format->gates) ids.push_back(shape.state.id);
    return ids;
}

// The gate selector must mirror the repository: ids as option enums and captions as labels, in the
// order list() returns them.
TEST_F(ToolPagesTest, GateListsComeFromTheGateRepository) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    const gate_repo& repository = get_gate_repository();
    std::vector<std::string> ids;
    std::vector<std::string> captions;
    // The expected lists are built in the same hash order the page is expected to follow.
    for (std::uint64_t hash : repository.list()) {
        auto format = repository.find(hash);
        ids.push_back(format->id);
        captions.push_back(format->caption);
    }
    // At least two gates are needed so that a gate other than the default can be picked below.
    ASSERT_GE(ids.size(), 2u);
    const auto gate = instance->param("overscanGateSelector");
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->option_enums, ids);
    EXPECT_EQ(gate->options, captions);
    EXPECT_EQ(gate->default_text, "film_gates_academy_super_35mm_137");
    EXPECT_EQ(instance->get_string("overscanGateSelector").value(), "film_gates_academy_super_35mm_137");
    // The default gate's shapes; the shape selector must list exactly these, with the first one
    // chosen.
    const std::vector<std::string> shapes = shape_ids("film_gates_academy_super_35mm_137");
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(instance->param("overscanGateShapeShapeSelector")->option_enums, shapes);
    EXPECT_EQ(instance->get_string("overscanGateShapeShapeSelector").value(), shapes.front());

    // another gate by hand: its shapes, the first selected; the record's gate at once, its shape at
    // the next render
    const std::string other = ids.back() != ids.front() ? ids.back() : ids[1];
    const std::vector<std::string> other_shapes = shape_ids(other);
    ASSERT_FALSE(other_shapes.empty());
    expect_ok(instance->set_string("overscanGateSelector", other), "overscanGateSelector");
    // The shape list and its selection are refilled as soon as the gate changes, before any
    // render.
    EXPECT_EQ(instance->param("overscanGateShapeShapeSelector")->option_enums, other_shapes);
    EXPECT_EQ(instance->get_string("overscanGateShapeShapeSelector").value(), other_shapes.front());
    // state_of right after the edit, with no render in between, shows that the gate id reaches the
    // record at once.
    EXPECT_EQ(state_of(*instance).overscan.id, other);
    const State state = refreshed(*instance);
    EXPECT_EQ(state.overscan.id, other);
    // The shape id reaches the record only at the render.
    EXPECT_EQ(state.overscan.gate_shape_id, other_shapes.front());
}

// A host without animation answers "delete all keys" with an error: the shape list is still refilled
// for the gate the user picks.
TEST_F(ToolPagesTest, HostWithoutAnimationStillListsTheShapesOfThePickedGate) {
    // A host whose "delete all keys" call fails. It replaces the fixture's host, so the bundle
    // must be loaded into it again.
    testhost::HostOptions options;
    options.delete_keys = false;
    host = std::make_unique<testhost::Host>(options);
    // A false result from load_bundle is the success case here.
    ASSERT_FALSE(host->load_bundle(bundle_path()));
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    std::string other;
    // Keeps the last listed gate that is not the default, so the edit below is a real change of
    // gate.
    for (std::uint64_t hash : get_gate_repository().list()) {
        const std::string id = get_gate_repository().find(hash)->id;
        if (id != "film_gates_academy_super_35mm_137") other = id;
    }
    ASSERT_FALSE(other.empty());
    expect_ok(instance->set_string("overscanGateSelector", other), "overscanGateSelector");
    const std::vector<std::string> shapes = shape_ids(other);
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(instance->param("overscanGateShapeShapeSelector")->option_enums, shapes);
    EXPECT_EQ(instance->get_string("overscanGateShapeShapeSelector").value(), shapes.front());
    // The failed key deletion must not surface as a host message.
    EXPECT_TRUE(host->messages().empty());
}

// A saved gate is kept. A saved shape is kept only if the saved gate lists it; otherwise the first
// shape is used, and with nothing saved the default gate and its first shape are used.
TEST_F(ToolPagesTest, ReopenedProjectKeepsItsGateAndShape) {
    // a gate with two shapes or more, saved with its last shape
    std::string gate;
    // Keeps the last gate with two or more shapes, so that its last shape differs from its first
    // and "kept" cannot be mistaken for "reset to the first".
    for (std::uint64_t hash : get_gate_repository().list()) {
        auto format = get_gate_repository().find(hash);
        if (format->gates.size() >= 2) gate = format->id;
    }
    ASSERT_FALSE(gate.empty());
    const std::vector<std::string> shapes = shape_ids(gate);
    struct Case {
        std::string saved_gate;
        std::string saved_shape;
        std::string gate;
        std::string shape;
    };
    // Traced: saving "no_such_shape" or "" under the chosen gate yields shapes.front(), while
    // shapes.back() stays shapes.back().
    const std::vector<Case> cases = {
        {gate, shapes.back(), gate, shapes.back()},                  // listed: kept
        {gate, "no_such_shape", gate, shapes.front()},              // not listed: the first
        {gate, "", gate, shapes.front()},                            // empty: the first
        {"", "", "film_gates_academy_super_35mm_137", shape_ids("film_gates_academy_super_35mm_137").front()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved_gate + " / " + c.saved_shape);
        testhost::InstanceSetup setup;
        // Saved values are text because both selectors are string parameters.
        setup.saved["overscanGateSelector"].text = c.saved_gate;
        setup.saved["overscanGateShapeShapeSelector"].text = c.saved_shape;
        auto instance = create_with(setup);
        ASSERT_NE(instance, nullptr);
        // Checked straight after creation, before any render, then again in the record after one.
        EXPECT_EQ(instance->get_string("overscanGateSelector").value(), c.gate);
        EXPECT_EQ(instance->get_string("overscanGateShapeShapeSelector").value(), c.shape);
        const State state = refreshed(*instance);
        EXPECT_EQ(state.overscan.id, c.gate);
        EXPECT_EQ(state.overscan.gate_shape_id, c.shape);
    }
}

// Each case reopens a project whose choice parameter holds an index outside its option list, and
// expects the record field to fall back to 0; for example sizeSelector 2 and -1 both give
// resolution 0, and colorMode 7 gives mode 0.
TEST_F(ToolPagesTest, ChoiceIndexesBeyondTheirListsAreBoundsChecked) {
    // This host refuses such values from the user, but a project saved with a longer list (or a
    // host that checks nothing) hands them over; the record must keep a value of its list.
    struct Case {
        const char* param;
        int index;
        double expected;
        std::function<double(const State&)> field;
    };
    const std::vector<Case> cases = {
        {"sizeSelector", 2, 0, [](const State& s) { return s.export_options.options.resolution; }},
        {"sizeSelector", -1, 0, [](const State& s) { return s.export_options.options.resolution; }},
        {"colorMode", 7, 0, [](const State& s) { return s.expand.value.mode; }},
        {"cc_Selector", 3, 0, [](const State& s) { return s.color_checker.chart_type; }},
        {"overscanPerforationType", 3, 0, [](const State& s) { return s.overscan.perforation_mode; }},
        {"overscanOrientation", 2, 0, [](const State& s) { return s.overscan.film_orientation; }},
        {"overscanOrientation", -5, 0, [](const State& s) { return s.overscan.film_orientation; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.param) + " " + std::to_string(c.index));
        testhost::InstanceSetup setup;
        // Saved as a single number, the way an integer parameter is stored.
        setup.saved[c.param].numbers = {static_cast<double>(c.index)};
        auto instance = create_with(setup);
        ASSERT_NE(instance, nullptr);
        // The parameter itself keeps the out-of-range index, so only the record is bounded.
        ASSERT_EQ(instance->get_int(c.param).value(), c.index);
        EXPECT_EQ(c.field(refreshed(*instance)), c.expected);
    }
}

// A user edit of either monitor switch, on or off, clears the other one; plug-in edits leave both
// alone.
TEST_F(ToolPagesTest, MonitorSwitchesExcludeEachOther) {
    struct Case {
        bool false_colors, clipping;  // before
        const char* edited;
        bool value;
        Change change;
        bool false_colors_after, clipping_after;
    };
    // A Change carrying the plug-in reason, used both to arrange the starting switches and for the
    // case that must not exclude.
    const Change plugin{kOfxChangePluginEdited};
    // Traced from the second case: false colours off and clipping on, then the user turns false
    // colours off, and clipping is cleared too, leaving both off. The last case makes the same
    // kind of edit as a plug-in edit and leaves both on.
    const std::vector<Case> cases = {
        {false, true, "falseColorEnabled", true, {}, true, false},
        {false, true, "falseColorEnabled", false, {}, false, false},  // every user edit clears the other
        {true, false, "clippingColorsEnabled", true, {}, false, true},
        {false, false, "clippingColorsEnabled", true, {}, false, true},
        {false, true, "falseColorEnabled", true, plugin, true, true},  // not by the plug-in or host
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edited) + (c.value ? " on" : " off"));
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        // The starting values are set as plug-in edits so that arranging them does not itself
        // clear the other switch.
        expect_ok(instance->set_bool("falseColorEnabled", c.false_colors, plugin), "falseColorEnabled");
        expect_ok(instance->set_bool("clippingColorsEnabled", c.clipping, plugin), "clippingColorsEnabled");
        expect_ok(instance->set_bool(c.edited, c.value, c.change), c.edited);
        // The exclusion shows in the parameters at once, and in the record after the render.
        EXPECT_EQ(instance->get_bool("falseColorEnabled").value(), c.false_colors_after);
        EXPECT_EQ(instance->get_bool("clippingColorsEnabled").value(), c.clipping_after);
        const State state = refreshed(*instance);
        EXPECT_EQ(state.output.false_colors.enabled, c.false_colors_after);
        EXPECT_EQ(state.output.clipping_colors.enabled, c.clipping_after);
    }
}

// With the gang on, a user edit of any blur radius is copied to the other two; unganged or plug-in
// edits are not copied. The untouched radii start at 4, as the unganged case shows.
TEST_F(ToolPagesTest, BlurGangCarriesAUserEditedRadius) {
    struct Case {
        bool gang;
        const char* edited;
        double value;
        Change change;
        double red, green, blue;
    };
    const Change plugin{kOfxChangePluginEdited};
    // Traced from the fourth case: gang off, the user sets red to 10, so green and blue stay at 4.
    const std::vector<Case> cases = {
        {true, "blurRRadius", 10, {}, 10, 10, 10},
        {true, "blurGRadius", 7, {}, 7, 7, 7},
        {true, "blurBRadius", 2.5, {}, 2.5, 2.5, 2.5},
        {false, "blurRRadius", 10, {}, 10, 4, 4},
        {true, "blurRRadius", 10, plugin, 10, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edited) + (c.gang ? " ganged" : ""));
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        expect_ok(instance->set_bool("blurGang", c.gang), "blurGang");
        expect_ok(instance->set_double(c.edited, c.value, c.change), c.edited);
        EXPECT_EQ(instance->get_double("blurRRadius").value(), c.red);
        EXPECT_EQ(instance->get_double("blurGRadius").value(), c.green);
        EXPECT_EQ(instance->get_double("blurBRadius").value(), c.blue);
        // Only red and blue are checked in the record; the green radius is covered by the edit
        // test.
        const State state = refreshed(*instance);
        EXPECT_FLOAT_EQ(state.blur.red_radius.value, static_cast<float>(c.red));
        EXPECT_FLOAT_EQ(state.blur.blue_radius.value, static_cast<float>(c.blue));
    }
    // the copies are plug-in edits, made once; radii already equal are not set again
    {
        // Here the gang is left at its default, which the count of two copies below shows to be
        // on.
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        // Counts instance-changed calls the plug-in made for its own edits; the copied radii
        // appear as these.
        const auto plugin_edits = [&] {
            int count = 0;
            for (const testhost::ActionCall& call : host->calls())
                if (call.action == kOfxActionInstanceChanged && call.reason == kOfxChangePluginEdited) ++count;
            return count;
        };
        // Clears the log so that only the calls caused by the next edit are counted.
        host->clear_calls();
        expect_ok(instance->set_double("blurRRadius", 6), "blurRRadius");
        // Red set to 6 while green and blue hold 4: two copies, one each.
        EXPECT_EQ(plugin_edits(), 2);
        host->clear_calls();
        expect_ok(instance->set_double("blurGRadius", 6), "blurGRadius");
        // Green set to 6 when all three already hold 6: no copy is made.
        EXPECT_EQ(plugin_edits(), 0);
    }
    // switched on while the radii differ: nothing until the next user edit of a radius
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    expect_ok(instance->set_bool("blurGang", false), "blurGang");
    expect_ok(instance->set_double("blurRRadius", 6), "blurRRadius");
    expect_ok(instance->set_bool("blurGang", true), "blurGang");
    EXPECT_EQ(instance->get_double("blurGRadius").value(), 4.0);
    expect_ok(instance->set_double("blurBRadius", 8), "blurBRadius");
    EXPECT_EQ(instance->get_double("blurRRadius").value(), 8.0);
    EXPECT_EQ(instance->get_double("blurGRadius").value(), 8.0);
}

// Creates the instance with these parameters absent and checks what each record field holds when
// its parameter is missing.
TEST_F(ToolPagesTest, MissingParametersKeepOrClearTheirFields) {
    testhost::InstanceSetup setup;
    setup.missing = {"outputImpact", "vignetteEnabled", "overscanEnabled", "filmCompressionGroupEnabled",
                     "expandEnabled", "blurEnabled", "colorMode", "sizeSelector", "exportDisableInputTransform",
                     "cc_Selector", "cc_Enabled", "compressionLevel"};
    auto instance = create_with(setup);
    ASSERT_NE(instance, nullptr);
    // The setup really removed the parameter, rather than leaving it at a default.
    EXPECT_FALSE(instance->param("outputImpact"));
    const State state = refreshed(*instance);
    // full impact without the output slider
    EXPECT_EQ(state.output.opacity.value, state.output.opacity.max);
    // missing switches that clear their tool, and ones that leave the field as it came
    EXPECT_FALSE(state.vignette_options.enabled);
    EXPECT_FALSE(state.overscan.enabled);
    EXPECT_FALSE(state.film_compression.enabled);
    EXPECT_TRUE(state.expand.enabled);
    EXPECT_FALSE(state.blur.enabled);
    EXPECT_EQ(state.expand.value.mode, 0);
    EXPECT_EQ(state.export_options.options.resolution, 0);
    EXPECT_TRUE(state.export_options.enabled.camera_profile);
    EXPECT_EQ(state.color_checker.chart_type, 0);
    EXPECT_FALSE(state.color_checker.enabled);
    // With compressionLevel missing, the impact keeps the record's own 60.
    EXPECT_EQ(state.film_compression.impact.value, 60.0f);
    // the mask-mode switch still works without the vignette's enabled switch
    expect_ok(instance->set_bool("vignetteMaskMode", true), "vignetteMaskMode");
    EXPECT_TRUE(refreshed(*instance).vignette_options.mask_view.mode);
}

// Only a user press of the button turns off the pages it overrides; it leaves blur, the colour
// chart and the output impact untouched.
TEST_F(ToolPagesTest, DisableAllToolsByTheUserTurnsOffEveryPageThatOverridesIt) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    // Blur and the colour chart are turned on as well, so their surviving the press can be seen.
    for (const char* name : {"filmCompressionGroupEnabled", "expandEnabled", "overscanEnabled", "vignetteEnabled",
                             "blurEnabled", "cc_Enabled", "clippingColorsEnabled"})
        expect_ok(instance->set_bool(name, true), name);
    expect_ok(instance->set_double("outputImpact", 55), "outputImpact");
    // Writes the records once, so that the checks below see a change made by the button and not an
    // unwritten state.
    refreshed(*instance);

    // from the plug-in, or by a time change: nothing
    for (const char* reason : {kOfxChangePluginEdited, kOfxChangeTime}) {
        // Each reason is a button press the page must ignore; the vignette parameter and the
        // overscan record stay on.
        expect_ok(instance->press_button("allDisableButton", Change{reason}), reason);
        EXPECT_TRUE(instance->get_bool("vignetteEnabled").value()) << reason;
        EXPECT_TRUE(state_of(*instance).overscan.enabled) << reason;
    }

    expect_ok(instance->press_button("allDisableButton"), "allDisableButton");
    // Read without a render: the button updates the records at once.
    const State effective = state_of(*instance);
    // Also lists switches this test never turned on, such as falseColorEnabled and
    // halationEnabled, which must end up off too.
    for (const char* name : {"filmCompressionGroupEnabled", "expandEnabled", "overscanEnabled", "vignetteEnabled",
                             "clippingColorsEnabled", "falseColorEnabled", "halationEnabled"})
        EXPECT_FALSE(instance->get_bool(name).value()) << name;
    EXPECT_FALSE(effective.film_compression.enabled);
    EXPECT_FALSE(effective.expand.enabled);
    EXPECT_FALSE(effective.overscan.enabled);
    EXPECT_FALSE(effective.vignette_options.enabled);
    EXPECT_FALSE(effective.output.clipping_colors.enabled);
    // the blur, the colour chart and the output impact stay as they were
    EXPECT_TRUE(instance->get_bool("blurEnabled").value());
    EXPECT_TRUE(effective.blur.enabled);
    EXPECT_TRUE(instance->get_bool("cc_Enabled").value());
    EXPECT_TRUE(effective.color_checker.enabled);
    EXPECT_EQ(instance->get_double("outputImpact").value(), 55.0);
    // A render afterwards keeps the impact of 55 and the vignette off.
    const State rendered = refreshed(*instance);
    EXPECT_FLOAT_EQ(rendered.output.opacity.value, 55.0f);
    EXPECT_FALSE(rendered.vignette_options.enabled);
}

// The gate cache is emptied only when the user turns overscan off by hand.
TEST_F(ToolPagesTest, OverscanSwitchedOffByHandEmptiesTheGateCache) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    // The counter lives in the loaded bundle, so earlier instances in the same process may already
    // have raised it; only the difference from this start is checked.
    const int start = gate_cache_resets();
    ASSERT_GE(start, 0);
    // on by the main flags word; off by the plug-in, by "Disable All Tools", or on again: no reset
    expect_ok(instance->set_bool("overscanEnabled", false, Change{kOfxChangePluginEdited}), "plug-in edit");
    expect_ok(instance->set_bool("overscanEnabled", true), "on");
    expect_ok(instance->press_button("allDisableButton"), "allDisableButton");
    EXPECT_EQ(gate_cache_resets(), start);
    EXPECT_FALSE(state_of(*instance).overscan.enabled);
    expect_ok(instance->set_bool("overscanEnabled", true), "on");
    // A user "off" right after a user "on" is the one step that adds exactly one reset.
    expect_ok(instance->set_bool("overscanEnabled", false), "off");
    EXPECT_EQ(gate_cache_resets(), start + 1);
    EXPECT_FALSE(state_of(*instance).overscan.enabled);
}

TEST_F(ToolPagesTest, ExportButtonHandsTheExportRecordToTheLutExportApplication) {
    StandInBundle installation;
    ScopedEnv installed("QUENATIX_INSTALLATION_PATH", installation.installation_path().c_str());
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    // the small size (the default record holds the normal one) and no input transform
    expect_ok(instance->set_bool("exportDisableInputTransform", true), "exportDisableInputTransform");
    // the page writes its record before a render; the export saves the state the render used
    refreshed(*instance);
    host->clear_messages();  // the unconnected source's
    expect_ok(instance->press_button("exportButton"), "exportButton");
    // The streamed front() is evaluated only when the check fails, that is, when the list is
    // non-empty.
    EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
    const std::vector<StandInRun> runs = installation.runs();
    // One press launches the export application exactly once.
    ASSERT_EQ(runs.size(), 1u);
    // Matches "options.resolution" followed by 0, with optional whitespace. The \b rejects a
    // longer number that begins with 0, such as 05.
    EXPECT_TRUE(std::regex_search(runs[0].state, std::regex("\"options\\.resolution\":\\s*0\\b")))
        << runs[0].state;
    // Setting "exportDisableInputTransform" to true is saved as camera_profile false.
    EXPECT_TRUE(std::regex_search(runs[0].state, std::regex("\"enabled\\.camera_profile\":\\s*false")));
}

} // namespace
} // namespace quenatix::test
