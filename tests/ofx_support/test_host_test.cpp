// The test host driving the test bundle: loading and describing, declared parameters, value edits
// with instance-changed re-entry, rendering in host memory, messages and failure statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "bundle_fixture.h"

namespace quenatix::test {
namespace {

using testhost::ActionCall;
using testhost::Change;
using testhost::FloatImage;
using testhost::ParamInfo;
using testhost::RenderRequest;

// Keeps only the action names, in call order, so a whole call sequence can be compared at once.
std::vector<std::string> actions(const std::vector<ActionCall>& calls) {
    std::vector<std::string> result;
    for (const ActionCall& call : calls) result.push_back(call.action);
    return result;
}

// Matches on a substring, so a problem or error line only has to contain the given part.
bool has_entry(const std::vector<std::string>& list, const std::string& part) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// load_bundle returns an error code. "/tmp" exists but is not a bundle, so it is refused as an
// unsupported format rather than as not found. A bundle path with a trailing slash still loads.
TEST(TestHostLoading, RefusesPathsThatAreNotBundles) {
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {
        {"/tmp", error_codes::not_supported_format},
        {"/nonexistent/Missing.ofx.bundle", error_codes::not_found},
        {std::string(QUENATIX_TEST_BUNDLE) + "/", error_codes::ok},
    };
    for (const Case& c : cases) {
        testhost::Host host;
        EXPECT_EQ(host.load_bundle(c.path).value(), c.code) << c.path;
    }
}

class TestHostTest : public BundleTest {};

// The environment variable replaces the preset's default. A strict host fails describe-in-context
// with kOfxStatErrValue for a default that is not one of the entries, including the empty string,
// and records a problem. A lenient host accepts every case.
TEST(TestHostChoices, StrictMenusRefuseAStringChoiceDefaultThatIsNoEntry) {
    struct Case {
        const char* default_value;  // null: the plug-in's own, an entry
        OfxStatus status;
    };
    for (const Case& c : {Case{nullptr, kOfxStatOK}, Case{"medium", kOfxStatErrValue}, Case{"", kOfxStatErrValue}}) {
        SCOPED_TRACE(c.default_value ? c.default_value : "(own)");
        // The variable is set only for cases that name a default, and it is restored after both
        // host kinds have been tried.
        std::unique_ptr<ScopedEnv> preset_default;
        if (c.default_value) preset_default = std::make_unique<ScopedEnv>("QUENATIX_TEST_PRESET_DEFAULT", c.default_value);
        for (bool strict : {false, true}) {
            testhost::HostOptions options;
            options.check_choice_defaults = strict;
            testhost::Host host(options);
            // A false result from load_bundle means the load succeeded.
            ASSERT_FALSE(host.load_bundle(QUENATIX_TEST_BUNDLE));
            testhost::Plugin* gain = host.find_plugin(kGainPlugin);
            ASSERT_NE(gain, nullptr);
            EXPECT_EQ(gain->describe_in_context_status(kOfxImageEffectContextFilter), strict ? c.status : kOfxStatOK);
            EXPECT_EQ(has_entry(host.problems(), "is none of its entries"), strict && c.status != kOfxStatOK);
        }
    }
}

// The bundle holds two plug-ins. Only the contexts the host offers are described, so the gain
// plug-in gets two describe-in-context calls. The broken plug-in's describe fails, so it gets
// none. The host records the unknown property, and the plug-in's own log names it too.
TEST_F(TestHostTest, ListsAndDescribesEveryPluginOfTheBundle) {
    ASSERT_EQ(host->plugins().size(), 2u);
    testhost::Plugin* gain = host->find_plugin(kGainPlugin);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->version_major(), 1u);
    EXPECT_EQ(gain->version_minor(), 2u);
    EXPECT_EQ(gain->load_status(), kOfxStatOK);
    EXPECT_EQ(gain->describe_status(), kOfxStatOK);
    const testhost::PropertySet& d = gain->descriptor();
    EXPECT_EQ(d.get_string(kOfxPropLabel), "Test Gain");
    EXPECT_EQ(d.get_string(kOfxPropLongLabel), "Quenatix Test Gain");
    EXPECT_EQ(d.get_ints(kOfxPropVersion), (std::vector<int>{1, 2, 3, 45}));
    EXPECT_EQ(d.get_string(kOfxPropVersionLabel), "one-two");
    EXPECT_EQ(d.get_string(kOfxImageEffectPluginPropGrouping), "Test");
    EXPECT_EQ(d.get_strings(kOfxImageEffectPropSupportedPixelDepths),
              (std::vector<std::string>{kOfxBitDepthFloat, kOfxBitDepthShort}));
    EXPECT_EQ(d.get_int(kOfxImageEffectPropSupportsTiles), 0);
    EXPECT_EQ(d.get_string(kOfxImageEffectPropOpenCLRenderSupported), "true");
    EXPECT_EQ(d.get_string(kOfxImageEffectPropOpenCLSupported), "true");
    EXPECT_EQ(d.get_string(kOfxPluginPropFilePath), QUENATIX_TEST_BUNDLE);
    // The generator context is declared but not offered by the host, so never described.
    EXPECT_EQ(gain->contexts(),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(gain->context_clips(kOfxImageEffectContextFilter), (std::vector<std::string>{"Source", "Output"}));

    // The broken plug-in sets a property no host knows: describe fails and the host says which.
    testhost::Plugin* broken = host->find_plugin(kBrokenPlugin);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->load_status(), kOfxStatOK);
    EXPECT_EQ(broken->describe_status(), kOfxStatFailed);
    EXPECT_TRUE(broken->contexts().empty());
    EXPECT_TRUE(has_entry(host->property_errors(), "OfxImageEffectPropNoSuchThing: kOfxStatErrUnknown"));
    EXPECT_NE(read_file(plugin_log_path()).find("property unknown to the host: OfxImageEffectPropNoSuchThing"),
              std::string::npos);

