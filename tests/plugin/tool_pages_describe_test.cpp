// What the tool pages declare, through the host: with every bit of the tool-set flags word set, the
// pages in their describe order, and each page's parameters against a table typed from the pages'
// descriptions (not from the code). The all-tools bundle's main flags word turns the halation,
// vignette and overscan switches on; it also holds the blur's bit, among the others.
#include <algorithm>
#include <map>

#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

const char* const kAllToolsId = "com.quenatix.test.tolvenmark_all_tools";
const char* const kBlurExpandId = "com.quenatix.test.tolvenmark_blur_expand";

class AllToolsTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_ALL_TOOLS_BUNDLE; }
    std::string plugin_id() const override { return kAllToolsId; }

    std::map<std::string, testhost::ParamInfo> described() const {
        std::map<std::string, testhost::ParamInfo> params;
        const testhost::Plugin* plugin = host->find_plugin(plugin_id());
        EXPECT_NE(plugin, nullptr);
        if (!plugin)
            return params;
        for (testhost::ParamInfo& info : plugin->context_params(kOfxImageEffectContextFilter))
            params[info.name] = std::move(info);
        return params;
    }
};

// Every page the tool set can declare, in the describe order of the tools (input first, colour chart
// last), then the common options page. The film expand page and the blur page share "blurGroup".
const std::vector<std::string> kDescribeOrder = {
    "inputGroup",           // input
    "profilesGroup",        // film profile
    "developerGroup",       // film profile, developer
    "filmCompressionGroup", // film compression
    "blurGroup",            // film expand and blur
    "printCorrectionGroup", // film print
    "colorHeadGroup",       // film print, colour head
    "grainGroup",           // grain
    "halationGroup",        // halation
    "bloomGroup",           // bloom
    "filmDamageGroup",      // film damage
    "filmBreath",           // film breath
    "gateWeave",            // gate weave
    "overscanName",         // overscan
    "vignetteGroup",        // vignette
    "falseColorGroup",      // monitor
    "outputGroup",          // output
    "exportGroup",          // LUT export
    "cc_Group",             // colour chart
    "propertiesGroup",      // common options
};

TEST_F(AllToolsTest, EveryPageIsDeclaredOnceInTheDescribeOrder) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    std::vector<std::string> pages;
    for (const testhost::PageInfo& page : instance->pages()) pages.push_back(page.name);
    // every bit is set: every page is there, once, in order
    EXPECT_EQ(pages, kDescribeOrder);
}

struct PageRow {
    const char* name;
    const char* label;
    const char* short_label;
    const char* long_label;
    const char* hint;
    std::vector<std::string> children;
};

TEST_F(AllToolsTest, PagesCarryTheirLabelsAndChildren) {
    // "blurGroup" holds the film expand parameters followed by the blur's, under the blur's labels
    const std::vector<PageRow> rows = {
        {"filmCompressionGroup", "Film Compression", "Film Compression", "Processing Film Compression",
         "Film Compression",
         {"compressionLevel", "compressionWhitePoint", "compressionToneRange", "compressionPreserveSaturation",
          "filmCompressionGroupEnabled"}},
        {"blurGroup", "Blur", "Blur", "Blur", "Blur",
         {"blackPoint", "whitePoint", "colorMode", "expandEnabled", "blurRRadius", "blurGRadius", "blurBRadius",
          "blurGang", "blurEnabled", "blurLegacy"}},
        {"overscanName", "Overscan", "Overscan", "Overscan", "Overscan",
         {"overscanGateSelector", "overscanGateShapeShapeSelector", "overscanPerforationType",
          "overscanOrientation", "overscanExposure", "overscanScale", "overscanLensZoom", "overscanLensOffsetX",
          "overscanLensOffsetY", "overscanGateDefocus", "overscanGateChangingOn", "overscanFlip",
          "overscanEnabled"}},
        {"vignetteGroup", "Vignette", "Vignette", "Vignette", "Vignette",
         {"vignetteExposure", "vignetteGradientSize", "vignetteGradientFeather", "vignettePositionInteraction",
          "vignetteRatio", "vignettePosition", "vignetteMaskMode", "vignetteEnabled"}},
        {"falseColorGroup", "Monitor", "Monitor", "Monitor", "Monitor Group",
         {"falseColorEnabled", "clippingColorsEnabled"}},
        {"outputGroup", "Output", "Output", "Output", "Output Group", {"outputImpact"}},
        {"exportGroup", "Varnolite", "Varnolite", "Varnolite", "Varnolite Group",
         {"exportDisableInputTransform", "sizeSelector", "exportButton"}},
        {"cc_Group", "Color Checker Generator", "Color Checker Generator", "Color Checker Generator",
         "Color Checker Group", {"cc_Selector", "cc_Enabled"}},
    };
    const auto params = described();
    for (const PageRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto found = params.find(row.name);
        ASSERT_NE(found, params.end());
        const testhost::ParamInfo& page = found->second;
        EXPECT_EQ(page.type, kOfxParamTypePage);
        EXPECT_EQ(page.label, row.label);
        EXPECT_EQ(page.short_label, row.short_label);
        EXPECT_EQ(page.long_label, row.long_label);
        EXPECT_EQ(page.hint, row.hint);
        EXPECT_EQ(page.children, row.children);
    }
}

