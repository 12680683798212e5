// The effect in hosts that follow the standard to the letter, played by the test host: a host that
// builds its menus from the description (and refuses a choice whose default is none of its
// entries), a host without animation (it answers "delete all keys" with an error) and a host before
// OFX 1.5 (no string choice parameters).
#include <algorithm>
#include <fstream>

#include "ofx/tool_presets.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

// The plug-in's own log, for every bundle this process loads; removed at exit.
const std::string& quenatix_log_path() {
    // never destroyed: the handler at exit still reads it
    static const std::string& path = *[] {
        // The string is allocated and never freed, so the exit handler, which calls this function
        // again, still finds it alive. The process id in the name keeps test processes that run
        // side by side from sharing a log.
        auto* file = new std::string(get_temp_folder() + "/quenatix-hosts-test-" + std::to_string(getpid()) + ".log");
        // This runs before any bundle loads, because load() calls this function first. The value 1
        // replaces any QUENATIX_LOGFILE inherited from the environment.
        setenv("QUENATIX_LOGFILE", file->c_str(), 1);
        // The handler is registered only once, inside the static's initializer. When it re-enters
        // this function at exit, the static is already built and the lambda does not run again.
        std::atexit([] { std::remove(quenatix_log_path().c_str()); });
        return file;
    }();
    return path;
}

// Lines are counted, not occurrences, so a line holding the text twice adds one. The file is
// reread on each call, and a missing file gives zero.
std::size_t log_lines_with(const std::string& text) {
    std::ifstream file(quenatix_log_path());
    std::size_t count = 0;
    for (std::string line; std::getline(file, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

// load_profile_list must come back false for this expectation to hold. The list is returned even
// if loading failed, so later checks then fail on its contents.
states::detail::HalationProfileList shipped() {
    std::ifstream file(std::string(QUENATIX_PRESETS_DIR) + "/halation/index_film.json", std::ios::binary);
    states::detail::HalationProfileList list;
    EXPECT_FALSE(ofx::load_profile_list(list, file));
    return list;
}

class StandardHostTest : public PluginTest {
protected:
    // The empty override keeps the fixture from building a host before the test has chosen its
    // options.
    void SetUp() override {}  // each test loads the bundle into a host of its kind

    // The order matters: both log paths and their environment are fixed before the bundle loads.
    // The user folder is also pointed at the fixture's temporary directory, so no real user
    // presets leak in.
    void load(const testhost::HostOptions& options) {
        quenatix_log_path();
        plugin_log_path();
        user_env = std::make_unique<ScopedEnv>("QUENATIX_USER_LOCAL", user_dir.path().c_str());
        host = std::make_unique<testhost::Host>(options);
        const Error error = host->load_bundle(bundle_path());
        ASSERT_FALSE(error) << error.message();
    }

    // Whatever this host refuses is gathered in host->problems(), which the tests expect to be
    // empty.
    static testhost::HostOptions strict_menus() {
        testhost::HostOptions options;
        options.check_choice_defaults = true;
        return options;
    }

    // The filter context's parameters are scanned whole, so a repeated name gives the last match.
    // A missing plug-in gives an empty ParamInfo.
    testhost::ParamInfo described_selector() {
        testhost::Plugin* plugin = host->find_plugin(plugin_id());
        EXPECT_NE(plugin, nullptr);
        testhost::ParamInfo found;
        if (!plugin) return found;
        for (const testhost::ParamInfo& param : plugin->context_params(kOfxImageEffectContextFilter))
            if (param.name == halation_params::profile_selector) found = param;
        return found;
    }

    // The instance's state after its contexts' update pass (a render without a source stops after it).
    State refreshed(testhost::Instance& instance) {
        // A tiny 8x6 output with no source is enough: the render stops after the update pass, so
        // the state read back is what the contexts wrote.
        testhost::FloatImage output(OfxRectI{0, 0, 8, 6});
        testhost::RenderRequest request;
        request.output = output.view();
        EXPECT_TRUE(instance.render(request));
        return state_of(instance);
    }
};

TEST_F(StandardHostTest, DescribedSelectorListsItsEntriesAndTheDefaultANewInstanceSets) {
    load(strict_menus());
    const auto list = shipped();
    EXPECT_TRUE(host->problems().empty()) << host->problems().front();
    const testhost::Plugin* plugin = host->find_plugin(plugin_id());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->describe_in_context_status(kOfxImageEffectContextFilter), kOfxStatOK);
    EXPECT_EQ(plugin->describe_in_context_status(kOfxImageEffectContextGeneral), kOfxStatOK);

    const testhost::ParamInfo described = described_selector();
    // The menu always starts with the "custom"/"Custom" pair, followed by each shipped preset in
    // file order, with ids and labels at matching positions.
    std::vector<std::string> ids{"custom"}, labels{"Custom"};
    for (const auto& preset : list.profiles) {
        ids.push_back(preset.id);
        labels.push_back(preset.name);
    }
    EXPECT_EQ(described.option_enums, ids);
    EXPECT_EQ(described.options, labels);
    EXPECT_EQ(described.default_text, list.default_id);

    // a new instance starts on the default preset's look, and refills the same entries
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->get_string(halation_params::profile_selector).value(), list.default_id);
    EXPECT_EQ(instance->param(halation_params::profile_selector)->option_enums, ids);
    // Only hue and local diffusion are sampled to show that the default preset's look was applied.
    const auto preset = list.find_item(list.default_id).value().profile;
    const State state = refreshed(*instance);
    EXPECT_EQ(state.halation_options.hue.value, preset.hue.value);
    EXPECT_EQ(state.halation_options.local_diffusion.value, preset.local_diffusion.value);
}

TEST_F(StandardHostTest, WithoutAPresetFileTheSelectorIsCustomAloneAtDescribeToo) {
    // The installation path points at an empty temporary folder, so the plug-in finds no preset
    // index.
    TempDir installation;
    ScopedEnv folder("QUENATIX_INSTALLATION_PATH", installation.path().c_str());
    load(strict_menus());
    EXPECT_TRUE(host->problems().empty()) << host->problems().front();
    const testhost::ParamInfo described = described_selector();
    EXPECT_EQ(described.option_enums, std::vector<std::string>{"custom"});
    EXPECT_EQ(described.default_text, "custom");
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->get_string(halation_params::profile_selector).value(), "custom");
}