    EXPECT_EQ(actions(host->calls()),
              (std::vector<std::string>{kOfxActionLoad, kOfxActionDescribe, kOfxImageEffectActionDescribeInContext,
                                        kOfxImageEffectActionDescribeInContext, kOfxActionLoad, kOfxActionDescribe}));
}

TEST_F(TestHostTest, InstanceShowsTheDeclaredParametersAndPages) {
    auto instance = create();
    ASSERT_TRUE(instance);
    struct Expected {
        const char* name;
        const char* type;
        std::vector<double> default_value;
        std::vector<double> min, max, display_min, display_max;
        bool secret;
        bool enabled;
        const char* parent;
    };
    // This is the largest finite double. gainEcho declares no range, so its minimum, maximum and
    // display limits are expected at the full double range; syncCount's are expected at INT_MIN
    // and INT_MAX.
    const double big = 1.7976931348623157e308;
    const Expected expected[] = {
        {"gain", kOfxParamTypeDouble, {1}, {0}, {10}, {0}, {4}, false, true, ""},
        {"steps", kOfxParamTypeInteger, {3}, {1}, {10}, {1}, {5}, false, true, ""},
        {"offset", kOfxParamTypeDouble, {0}, {-1}, {1}, {-1}, {1}, false, true, "advanced"},
        {"center", kOfxParamTypeDouble2D, {0.5, 0.5}, {-1, -1}, {1, 1}, {-1, -1}, {1, 1}, false, true, ""},
        {"mode", kOfxParamTypeChoice, {0}, {}, {}, {}, {}, false, true, ""},
        {"bypass", kOfxParamTypeBoolean, {0}, {}, {}, {}, {}, false, true, ""},
        {"gainEcho", kOfxParamTypeDouble, {1}, {-big}, {big}, {-big}, {big}, true, true, ""},
        {"syncCount", kOfxParamTypeInteger, {0}, {INT_MIN}, {INT_MAX}, {INT_MIN}, {INT_MAX}, true, false, ""},
        {"resetButton", kOfxParamTypePushButton, {}, {}, {}, {}, {}, false, true, ""},
    };
    for (const Expected& e : expected) {
        Result<ParamInfo> info = instance->param(e.name);
        ASSERT_TRUE(info) << e.name;
        EXPECT_EQ(info->type, e.type) << e.name;
        EXPECT_EQ(info->default_value, e.default_value) << e.name;
        EXPECT_EQ(info->min, e.min) << e.name;
        EXPECT_EQ(info->max, e.max) << e.name;
        EXPECT_EQ(info->display_min, e.display_min) << e.name;
        EXPECT_EQ(info->display_max, e.display_max) << e.name;
        EXPECT_EQ(info->secret, e.secret) << e.name;
        EXPECT_EQ(info->enabled, e.enabled) << e.name;
        EXPECT_EQ(info->parent, e.parent) << e.name;
    }
    const ParamInfo gain = instance->param("gain").value();
    EXPECT_EQ(gain.hint, "Multiply the colour");
    EXPECT_EQ(gain.long_label, "Colour Gain");
    EXPECT_EQ(gain.increment, 0.1);
    EXPECT_EQ(gain.double_type, kOfxParamDoubleTypeScale);
    EXPECT_TRUE(gain.animates);
    EXPECT_FALSE(instance->param("mode")->animates);
    EXPECT_EQ(instance->param("mode")->options, (std::vector<std::string>{"Gain", "Warn", "Refuse", "Fail"}));
    const ParamInfo preset = instance->param("preset").value();
    EXPECT_EQ(preset.option_enums, (std::vector<std::string>{"soft", "hard"}));
    EXPECT_EQ(preset.options, (std::vector<std::string>{"Soft", "Hard"}));
    EXPECT_EQ(preset.default_text, "hard");
    EXPECT_EQ(instance->get_string("preset").value(), "hard");
    EXPECT_EQ(instance->get_string("note").value(), "hidden");
    EXPECT_FALSE(instance->param("nothing"));

    // Pages list their children in declaration order. The skip-row marker is kept as a child of
    // the second page.
    const std::vector<testhost::PageInfo> pages = instance->pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, "mainPage");
    EXPECT_EQ(pages[0].children, (std::vector<std::string>{"gain", "steps", "mode", "preset", "bypass", "resetButton",
                                                            "advanced", "offset"}));
    EXPECT_EQ(pages[1].name, "extraPage");
    EXPECT_EQ(pages[1].children, (std::vector<std::string>{"center", kOfxParamPageSkipRow, "note"}));
}

