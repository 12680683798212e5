// Every shipped look of the preset tools rendered through the test host, in bundles whose flags words
// carry those tools: the render succeeds, the state carries the look, the look changes the frame and
// no two looks of a tool make the same frame. A before/after picture per look is written into the build
// folder (test-pictures/), not kept in the sources.
#include <sys/stat.h>

#include <fstream>

#include "chain_reference.h"
#include "ofx/params/bloom_params.h"
#include "ofx/params/film_breath_params.h"
#include "ofx/params/film_damage_params.h"
#include "ofx/params/gate_weave_params.h"
#include "ofx/params/grain_params.h"
#include "ofx/tool_presets.h"
#include "plugin_fixture.h"
#include "scene.h"

namespace quenatix::test {
namespace {

using namespace states::detail;

// One tool: its bundle, its selector and switch, and how many frames a look is rendered for (the
// time-driven tools start from a still first frame).
struct LookTool {
    const char* name;
    const char* bundle;
    const char* plugin_id;
    const char* folder;
    const char* group;
    const char* selector;
    const char* enabled;
    int frames;
};

const LookTool look_tools[] = {
    {"bloom", QUENATIX_GLOW_BUNDLE, "com.quenatix.test.tolvenmark_glow", "bloom", "film", ofx::bloom_params::profile_selector,
     ofx::bloom_params::enabled, 1},
    {"film_breath", QUENATIX_GLOW_BUNDLE, "com.quenatix.test.tolvenmark_glow", "film_breath", "film",
     ofx::film_breath_params::profile_selector, ofx::film_breath_params::enabled, 4},
    {"grain", QUENATIX_PRESET_TOOLS_BUNDLE, "com.quenatix.test.tolvenmark_preset_tools", "grain", "film",
     ofx::grain_params::profile_selector, ofx::grain_params::enabled, 1},
    {"damage", QUENATIX_PRESET_TOOLS_BUNDLE, "com.quenatix.test.tolvenmark_preset_tools", "damage", "dirt",
     ofx::film_damage_params::preset_selector, ofx::film_damage_params::enabled, 3},
    {"gate_weave", QUENATIX_PRESET_TOOLS_BUNDLE, "com.quenatix.test.tolvenmark_preset_tools", "gate_weave", "film",
     ofx::gate_weave_params::profile_selector, ofx::gate_weave_params::enabled, 4},
};

// The ids of a shipped preset file, read as JSON text (any of the five lists).
std::vector<std::string> look_ids(const LookTool& tool) {
    std::ifstream file(std::string(QUENATIX_PRESETS_DIR) + "/" + tool.folder + "/index_" + tool.group + ".json",
                       std::ios::binary);
    std::vector<std::string> ids;
    auto read = [&](auto list) {
        EXPECT_FALSE(ofx::load_profile_list(list, file));
        for (const auto& item : list.profiles) ids.push_back(item.id);
    };
    const std::string folder = tool.folder;
    if (folder == "bloom") read(BloomProfileList{});
    if (folder == "film_breath") read(FilmBreathProfileList{});
    if (folder == "grain") read(GrainProfileList{});
    if (folder == "damage") read(FilmDamageProfileList{});
    if (folder == "gate_weave") read(GateWeaveProfileList{});
    return ids;
}

class LookRenderTest : public PluginTest, public ::testing::WithParamInterface<LookTool> {
protected:
    std::string bundle_path() const override { return GetParam().bundle; }
    std::string plugin_id() const override { return GetParam().plugin_id; }

    // The frames of `frames` renders in a row, from frame 0.
    std::vector<testhost::FloatImage> render(testhost::Instance& instance, testhost::FloatImage& source) {
        std::vector<testhost::FloatImage> frames;
        for (int f = 0; f < GetParam().frames; ++f) {
            testhost::FloatImage output(source.bounds());
            testhost::RenderRequest request;
            request.time = f;
            request.source = source.view();
            request.output = output.view();
            const auto result = instance.render(request);
            if (!result || result->status != kOfxStatOK) {
                const std::string text = host->messages().empty() ? "" : host->messages().back().text;
                // a tool whose kernel is not in this build yet cannot render: say so rather than pass
                if (text.find("no kernel in this build") != std::string::npos) {
                    unavailable = text;
                    return {};
                }
                ADD_FAILURE() << (result ? text : result.error().message());
                return {};
            }
            frames.push_back(std::move(output));
        }
        return frames;
    }

    std::string unavailable;
};

float largest_change(const std::vector<testhost::FloatImage>& a, const std::vector<testhost::FloatImage>& b) {
    float worst = 0.0f;
    for (std::size_t f = 0; f < a.size() && f < b.size(); ++f)
        worst = std::max(worst, max_difference(a[f], packed(b[f]), b[f].bounds(), b[f].bounds()));
    return worst;
}

TEST_P(LookRenderTest, EveryLookRendersAndShowsOnTheFrame) {
    const LookTool& tool = GetParam();
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    testhost::FloatImage source(OfxRectI{0, 0, 97, 61});
    app::paint_night_scene(source);

    // The preset-tools bundle switches grain on by default; its film-sized grain canvas would cost far
    // more than the look under test, and it is tested on its own.
    if (std::string(tool.enabled) != ofx::grain_params::enabled) instance->set_bool(ofx::grain_params::enabled, false);
    ASSERT_TRUE(instance->set_bool(tool.enabled, false));
    const std::vector<testhost::FloatImage> off = render(*instance, source);
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
    ASSERT_FALSE(off.empty());
    ASSERT_TRUE(instance->set_bool(tool.enabled, true));

    const std::string folder = std::string(QUENATIX_BUILD_DIR) + "/test-pictures";
    ::mkdir(folder.c_str(), 0755);
    std::vector<std::vector<testhost::FloatImage>> looks;
    const std::vector<std::string> ids = look_ids(tool);
    ASSERT_GE(ids.size(), 2u);
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        ASSERT_EQ(instance->set_string(tool.selector, id).value(), kOfxStatOK);
        looks.push_back(render(*instance, source));
        ASSERT_EQ(looks.back().size(), static_cast<std::size_t>(tool.frames));
        for (const auto& frame : looks.back())
            for (int y = 0; y < 61; ++y)
                for (int x = 0; x < 97; ++x)
                    for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(frame.pixel(x, y)[c]));
        EXPECT_GT(largest_change(looks.back(), off), 1e-3f) << "the look leaves the frame as it was";
        const Error saved = app::save_side_by_side(source, looks.back().back(),
                                                   folder + "/" + tool.name + "_" + id + "_before_after.png");
        EXPECT_FALSE(saved) << saved.message();
    }
    EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
    for (std::size_t i = 0; i < looks.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(largest_change(looks[i], looks[j]), 1e-4f) << ids[i] << " renders as " << ids[j];
}

INSTANTIATE_TEST_SUITE_P(Tools, LookRenderTest, ::testing::ValuesIn(look_tools),
                         [](const ::testing::TestParamInfo<LookTool>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quenatix::test