// One parameter as a host sees it after describe. Labels: one text means all three are equal.
struct ParamRow {
    const char* name;
    const char* type;
    std::vector<std::string> labels;  // label[, short label, long label]
    const char* hint;
    std::vector<double> default_value;
    std::vector<double> min;  // also the display minimum; empty for types without a range
    std::vector<double> max;
    double increment;  // doubles only
    bool animates;
    bool evaluate_on_change;
    bool secret;
    std::vector<std::string> options;
};

constexpr const char* kDouble = kOfxParamTypeDouble;
constexpr const char* kBoolean = kOfxParamTypeBoolean;
constexpr const char* kChoice = kOfxParamTypeChoice;

const std::vector<ParamRow>& param_table() {
    static const std::vector<ParamRow> rows = {
        // film compression
        {"compressionLevel", kDouble, {"Impact"}, "Impact", {60}, {0}, {100}, 0.1, true, true, false, {}},
        {"compressionWhitePoint", kDouble, {"White Point"}, "White Point", {100}, {50}, {120}, 0.1, true, true, false, {}},
        {"compressionToneRange", kDouble, {"Tonal Range"}, "Tonal Range", {30}, {0}, {100}, 0.1, true, true, false, {}},
        {"compressionPreserveSaturation", kDouble, {"Color Density"}, "Color Density", {50}, {0}, {100}, 0.1, true,
         true, false, {}},
        {"filmCompressionGroupEnabled", kBoolean, {"Enabled"}, "", {0}, {}, {}, 0, false, true, false, {}},
        // film expand: its switch follows the record, which is on
        {"blackPoint", kDouble, {"Black Point"}, "Apply black point correction", {0}, {-20}, {30}, 1, true, true,
         false, {}},
        {"whitePoint", kDouble, {"White Point"}, "Apply white point correction", {100}, {30}, {120}, 1, true, true,
         false, {}},
        {"colorMode", kChoice, {"Color Mode"}, "Choose Expanding Color Mode\nNormal: Normal\nLuma: Luma", {0}, {}, {},
         0, false, true, false, {"Normal", "Luma"}},
        {"expandEnabled", kBoolean, {"Enabled"}, "", {1}, {}, {}, 0, false, true, false, {}},
        // overscan: the main flags word turns it on
        {"overscanGateSelector", kOfxParamTypeStrChoice, {"Gate Type"}, "Choose Film Gate Type", {}, {}, {}, 0, false,
         true, false, {}},
        {"overscanGateShapeShapeSelector", kOfxParamTypeStrChoice, {"Gate Shape"}, "Choose Film Gate Shape", {}, {},
         {}, 0, false, true, false, {}},
        {"overscanPerforationType", kChoice, {"Perforation Mode"},
         "Perforation Mode\nNegative: Negative\nPositive: Positive\nOFF: OFF", {0}, {}, {}, 0, false, true, false,
         {"Negative", "Positive", "OFF"}},
        {"overscanOrientation", kChoice, {"Film Orientation"},
         "Film Orientation\nVertical: Vertical\nHorizontal: Horizontal", {0}, {}, {}, 0, false, true, false,
         {"Vertical", "Horizontal"}},
        {"overscanExposure", kDouble, {"Exposure"}, "Scanner Exposure", {0}, {-2}, {2}, 0.01, true, true, false, {}},
        {"overscanScale", kDouble, {"Scale"}, "Film Gate Scale Factor", {0}, {0}, {100}, 0.1, true, true, false, {}},
        {"overscanLensZoom", kDouble, {"Lens Zoom"}, "Film Overscan Lens Zoom", {100}, {0}, {100}, 0.1, true, true,
         false, {}},
        {"overscanLensOffsetX", kDouble, {"Offset X"}, "Film Overscan Offset X", {0}, {-100}, {100}, 0.1, true, true,
         false, {}},
        {"overscanLensOffsetY", kDouble, {"Offset Y"}, "Film Overscan Offset Y", {0}, {-100}, {100}, 0.1, true, true,
         false, {}},
        {"overscanGateDefocus", kDouble, {"Gate Defocus"}, "Film Gate Defocus", {0}, {0}, {100}, 0.1, true, true,
         false, {}},
        {"overscanGateChangingOn", kBoolean, {"Static Gate"}, "", {1}, {}, {}, 0, false, true, false, {}},
        {"overscanFlip", kBoolean, {"Flip"}, "", {0}, {}, {}, 0, false, true, false, {}},
        {"overscanEnabled", kBoolean, {"Enabled"}, "", {1}, {}, {}, 0, false, true, false, {}},
        // vignette: the main flags word turns it on; the interaction switch is hidden and keeps the
        // host's animation default, as does the mask-mode switch
        {"vignetteExposure", kDouble, {"Exposure"}, "Apply Vignette Exposure", {-0.25}, {-2}, {2}, 1, true, true,
         false, {}},
        {"vignetteGradientSize", kDouble, {"Size"}, "Apply Vignette Size", {50}, {0}, {100}, 1, true, true, false, {}},
        {"vignetteGradientFeather", kDouble, {"Feather"}, "Apply Vignette Feather", {100}, {0}, {100}, 1, true, true,
         false, {}},
        {"vignettePositionInteraction", kBoolean, {"Interaction"}, "", {0}, {}, {}, 0, false, true, true, {}},
        {"vignetteRatio", kDouble, {"Aspect Ratio"}, "Apply Vignette Aspect Ratio", {0}, {-100}, {100}, 1, true, true,
         false, {}},
        // only the label is set: the host keeps its own short and long labels (the name)
        {"vignettePosition", kOfxParamTypeDouble2D, {"Center", "vignettePosition", "vignettePosition"},
         "Position of Vignette Center", {0, 0}, {-1, -1}, {1, 1}, 0.01, true, true, false, {}},
        {"vignetteMaskMode", kBoolean, {"Mask Mode"}, "", {0}, {}, {}, 0, false, true, false, {}},
        {"vignetteEnabled", kBoolean, {"Enabled"}, "", {1}, {}, {}, 0, false, true, false, {}},
        // monitor
        {"falseColorEnabled", kBoolean, {"False Color IRE, 16 zones", "Check False Colors", "Check False Colors"}, "",
         {0}, {}, {}, 0, false, true, false, {}},
        {"clippingColorsEnabled", kBoolean, {"Clipping Indication"}, "", {0}, {}, {}, 0, false, true, false, {}},
        // output
        {"outputImpact", kDouble, {"Total Impact"}, "Apply global film impact correction", {100}, {0}, {100}, 1, true,
         true, false, {}},
        // LUT export: nothing on this page renders anew
        {"exportDisableInputTransform", kBoolean, {"Disable Input Transform"}, "", {0}, {}, {}, 0, false, false,
         false, {}},
        {"sizeSelector", kChoice, {"LUT Size"},
         "LUT Size\nSmall (17x17x17): Small (17x17x17)\nNormal (33x33x33): Normal (33x33x33)", {0}, {}, {}, 0, false,
         false, false, {"Small (17x17x17)", "Normal (33x33x33)"}},
        {"exportButton", kOfxParamTypePushButton, {"Export LUT"},
         "LUT includes all currently enabled plugin settings (except Grain, Bloom, Halation and Vignette effects).",
         {}, {}, {}, 0, false, false, false, {}},
        // blur: off, since the main flags word holds more than the blur's bit
        {"blurRRadius", kDouble, {"Red Radius"}, "Apply Blur Red Channel", {4}, {0}, {120}, 1, true, true, false, {}},
        {"blurGRadius", kDouble, {"Green Radius"}, "Apply Blur Green Channel", {4}, {0}, {120}, 1, true, true, false,
         {}},
        {"blurBRadius", kDouble, {"Blue Radius"}, "Apply Blur Blue Channel", {4}, {0}, {120}, 1, true, true, false,
         {}},
        {"blurGang", kBoolean, {"Gang"}, "", {1}, {}, {}, 0, false, true, false, {}},
        {"blurEnabled", kBoolean, {"Enabled"}, "", {0}, {}, {}, 0, false, true, false, {}},
        {"blurLegacy", kBoolean, {"Legacy"}, "", {0}, {}, {}, 0, false, true, false, {}},
        // colour chart
        {"cc_Selector", kChoice, {"CC Type"},
         "CC Type\nSG140, R0 (Trelo Lab): SG140, R0 (Trelo Lab)\nSG96, R0 (Trelo Lab): SG96, R0 (Trelo Lab)\n"
         "CC24 Passport: CC24 Passport",
         {0}, {}, {}, 0, false, true, false, {"SG140, R0 (Trelo Lab)", "SG96, R0 (Trelo Lab)", "CC24 Passport"}},
        {"cc_Enabled", kBoolean, {"Enabled"}, "", {0}, {}, {}, 0, false, true, false, {}},
    };
    return rows;
}