// An instance can only be made in a context that was described. The generator context is declared
// but was never described, the unknown id has no plug-in, and the broken plug-in has no contexts,
// so all three are refused.
TEST_F(TestHostTest, CreatesInstancesOnlyInDescribedContexts) {
    EXPECT_FALSE(host->create_instance(kGainPlugin, kOfxImageEffectContextGenerator));
    EXPECT_FALSE(host->create_instance("org.quenatix.test.none", kOfxImageEffectContextFilter));
    EXPECT_FALSE(host->create_instance(kBrokenPlugin, kOfxImageEffectContextFilter));
    auto general = create(kOfxImageEffectContextGeneral);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->properties().get_string(kOfxImageEffectPropContext), kOfxImageEffectContextGeneral);
}

// The calls are cleared so only this edit's calls are counted. The plug-in's write to gainEcho
// re-enters instance-changed at depth 1, with the plug-in-edited reason, before the user bracket
// is closed.
TEST_F(TestHostTest, PluginEditsReenterInstanceChangedInsideTheUserBracket) {
    auto instance = create();
    ASSERT_TRUE(instance);
    host->clear_calls();
    Result<OfxStatus> status = instance->set_double("gain", 2.5);
    ASSERT_TRUE(status);
    EXPECT_EQ(status.value(), kOfxStatOK);
    EXPECT_EQ(instance->get_double("gainEcho").value(), 2.5);

    struct Step {
        const char* action;
        const char* name;
        const char* reason;
        int depth;
    };
    const Step steps[] = {
        {kOfxActionBeginInstanceChanged, "", kOfxChangeUserEdited, 0},
        {kOfxActionInstanceChanged, "gain", kOfxChangeUserEdited, 0},
        {kOfxActionInstanceChanged, "gainEcho", kOfxChangePluginEdited, 1},
        {kOfxActionEndInstanceChanged, "", kOfxChangeUserEdited, 0},
    };
    const std::vector<ActionCall>& calls = host->calls();
    ASSERT_EQ(calls.size(), std::size(steps));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].action, steps[i].action) << i;
        EXPECT_EQ(calls[i].name, steps[i].name) << i;
        EXPECT_EQ(calls[i].reason, steps[i].reason) << i;
        EXPECT_EQ(calls[i].depth, steps[i].depth) << i;
        EXPECT_EQ(calls[i].status, kOfxStatOK) << i;
    }
}