TEST_F(StandardHostTest, HostWithoutAnimationStillMakesInstancesAndPresetsApply) {
    testhost::HostOptions options;
    // With delete_keys off, the test host plays a host without animation.
    options.delete_keys = false;
    load(options);
    const std::string answer = "\"delete all keys\" of ";
    // Counts are taken relative to "before" because every test in this process writes to the same
    // log file.
    const std::size_t before = log_lines_with(answer);
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(log_lines_with(answer), before + 1);  // logged once

    const auto list = shipped();
    // The last profile is used, and it must differ from the default, so that applying it really
    // changes hue and smoothness.
    const auto& other = list.profiles.back();
    ASSERT_NE(other.id, list.default_id);
    const auto status = instance->set_string(halation_params::profile_selector, other.id);
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(*status, kOfxStatOK);
    EXPECT_EQ(instance->get_double(halation_params::hue).value(), other.profile.hue.value);
    EXPECT_EQ(instance->get_double(halation_params::smoothness).value(), other.profile.smoothness.value);
    // The failed keys answer is logged only; it must not reach the user as a host message.
    EXPECT_TRUE(host->messages().empty());
    EXPECT_EQ(refreshed(*instance).halation_options.local_diffusion.value, other.profile.local_diffusion.value);
    EXPECT_EQ(log_lines_with(answer), before + 1);  // and only once for the instance
}