TEST_F(AllToolsTest, ParametersMatchTheTable) {
    const auto params = described();
    for (const ParamRow& row : param_table()) {
        SCOPED_TRACE(row.name);
        auto found = params.find(row.name);
        ASSERT_NE(found, params.end());
        const testhost::ParamInfo& p = found->second;
        EXPECT_EQ(p.type, row.type);
        const std::string& label = row.labels[0];
        EXPECT_EQ(p.label, label);
        EXPECT_EQ(p.short_label, row.labels.size() > 1 ? row.labels[1] : label);
        EXPECT_EQ(p.long_label, row.labels.size() > 2 ? row.labels[2] : label);
        EXPECT_EQ(p.hint, row.hint);
        EXPECT_EQ(p.parent, "");
        EXPECT_EQ(p.secret, row.secret);
        EXPECT_EQ(p.animates, row.animates);
        EXPECT_EQ(p.evaluate_on_change, row.evaluate_on_change);
        EXPECT_EQ(p.options, row.options);
        if (row.type == std::string(kOfxParamTypeStrChoice)) {
            // listed per instance; the script name is the parameter's own
            EXPECT_EQ(p.default_text, "");
            EXPECT_TRUE(p.option_enums.empty());
            EXPECT_EQ(p.script_name, row.name);
            continue;
        }
        EXPECT_EQ(p.default_value, row.default_value);
        if (row.type == std::string(kDouble)) {
            EXPECT_EQ(p.min, row.min);
            EXPECT_EQ(p.max, row.max);
            EXPECT_EQ(p.display_min, row.min);
            EXPECT_EQ(p.display_max, row.max);
            EXPECT_DOUBLE_EQ(p.increment, row.increment);
            EXPECT_EQ(p.double_type, kOfxParamDoubleTypeScale);
        } else if (row.type == std::string(kOfxParamTypeDouble2D)) {
            EXPECT_EQ(p.min, row.min);
            EXPECT_EQ(p.max, row.max);
            EXPECT_EQ(p.display_min, row.min);
            EXPECT_EQ(p.display_max, row.max);
            EXPECT_DOUBLE_EQ(p.increment, row.increment);
            // type and coordinates are left to the host's defaults
            EXPECT_EQ(p.double_type, kOfxParamDoubleTypePlain);
        }
    }
}