TEST_F(TestHostTest, ReasonOfTheChangeReachesThePlugin) {
    auto instance = create();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->set_double("gain", 3.0));
    ASSERT_TRUE(instance->set_double("offset", 0.5));
    // Pressed by the host, not the user: the plug-in ignores it.
    ASSERT_TRUE(instance->press_button("resetButton", Change{kOfxChangePluginEdited, {}}));
    EXPECT_EQ(instance->get_double("gain").value(), 3.0);
    ASSERT_TRUE(instance->press_button("resetButton"));
    EXPECT_EQ(instance->get_double("gain").value(), 1.0);
    EXPECT_EQ(instance->get_double("offset").value(), 0.0);
    EXPECT_EQ(instance->get_double("gainEcho").value(), 1.0);
    ASSERT_TRUE(instance->set_string("preset", "soft"));
    EXPECT_EQ(instance->get_double("gain").value(), 0.5);
}

// The sync action makes the plug-in write syncCount while no change is open. The host wraps that
// write in a bracket of its own, and the instance-changed call inside it (index 2) runs at depth 1
// with the plug-in-edited reason.
TEST_F(TestHostTest, PluginEditOutsideAnyChangeGetsABracketOfItsOwn) {
    auto instance = create();
    ASSERT_TRUE(instance);
    host->clear_calls();
    EXPECT_EQ(instance->sync_private_data(), kOfxStatOK);
    EXPECT_EQ(instance->get_int("syncCount").value(), 1);
    EXPECT_EQ(actions(host->calls()),
              (std::vector<std::string>{kOfxActionSyncPrivateData, kOfxActionBeginInstanceChanged,
                                        kOfxActionInstanceChanged, kOfxActionEndInstanceChanged}));
    EXPECT_EQ(host->calls()[2].reason, kOfxChangePluginEdited);
    EXPECT_EQ(host->calls()[2].depth, 1);
}

