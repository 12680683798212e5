// The shipped bundle as a host sees it: what it exports, how it describes the effect, its clips and
// the parameters of each page against tables written from the page descriptions.
#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ofx/tool_presets.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

// Runs a shell command through popen and returns everything it printed on standard output. If the
// pipe cannot be opened, it returns an empty string. The exit status from pclose is not looked at,
// so a failing command shows up only as output that differs from what the test expects.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    pclose(pipe);
    return out;
}

TEST(BundleLayout, ExportsOnlyTheTwoEntryPoints) {
    const std::string binary = bundle_binary(QUENATIX_BUNDLE);
    // nm prints address, type and name, and awk keeps the name. The names are sorted so their
    // order in the symbol table does not matter. Any extra exported symbol, or a missing one,
    // changes the string.
    const std::string symbols = run("nm -D --defined-only '" + binary + "' | awk '{print $3}' | sort");
    EXPECT_EQ(symbols, "OfxGetNumberOfPlugins\nOfxGetPlugin\n");
    // readelf agrees: the defined global or weak dynamic symbols are the two entry points
    const std::string dynamic = run("readelf --dyn-syms -W '" + binary +
                                    "' | awk '($5 == \"GLOBAL\" || $5 == \"WEAK\") && $7 != \"UND\" {print $8}' | sort");
    // Column 5 is the binding and column 7 the section index, so local symbols and undefined
    // imports (UND) are dropped before the names are compared.
    EXPECT_EQ(dynamic, "OfxGetNumberOfPlugins\nOfxGetPlugin\n");
}

TEST(BundleLayout, PresetsSitUnderResources) {
    // The preset index is looked up inside the bundle from the build tree. The install test below
    // expects the installed copy to keep the same relative layout.
    EXPECT_TRUE(path_accessible(std::string(QUENATIX_BUNDLE) + "/Contents/Resources/profiles/halation/index_film.json",
                                access_mode::read));
}

TEST(BundleLayout, InstallsUnderUsrOfxPluginsAndFindsItsPresetsThere) {
    plugin_log_path();
    TempDir root;
    TempDir user;
    // Points QUENATIX_USER_LOCAL at a fresh folder for this test, so the instance created below
    // uses it as its per-user folder.
    ScopedEnv user_env("QUENATIX_USER_LOCAL", user.path().c_str());
    // DESTDIR prefixes every install path, so cmake --install writes under the temporary root. Its
    // output is discarded, and the single quotes keep paths with spaces in one argument each.
    const std::string command = "DESTDIR='" + root.path() + "' '" + QUENATIX_CMAKE + "' --install '" +
                                QUENATIX_BUILD_DIR + "' > /dev/null 2>&1";
    // A non-zero exit status stops the test, and the full command is printed.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string installed = root.path() + "/usr/OFX/Plugins/QuenatixTolvenmarkHalation.ofx.bundle";
    ASSERT_TRUE(path_accessible(bundle_binary(installed), access_mode::read));
    // the installed copy finds its presets beside itself, wherever it was loaded from
    testhost::Host host;
    // load_bundle yields a false value on success, so any returned error fails the assertion.
    ASSERT_FALSE(host.load_bundle(installed));
    auto made = host.create_instance(kPluginId, kOfxImageEffectContextFilter);
    ASSERT_TRUE(made) << made.error().message();
    // The selector's first entry is "custom", which is not a preset (see the parameter test
    // below). More than one entry therefore means the installed copy read at least one preset from
    // its own Resources folder.
    EXPECT_GT((*made)->param(halation_params::profile_selector)->option_enums.size(), 1u);
}

// The fixture provides the host with the shipped bundle already loaded, and the user_dir used by
// the cache test at the end.
class DescribeTest : public ShippedBundleTest {};