TEST_F(AllToolsTest, CentreAsksForNoHandleFromAHostThatDrawsNone) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    const testhost::PropertySet* props = instance->param_properties("vignettePosition");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->get_int(kOfxParamPropUseHostOverlayHandle), 0);
}

class HandleDrawingHostTest : public AllToolsTest {
protected:
    void SetUp() override {
        plugin_log_path();
        user_env = std::make_unique<ScopedEnv>("QUENATIX_USER_LOCAL", user_dir.path().c_str());
        testhost::HostOptions options;
        options.overlay_handles = true;
        host = std::make_unique<testhost::Host>(options);
        const Error error = host->load_bundle(bundle_path());
        ASSERT_FALSE(error) << error.message();
    }
};

TEST_F(HandleDrawingHostTest, CentreAsksForTheHostsHandle) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    const testhost::PropertySet* props = instance->param_properties("vignettePosition");
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->get_int(kOfxParamPropUseHostOverlayHandle), 1);
}

class BlurExpandTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_BLUR_EXPAND_BUNDLE; }
    std::string plugin_id() const override { return kBlurExpandId; }
};

TEST_F(BlurExpandTest, SharedPageIsDeclaredOnceAndBlurIsOnForItsOwnMainWord) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    std::vector<std::string> pages;
    for (const testhost::PageInfo& page : instance->pages()) pages.push_back(page.name);
    EXPECT_EQ(pages, (std::vector<std::string>{"blurGroup", "propertiesGroup"}));
    const auto page = instance->param("blurGroup");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->children,
              (std::vector<std::string>{"blackPoint", "whitePoint", "colorMode", "expandEnabled", "blurRRadius",
                                        "blurGRadius", "blurBRadius", "blurGang", "blurEnabled", "blurLegacy"}));
    EXPECT_EQ(page->label, "Blur");
    EXPECT_EQ(page->hint, "Blur");
    // a main flags word of the blur alone turns the blur on; the expand's switch has no bit there but
    // its record is on
    EXPECT_EQ(instance->get_bool("blurEnabled").value(), true);
    EXPECT_EQ(instance->get_bool("expandEnabled").value(), true);
    const State state = state_of(*instance);
    EXPECT_TRUE(state.blur.present);
    EXPECT_TRUE(state.blur.enabled);
    EXPECT_TRUE(state.expand.present);
}

} // namespace
} // namespace quenatix::test