TEST_F(TestHostTest, RefusesUserEditsTheParameterCannotTake) {
    auto instance = create();
    ASSERT_TRUE(instance);
    EXPECT_FALSE(instance->set_double("gain", 10.5));
    EXPECT_FALSE(instance->set_double("offset", -1.5));
    EXPECT_FALSE(instance->set_int("steps", 0));
    EXPECT_FALSE(instance->set_int("mode", 4));
    EXPECT_FALSE(instance->set_string("preset", "medium"));
    EXPECT_FALSE(instance->set_int("gain", 1));
    EXPECT_FALSE(instance->set_doubles("center", {0.1}));
    EXPECT_FALSE(instance->set_double("nothing", 1.0));
    EXPECT_FALSE(instance->set_double_key("gainEcho", 1.0, std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(instance->set_double("gain", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(instance->get_double("gain").value(), 1.0);
    ASSERT_TRUE(instance->set_doubles("center", {-0.25, 0.75}));
    EXPECT_EQ(instance->get_doubles("center").value(), (std::vector<double>{-0.25, 0.75}));
}

struct RenderCase {
    const char* name;
    OfxRectI source;
    OfxRectI output;
    int padding;    // floats after each row
    bool top_down;  // rows stored top-down (negative row bytes)
    std::optional<OfxRectI> window;
};

class HostMemoryRender : public BundleTest, public ::testing::WithParamInterface<RenderCase> {};

// The output gets one more float of padding than the source, so the two images have different row
// strides. Its −7 fill must survive outside the window.
TEST_P(HostMemoryRender, WritesTheGainIntoTheRenderWindowOnly) {
    const RenderCase& c = GetParam();
    auto instance = create();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->set_double("gain", 1.5));
    ASSERT_TRUE(instance->set_double("offset", 0.25));
    FloatImage source(c.source, c.padding, c.top_down);
    paint(source);
    FloatImage output(c.output, c.padding + 1, c.top_down);
    output.fill(-7, -7, -7, -7);
    RenderRequest request;
    request.source = source.view();
    request.output = output.view();
    request.window = c.window;
    Result<testhost::RenderResult> result = instance->render(request);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->status, kOfxStatOK);
    EXPECT_FALSE(result->identity);
    expect_gain(source, true, output, c.window.value_or(c.output), 1.5f, 0.25f, -7.0f);
    EXPECT_EQ(instance->outstanding_images(), 0);
    EXPECT_TRUE(host->problems().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostMemoryRender,
    ::testing::Values(RenderCase{"odd_size", {0, 0, 97, 61}, {0, 0, 97, 61}, 0, false, std::nullopt},
                      RenderCase{"padded_rows_off_origin", {-13, 7, 84, 68}, {-13, 7, 84, 68}, 3, false, std::nullopt},
                      RenderCase{"top_down_rows", {0, 0, 31, 17}, {0, 0, 31, 17}, 2, true, std::nullopt},
                      RenderCase{"window_inside", {0, 0, 45, 33}, {0, 0, 45, 33}, 0, false, OfxRectI{5, 9, 40, 20}},
                      RenderCase{"source_smaller", {10, 5, 30, 25}, {0, 0, 41, 29}, 1, false, std::nullopt}),
    [](const ::testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });

// In the general context no source clip is connected, so each output pixel is expected to hold
// just the offset: 0.5 with gain 1.
TEST_F(TestHostTest, RendersWithoutASourceAsOffsetOnly) {
    auto instance = create(kOfxImageEffectContextGeneral);
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->set_double("offset", 0.5));
    FloatImage output({0, 0, 9, 7});
    RenderRequest request;
    request.output = output.view();
    ASSERT_EQ(instance->render(request)->status, kOfxStatOK);
    expect_gain(output, false, output, output.bounds(), 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(instance->clip_properties("Source")->get_int(kOfxImageClipPropConnected), 0);
}

// Keys at time 0 (gain 1) and time 10 (gain 3) give gain 2 at time 5. Before the first key (time
// −3) the gain holds at 1, and after the last key (time 20) it holds at 3.
TEST_F(TestHostTest, RenderReadsAnimatedValuesAtTheFrameTime) {
    auto instance = create();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->set_double_key("gain", 0.0, 1.0));
    ASSERT_TRUE(instance->set_double_key("gain", 10.0, 3.0));
    EXPECT_EQ(instance->key_count("gain").value(), 2u);
    FloatImage source({0, 0, 13, 11});
    paint(source);
    for (const auto& [time, gain] : {std::pair<double, float>{5.0, 2.0f}, {20.0, 3.0f}, {-3.0, 1.0f}}) {
        FloatImage output({0, 0, 13, 11});
        RenderRequest request;
        request.time = time;
        request.source = source.view();
        request.output = output.view();
        ASSERT_EQ(instance->render(request)->status, kOfxStatOK);
        expect_gain(source, true, output, output.bounds(), gain, 0.0f, 0.0f);
    }
}

// With bypass on, the plug-in reports itself as the identity of "Source". The host then copies the
// source into the output, and the only action called is the identity check, with no render.
TEST_F(TestHostTest, BypassPassesTheSourceThroughWithoutRendering) {
    auto instance = create();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->set_bool("bypass", true));
    FloatImage source({0, 0, 17, 9});
    paint(source);
    FloatImage output({0, 0, 17, 9});
    RenderRequest request;
    request.source = source.view();
    request.output = output.view();
    host->clear_calls();
    Result<testhost::RenderResult> result = instance->render(request);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->identity);
    EXPECT_EQ(result->identity_clip, "Source");
    expect_gain(source, true, output, output.bounds(), 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(actions(host->calls()), (std::vector<std::string>{kOfxImageEffectActionIsIdentity}));
}

TEST_F(TestHostTest, SixteenBitImagesAreConvertedBothWays) {
    auto instance = create();
    ASSERT_TRUE(instance);
    // set_clip_format returns false on success, as load_bundle does.
    ASSERT_FALSE(instance->set_clip_format("Source", kOfxBitDepthShort, kOfxImageComponentRGBA));
    ASSERT_FALSE(instance->set_clip_format("Output", kOfxBitDepthShort, kOfxImageComponentRGBA));
    ASSERT_TRUE(instance->set_double("gain", 0.5));
    FloatImage source({0, 0, 23, 19});
    paint(source);
    FloatImage output({0, 0, 23, 19});
    output.fill(-1, -1, -1, -1);
    RenderRequest request;
    request.source = source.view();
    request.output = output.view();
    request.window = OfxRectI{2, 3, 20, 15};
    ASSERT_EQ(instance->render(request)->status, kOfxStatOK);
    // The last argument is the allowed error, one 16-bit step, because pixels pass through 16-bit
    // storage on the way in and the way out.
    expect_gain(source, true, output, *request.window, 0.5f, 0.0f, -1.0f, 1.0f / 65535.0f);
}

TEST_F(TestHostTest, FailuresComeBackAsStatusesAndMessages) {
    struct Case {
        const char* name;
        int mode;
        const char* output_depth;
        OfxStatus status;
        std::size_t messages;
    };
    // The mode values 1, 2 and 3 make the plug-in warn, refuse or throw. The last case keeps the
    // normal mode but asks for byte output, which the plug-in does not support. Each case uses a
    // fresh instance, and no case may leave an image fetched, whatever the status.
    const Case cases[] = {
        {"warn", 1, kOfxBitDepthFloat, kOfxStatOK, 1},
        {"refuse", 2, kOfxBitDepthFloat, kOfxStatErrUnsupported, 0},
        {"exception", 3, kOfxBitDepthFloat, kOfxStatFailed, 0},
        {"byte output", 0, kOfxBitDepthByte, kOfxStatErrUnsupported, 0},
    };
    for (const Case& c : cases) {
        auto instance = create();
        ASSERT_TRUE(instance);
        ASSERT_TRUE(instance->set_int("mode", c.mode));
        ASSERT_FALSE(instance->set_clip_format("Output", c.output_depth, kOfxImageComponentRGBA));
        host->clear_messages();
        FloatImage source({0, 0, 5, 3});
        FloatImage output({0, 0, 5, 3});
        RenderRequest request;
        request.source = source.view();
        request.output = output.view();
        Result<testhost::RenderResult> result = instance->render(request);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(testhost::status_name(result->status), testhost::status_name(c.status)) << c.name;
        EXPECT_EQ(host->messages().size(), c.messages) << c.name;
        EXPECT_EQ(instance->outstanding_images(), 0) << c.name;
    }
    // The warning as the plug-in sent it.
    auto instance = create();
    ASSERT_TRUE(instance->set_int("mode", 1));
    host->clear_messages();
    FloatImage picture({0, 0, 2, 2});
    RenderRequest request;
    request.source = picture.view();
    request.output = picture.view();
    ASSERT_TRUE(instance->render(request));
    ASSERT_EQ(host->messages().size(), 1u);
    EXPECT_EQ(host->messages()[0].type, kOfxMessageWarning);
    EXPECT_EQ(host->messages()[0].id, "gain.warn");
    EXPECT_EQ(host->messages()[0].text, "gain is 1.000000");
    EXPECT_EQ(host->messages()[0].effect, instance->handle());
    EXPECT_NE(read_file(plugin_log_path()).find("ERROR : " + std::string(kOfxImageEffectActionRender) +
                                                ": the test plug-in fails on purpose"),
              std::string::npos);
    EXPECT_TRUE(host->problems().empty());
}

TEST_F(TestHostTest, RefusesRenderRequestsItCannotServe) {
    auto instance = create();
    ASSERT_TRUE(instance);
    FloatImage picture({0, 0, 8, 8});
    struct Case {
        const char* name;
        RenderRequest request;
    };
    // The window's right edge of 9 is past the 8-pixel width. 124 row bytes is 4 short of the 128
    // that eight RGBA float pixels need. A window whose x1 equals x2 is empty. Each of these is
    // refused before the plug-in runs.
    RenderRequest outside;
    outside.output = picture.view();
    outside.window = OfxRectI{4, 4, 9, 8};
    RenderRequest short_rows;
    short_rows.output = picture.view();
    short_rows.output.row_bytes = 8 * 16 - 4;
    RenderRequest no_output;
    RenderRequest empty_window;
    empty_window.output = picture.view();
    empty_window.window = OfxRectI{3, 3, 3, 5};
    const Case cases[] = {{"window outside", outside}, {"short rows", short_rows}, {"no output", no_output},
                          {"empty window", empty_window}};
    for (const Case& c : cases) EXPECT_FALSE(instance->render(c.request)) << c.name;
}

TEST_F(TestHostTest, AWholeSessionUsesOnlyPropertiesTheHostKnows) {
    // The broken plug-in's property error from loading is cleared first, so any error left after
    // the session comes from the gain plug-in's own calls.
    host->clear_property_errors();  // the broken plug-in's on purpose
    {
        auto instance = create();
        ASSERT_TRUE(instance);
        ASSERT_TRUE(instance->set_double("gain", 2.0));
        ASSERT_TRUE(instance->press_button("resetButton"));
        FloatImage source({0, 0, 7, 5});
        FloatImage output({0, 0, 7, 5});
        RenderRequest request;
        request.source = source.view();
        request.output = output.view();
        ASSERT_EQ(instance->render(request)->status, kOfxStatOK);
    }
    // Unloading ends the session, so property errors raised while destroying and unloading are
    // counted as well.
    host->unload();
    EXPECT_TRUE(host->property_errors().empty()) << host->property_errors().front();
    EXPECT_TRUE(host->problems().empty());
}

// The instance is destroyed before either plug-in is unloaded. Afterwards the instance's handle is
// null, and every further call on it is refused instead of reaching the plug-in.
TEST_F(TestHostTest, UnloadDestroysInstancesBeforeUnloadingPlugins) {
    auto instance = create();
    ASSERT_TRUE(instance);
    host->clear_calls();
    host->unload();
    EXPECT_EQ(actions(host->calls()),
              (std::vector<std::string>{kOfxActionDestroyInstance, kOfxActionUnload, kOfxActionUnload}));
    EXPECT_TRUE(host->plugins().empty());
    EXPECT_EQ(instance->handle(), nullptr);
    EXPECT_FALSE(instance->set_double("gain", 1.0));
    FloatImage picture({0, 0, 2, 2});
    RenderRequest request;
    request.output = picture.view();
    EXPECT_FALSE(instance->render(request));
}

} // namespace
} // namespace quenatix::test