TEST_F(DescribeTest, OneEffectWithItsIdentity) {
    // Exactly one effect is registered; the rest of this test reads its descriptor.
    ASSERT_EQ(host->plugins().size(), 1u);
    testhost::Plugin* plugin = host->plugins().front();
    EXPECT_EQ(plugin->identifier(), kPluginId);
    EXPECT_EQ(plugin->version_major(), 7u);
    EXPECT_EQ(plugin->version_minor(), 4u);
    EXPECT_EQ(plugin->load_status(), kOfxStatOK);
    EXPECT_EQ(plugin->describe_status(), kOfxStatOK);

    const testhost::PropertySet& d = plugin->descriptor();
    const std::string title = "Quenatix Tolvenmark Halation 7.4.1-beta3.build1";
    EXPECT_EQ(d.get_string(kOfxPropLabel), title);
    EXPECT_EQ(d.get_string(kOfxPropShortLabel), title);
    EXPECT_EQ(d.get_string(kOfxPropLongLabel), title);
    // The first two numbers repeat the major and minor version checked above. The later two are
    // compared as they stand.
    EXPECT_EQ(d.get_ints(kOfxPropVersion), (std::vector<int>{7, 4, 1, 614}));
    // the version label carries the identifier, not a version text
    EXPECT_EQ(d.get_string(kOfxPropVersionLabel), kPluginId);
    EXPECT_EQ(d.get_string(kOfxImageEffectPluginPropGrouping), "Film Emulation");
    EXPECT_EQ(d.get_string(kOfxPropPluginDescription),
              "Quenatix Tolvenmark Halation OFX Plugin is a tool for create realistic film halation emulation.");
    // Compared as a vector, so the order matters: filter first, then general.
    EXPECT_EQ(d.get_strings(kOfxImageEffectPropSupportedContexts),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(d.get_strings(kOfxImageEffectPropSupportedPixelDepths), (std::vector<std::string>{kOfxBitDepthFloat}));
    EXPECT_EQ(d.get_int(kOfxImageEffectPluginPropSingleInstance), 0);
    EXPECT_EQ(d.get_int(kOfxImageEffectPluginPropHostFrameThreading), 1);
    EXPECT_EQ(d.get_int(kOfxImageEffectPropTemporalClipAccess), 0);
    EXPECT_EQ(d.get_int(kOfxImageEffectPluginPropFieldRenderTwiceAlways), 0);
    EXPECT_EQ(d.get_int(kOfxImageEffectPropSupportsMultipleClipPARs), 0);
    EXPECT_EQ(d.get_int(kOfxImageEffectPropSupportsMultiResolution), 0);
    EXPECT_EQ(d.get_int(kOfxImageEffectPropSupportsTiles), 0);
    EXPECT_EQ(d.get_string(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderInstanceSafe);
    // These two flags are compared as the strings "true" and "false", not as integers.
    EXPECT_EQ(d.get_string(kOfxImageEffectPropOpenCLRenderSupported), "true");
    EXPECT_EQ(d.get_string(kOfxImageEffectPropNoSpatialAwareness), "false");
    EXPECT_TRUE(host->problems().empty());
    // The streamed message is evaluated only when the expectation fails, which is when the list is
    // non-empty, so front() then has an element to return.
    EXPECT_TRUE(host->property_errors().empty()) << host->property_errors().front();
}

TEST_F(DescribeTest, BothContextsDeclareRgbaClipsWithoutTiles) {
    testhost::Plugin* plugin = host->find_plugin(kPluginId);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->contexts(),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    // Each declared context must describe itself without error and list exactly the Source and
    // Output clips. The clip names go into a set, so their order is ignored.
    for (const std::string& context : plugin->contexts()) {
        EXPECT_EQ(plugin->describe_in_context_status(context), kOfxStatOK);
        const auto clips = plugin->context_clips(context);
        EXPECT_EQ(std::set<std::string>(clips.begin(), clips.end()), (std::set<std::string>{"Source", "Output"}));
    }
    // Clip properties are read from a live filter-context instance rather than from the
    // descriptor.
    Result<std::unique_ptr<testhost::Instance>> made = host->create_instance(kPluginId, kOfxImageEffectContextFilter);
    ASSERT_TRUE(made) << made.error().message();
    // Both clips must accept RGBA only and must declare no temporal access, no tiles and no mask.
    for (const char* clip : {"Source", "Output"}) {
        const testhost::PropertySet* props = (*made)->clip_properties(clip);
        ASSERT_NE(props, nullptr) << clip;
        EXPECT_EQ(props->get_strings(kOfxImageEffectPropSupportedComponents),
                  (std::vector<std::string>{kOfxImageComponentRGBA}));
        EXPECT_EQ(props->get_int(kOfxImageEffectPropTemporalClipAccess), 0);
        EXPECT_EQ(props->get_int(kOfxImageEffectPropSupportsTiles), 0);
        EXPECT_EQ(props->get_int(kOfxImageClipPropIsMask), 0);
    }
}

// One row per parameter, written from the page descriptions.
struct Expected {
    // The identifier the host reports, compared position by position against the parameter list.
    const char* name;
    const char* type;
    // Used for the label. For non-page parameters it is also the expected short and long label.
    const char* label;
    const char* hint;
    // Boolean defaults are written as {0} or {1}.
    std::vector<double> default_value;  // numbers; empty for texts, buttons and pages
    // min and max are checked only for doubles, where they must equal both the hard range and the
    // display range.
    double min;
    double max;
    // Expected value of the host's secret flag. Only the three input identifier strings have it
    // set.
    bool secret;
    // Checked only for string choices. nullptr skips the check for the profile selector, whose
    // default is compared with the shipped preset file instead.
    const char* default_text;
};

// Built once on the first call and returned by reference. The rows are in the order the host is
// expected to list the parameters, and the test pairs rows with parameters by index.
const std::vector<Expected>& expected_params() {
    static const std::vector<Expected> table = {
        {"inputGroup", kOfxParamTypePage, "Input", "Input", {}, 0, 0, false, ""},
        {"cameraCAReductionAmount", kOfxParamTypeDouble, "Defringe",
         "Apply Purple Defringe (Chromatic Aberrations Reduction)", {50}, 0, 100, false, ""},
        {"cameraCAReductionDetails", kOfxParamTypeDouble, "Defringe Radius",
         "Apply Purple Defringe (Chromatic Aberrations Details)", {50}, 0, 100, false, ""},
        {"inputEnabled", kOfxParamTypeBoolean, "Defringe Enabled", "", {0}, 0, 0, false, ""},
        {"inputVendorId", kOfxParamTypeString, "inputVendorId", "", {}, 0, 0, true, ""},
        {"inputModelId", kOfxParamTypeString, "inputModelId", "", {}, 0, 0, true, ""},
        {"inputFormatId", kOfxParamTypeString, "inputFormatId", "", {}, 0, 0, true, ""},
        {"halationGroup", kOfxParamTypePage, "Halation", "Halation", {}, 0, 0, false, ""},
        // its entries and default come from the shipped presets (checked below)
        {"halationProfileSelector", kOfxParamTypeStrChoice, "Profile", "Choose Halation Profile", {}, 0, 0, false,
         nullptr},
        {"halationExposureThresholdLow", kOfxParamTypeDouble, "Source Limiter", "Set Source Brightness Limiter", {0}, 0,
         100, false, ""},
        {"halationExposureThresholdHigh", kOfxParamTypeDouble, "Background Gain", "Set Background Gain Level", {80}, 0,
         100, false, ""},
        {"halationEdgeBlending", kOfxParamTypeDouble, "Smoothness", "Set Halation Smoothness", {0}, 0, 100, false, ""},
        {"halationDiffusion", kOfxParamTypeDouble, "Local Diffusion", "Apply Local Halation Diffusion", {15}, 0, 100,
         false, ""},
        {"halationSaveLights", kOfxParamTypeDouble, "Global Diffusion", "Apply Global Halation and Scattering", {15}, 0,
         100, false, ""},
        {"halationPower", kOfxParamTypeDouble, "Amplify", "Apply Halation Amplify", {40}, 0, 100, false, ""},
        {"halationHue", kOfxParamTypeDouble, "Hue", "Apply Halation Hue", {50}, 0, 100, false, ""},
        {"halationDefringe", kOfxParamTypeDouble, "Blue Comp.", "Set Blue Compensation under Halation", {0}, 0, 100,
         false, ""},
        {"halationOpacity", kOfxParamTypeDouble, "Impact", "Apply Halation Impact", {80}, 0, 100, false, ""},
        {"halationMaskMode", kOfxParamTypeBoolean, "Mask Mode", "", {0}, 0, 0, false, ""},
        {"halationEnabled", kOfxParamTypeBoolean, "Enabled", "", {1}, 0, 0, false, ""},
        {"propertiesGroup", kOfxParamTypePage, "Options", "Options", {}, 0, 0, false, ""},
        {"precisionComputation", kOfxParamTypeStrChoice, "Quality", "Choose Precision Computation", {}, 0, 0, false,
         "half"},
        {"allDisableButton", kOfxParamTypePushButton, "Disable All Tools", "", {}, 0, 0, false, ""},
    };
    // The table has 23 rows: 3 pages, 2 input doubles plus 9 halation doubles, 3 booleans, 3
    // secret strings, 2 string choices and 1 push button.
    return table;
}

// Pairs the host's parameter list with the table index by index. One inserted or moved parameter
// therefore fails at every later index, and not only at its own.
TEST_F(DescribeTest, ParametersMatchThePageTables) {
    testhost::Plugin* plugin = host->find_plugin(kPluginId);
    ASSERT_NE(plugin, nullptr);
    for (const std::string& context : plugin->contexts()) {
        const std::vector<testhost::ParamInfo> params = plugin->context_params(context);
        // A length mismatch ends the test, because the index loop below would otherwise read past
        // the shorter list.
        ASSERT_EQ(params.size(), expected_params().size()) << context;
        for (std::size_t i = 0; i < params.size(); ++i) {
            const testhost::ParamInfo& p = params[i];
            const Expected& e = expected_params()[i];
            // Failure messages name the context and the parameter, since the same table is checked
            // once per context.
            SCOPED_TRACE(context + " " + e.name);
            EXPECT_EQ(p.name, e.name);
            EXPECT_EQ(p.type, e.type);
            EXPECT_EQ(p.label, e.label);
            EXPECT_EQ(p.hint, e.hint);
            EXPECT_EQ(p.secret, e.secret);
            EXPECT_TRUE(p.enabled);
            // Pages stop after the common fields. Their long labels differ from the table label
            // and are checked separately after the loop.
            if (p.type == kOfxParamTypePage) continue;
            EXPECT_EQ(p.short_label, e.label);
            EXPECT_EQ(p.long_label, e.label);
            // Non-numeric parameters must report an empty default vector, matching the empty {} in
            // their rows.
            EXPECT_EQ(p.default_value, e.default_value);
            // Every double is a scale from the row's min to max in steps of 1.0, with the display
            // range equal to the hard range. Each row's range is 0 to 100.
            if (p.type == kOfxParamTypeDouble) {
                EXPECT_EQ(p.min, std::vector<double>{e.min});
                EXPECT_EQ(p.max, std::vector<double>{e.max});
                EXPECT_EQ(p.display_min, std::vector<double>{e.min});
                EXPECT_EQ(p.display_max, std::vector<double>{e.max});
                EXPECT_EQ(p.increment, 1.0);
                EXPECT_EQ(p.double_type, kOfxParamDoubleTypeScale);
                EXPECT_TRUE(p.evaluate_on_change);
            }
            // Booleans and string choices must not animate and must trigger a re-evaluation when
            // they change.
            if (p.type == kOfxParamTypeBoolean || p.type == kOfxParamTypeStrChoice) {
                EXPECT_FALSE(p.animates);
                EXPECT_TRUE(p.evaluate_on_change);
            }
            if (p.type == kOfxParamTypeStrChoice) {
                EXPECT_EQ(p.script_name, e.name);
                // For precisionComputation this expects "half", the enum of the "Normal - fast"
                // option.
                if (e.default_text) EXPECT_EQ(p.default_text, e.default_text);
            }
            if (p.type == kOfxParamTypeString) EXPECT_FALSE(p.animates);
        }
        // Returns a copy of the first parameter with that name. If none matches, it returns an
        // empty ParamInfo, so a missing name fails the comparison instead of crashing.
        const auto find = [&](const std::string& name) {
            for (const auto& p : params)
                if (p.name == name) return p;
            return testhost::ParamInfo{};
        };
        EXPECT_EQ(find("inputGroup").long_label, "Processing Input Timeline");
        EXPECT_EQ(find("halationGroup").long_label, "Processing Halation From Red Wave Components");
        EXPECT_EQ(find("propertiesGroup").long_label, "Quenatix Common Options");
        // the selector is described with the entries and the default that a new instance sets
        const testhost::ParamInfo selector = find("halationProfileSelector");
        // Reads the same index file that the bundle ships, so the expected entries follow the
        // preset file rather than a fixed list.
        std::ifstream file(std::string(QUENATIX_BUNDLE) + "/Contents/Resources/profiles/halation/index_film.json",
                           std::ios::binary);
        states::detail::HalationProfileList shipped;
        // load_profile_list returns a false value on success.
        ASSERT_FALSE(ofx::load_profile_list(shipped, file));
        // The expected enums are "custom" followed by each preset id in file order. For example, a
        // file with presets a and b gives {"custom", "a", "b"}.
        std::vector<std::string> ids{"custom"};
        for (const auto& preset : shipped.profiles) ids.push_back(preset.id);
        EXPECT_EQ(selector.option_enums, ids);
        EXPECT_EQ(selector.options.front(), "Custom");
        EXPECT_EQ(selector.default_text, shipped.default_id);
        EXPECT_EQ(find("precisionComputation").options, (std::vector<std::string>{"Normal - fast", "High - slow"}));
        // Labels and enums pair by position: "Normal - fast" is "half" and "High - slow" is
        // "normal".
        EXPECT_EQ(find("precisionComputation").option_enums, (std::vector<std::string>{"half", "normal"}));
    }
}

TEST_F(DescribeTest, PagesInOrderWithTheirChildren) {
    Result<std::unique_ptr<testhost::Instance>> made = host->create_instance(kPluginId, kOfxImageEffectContextGeneral);
    ASSERT_TRUE(made) << made.error().message();
    const std::vector<testhost::PageInfo> pages = (*made)->pages();
    // Exactly three pages, in order. Each page's children must match its share of the table rows,
    // in the same order.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].name, "inputGroup");
    EXPECT_EQ(pages[0].children,
              (std::vector<std::string>{"cameraCAReductionAmount", "cameraCAReductionDetails", "inputEnabled",
                                        "inputVendorId", "inputModelId", "inputFormatId"}));
    EXPECT_EQ(pages[1].name, "halationGroup");
    EXPECT_EQ(pages[1].children,
              (std::vector<std::string>{"halationProfileSelector", "halationExposureThresholdLow",
                                        "halationExposureThresholdHigh", "halationEdgeBlending", "halationDiffusion",
                                        "halationSaveLights", "halationPower", "halationHue", "halationDefringe",
                                        "halationOpacity", "halationMaskMode", "halationEnabled"}));
    EXPECT_EQ(pages[2].name, "propertiesGroup");
    EXPECT_EQ(pages[2].children, (std::vector<std::string>{"precisionComputation", "allDisableButton"}));
}

TEST_F(DescribeTest, LoadPutsTheBinaryCacheInTheUserFolder) {
    // Loading the bundle in the fixture must already have created this folder under the per-user
    // folder, and it must be readable and writable.
    const std::string cache = user_dir.path() + "/quenatix/" + kPluginId + "/opencl_cache";
    EXPECT_TRUE(path_accessible(cache, access_mode::read_write)) << cache;
}

} // namespace
} // namespace quenatix::test