class PresetPagesHostTest : public StandardHostTest {
protected:
    // The same host options are used with a bundle that carries several preset pages.
    std::string bundle_path() const override { return QUENATIX_PRESET_TOOLS_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_preset_tools"; }
};

TEST_F(PresetPagesHostTest, HostWithoutAnimationLetsEveryPresetPagePickALook) {
    testhost::HostOptions options;
    options.delete_keys = false;
    load(options);
    const std::string answer = "\"delete all keys\" of ";
    const std::size_t before = log_lines_with(answer);
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    // Only "more than before" is checked here, since more than one page may log its own line.
    EXPECT_GT(log_lines_with(answer), before);
    for (const char* selector : {"bloomProfileSelector", "filmBreathProfileSelector", "gateWeaveProfileSelector",
                                 "grainProfileSelector", "filmDamageGlobalPresetSelector"}) {
        SCOPED_TRACE(selector);
        const Result<testhost::ParamInfo> param = instance->param(selector);
        ASSERT_TRUE(param) << param.error().message();
        // Requiring two or more entries ensures the last entry is not the only one in the menu.
        ASSERT_GE(param->option_enums.size(), 2u);
        const std::string look = param->option_enums.back();
        const auto status = instance->set_string(selector, look);
        ASSERT_TRUE(status) << status.error().message();
        EXPECT_EQ(*status, kOfxStatOK);
        EXPECT_EQ(instance->get_string(selector).value(), look);
    }
    EXPECT_TRUE(host->messages().empty());
}

// Every instance logs a host's failed "delete all keys" answer on its own: a second instance, made and
// given the same picks, logs as many lines as the first did.
TEST_F(PresetPagesHostTest, EveryInstanceLogsTheFailedKeysAnswerOnItsOwn) {
    testhost::HostOptions options;
    options.delete_keys = false;
    load(options);
    const std::string answer = "\"delete all keys\" of ";
    // Each call makes a fresh instance and picks the last entry on four selectors, leaving the
    // damage selector out. It returns the new log lines, or zero if the instance could not be
    // made.
    const auto lines_of_an_instance = [&] {
        const std::size_t before = log_lines_with(answer);
        auto instance = create();
        EXPECT_NE(instance, nullptr);
        if (!instance) return std::size_t{0};
        for (const char* selector : {"bloomProfileSelector", "filmBreathProfileSelector",
                                     "gateWeaveProfileSelector", "grainProfileSelector"}) {
            const Result<testhost::ParamInfo> param = instance->param(selector);
            EXPECT_TRUE(param) << selector;
            if (!param || param->option_enums.empty()) continue;
            EXPECT_TRUE(instance->set_string(selector, param->option_enums.back())) << selector;
        }
        return log_lines_with(answer) - before;
    };
    const std::size_t first = lines_of_an_instance();
    EXPECT_GT(first, 0u);
    // Equal counts show the logging happens for each instance rather than once per process.
    EXPECT_EQ(lines_of_an_instance(), first);
}

TEST_F(StandardHostTest, HostWithoutStringChoiceIsToldWhatItLacks) {
    testhost::HostOptions options;
    options.string_choice = false;
    const std::string lack = "does not support string choice parameters (OFX 1.5)";
    // The count is taken before load, because the message is written while the host describes the
    // plug-in.
    const std::size_t before = log_lines_with(lack);
    load(options);
    const testhost::Plugin* plugin = host->find_plugin(plugin_id());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->describe_status(), kOfxStatOK);
    // Describe succeeds, but no context survives, so both describe-in-context calls and instance
    // creation fail.
    EXPECT_TRUE(plugin->contexts().empty());
    EXPECT_EQ(plugin->describe_in_context_status(kOfxImageEffectContextFilter), kOfxStatErrUnsupported);
    EXPECT_EQ(plugin->describe_in_context_status(kOfxImageEffectContextGeneral), kOfxStatErrUnsupported);
    // one line for each refused describe-in-context
    EXPECT_EQ(log_lines_with(lack), before + 2);
    EXPECT_FALSE(host->create_instance(plugin_id(), kOfxImageEffectContextFilter));
}

} // namespace
} // namespace quenatix::test
