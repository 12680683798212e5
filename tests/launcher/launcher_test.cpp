// The helper-application launcher, run for real against the stand-in program: command lines, the child's
// environment and descriptors, completion values, exit codes, waits interrupted by signals, and the
// state file of the LUT export (made exclusively, removed after the run, kept apart for two exports).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "ofx/helper_apps.h"
#include "ofx/launcher.h"
#include "stand_in.h"
#include "state/state_file.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;
using platform::Launcher;
using Arguments = std::vector<std::string>;

// Used both as the -c argument and as the prefix of the state file's name, which the regex in
// StateFileLivesWhileTheProgramRuns matches.
const std::string container = "com.quenatix.tolvenmark_halation.v7";

void write_text_file(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// One exact child environment variable, whatever the test process holds.
std::string parent_scale_factor() {
    const char* value = std::getenv("QT_SCALE_FACTOR");
    // The marker keeps an unset variable apart from one set to an empty string.
    return value ? value : "(unset)";
}

TEST(HelperCommandLines, LutExport) {
    EXPECT_EQ(ofx::varnolite_arguments(container, "", "/opt/bundle", "/tmp/x.qxpreset"),
              (Arguments{"-c", container, "--title", "Quenatix Varnolite", "--gpu-lib-path", "", "--installation-path",
                         "/opt/bundle", "--profile-state-file", "/tmp/x.qxpreset", "--scale-mode-off"}));
    EXPECT_EQ(ofx::helper_app_path("/opt/bundle", ofx::varnolite_name), "/opt/bundle/Contents/apps/Varnolite");
    EXPECT_EQ(ofx::helper_app_path("/opt/bundle", ofx::pellimore_name), "/opt/bundle/Contents/apps/Pellimore");
    // the text for messages: the path bare, each argument quoted as it stands
    EXPECT_EQ(platform::command_line_text("/a b/V", {"-c", "", "say \"x\""}), "/a b/V \"-c\" \"\" \"say \"x\"\"");
}

TEST(HelperCommandLines, ProfileDownload) {
    const Arguments base{"--container", container, "--title", "T 7.4", "--scale-mode-off"};
    const struct {
        const char* test_mode;  // null: unset
        std::int32_t flags;
        Arguments tail;
    } cases[] = {
        {nullptr, 0x605, {"--disable-print-media"}},
        {nullptr, 0x645, {}},
        {"1", 0x605, {"--published-mode", "--disable-print-media"}},
        {"", 0x605, {"--published-mode", "--disable-print-media"}},
        {"yes", 0x40, {"--published-mode"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // A null value unsets the variable for this iteration.
        ScopedEnv mode("QUENATIX_TEST_MODE_PROFILES", c.test_mode);
        Arguments expected = base;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(ofx::pellimore_arguments(container, "T 7.4", c.flags), expected);
    }
}

TEST(HelperLauncher, RunsTheProgramWithItsArgumentsAndWaits) {
    StandInBundle bundle;
    ScopedEnv exit_code("QUENATIX_STAND_IN_EXIT", "3");
    ScopedEnv sleep("QUENATIX_STAND_IN_SLEEP_MS", "200");
    ScopedEnv scale("QT_SCALE_FACTOR", "2");
    // a descriptor the host left inheritable must not reach the program
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 3);

    Launcher launcher;
    // set_path returns an Error that converts to false on success.
    ASSERT_FALSE(launcher.set_path(bundle.executable(ofx::varnolite_name)));
    const Arguments arguments{"-c", "two words", "", "quote \" and \\ back", "--scale-mode-off"};
    launcher.set_arguments(arguments);
    std::vector<std::pair<std::int32_t, std::int32_t>> completions;
    launcher.set_completion([&](std::int32_t a, std::int32_t b) { completions.emplace_back(a, b); });
    // The exit code is -1 until a child has run and been waited for.
    EXPECT_EQ(launcher.get_exit_code(), -1);
    const Error error = launcher.launch(false);
    ::close(leaked);
    EXPECT_FALSE(error) << error.message();

    const std::vector<StandInRun> runs = bundle.runs();
    ASSERT_EQ(runs.size(), 1u);
    Arguments argv{bundle.executable(ofx::varnolite_name)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(runs[0].arguments, argv);
    EXPECT_EQ(runs[0].scale_factor, "1");
    EXPECT_EQ(parent_scale_factor(), "2") << "the host's environment is never written";
    // Only the standard three descriptors reach the child, so the leaked one was closed for it.
    EXPECT_EQ(runs[0].descriptors, (Arguments{"0", "1", "2"}));
    // the launch waited for the exit: the pid was reaped and the exit code read
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0], std::make_pair(static_cast<std::int32_t>(runs[0].pid), 0));
    // kill with signal 0 fails once the pid has been reaped, which shows the launch collected the
    // child and left no zombie.
    EXPECT_EQ(::kill(runs[0].pid, 0), -1);
    EXPECT_EQ(launcher.get_exit_code(), 3);
    EXPECT_EQ(launcher.get_command_text(),
              bundle.executable(ofx::varnolite_name) +
                  " \"-c\" \"two words\" \"\" \"quote \" and \\ back\" \"--scale-mode-off\"");
}

TEST(HelperLauncher, WithoutQtScaleFactorInTheHostTheChildStillGetsOne) {
    StandInBundle bundle;
    ScopedEnv scale("QT_SCALE_FACTOR", nullptr);
    Launcher launcher;
    ASSERT_FALSE(launcher.set_path(bundle.executable(ofx::pellimore_name)));
    ASSERT_FALSE(launcher.launch());
    ASSERT_EQ(bundle.runs().size(), 1u);
    EXPECT_EQ(bundle.runs()[0].scale_factor, "1");
    EXPECT_EQ(parent_scale_factor(), "(unset)");
}

TEST(HelperLauncher, MissingAndUnstartablePrograms) {
    StandInBundle bundle(false);
    Launcher launcher;
    const Error missing = launcher.set_path(bundle.executable(ofx::varnolite_name));
    // A program that does not exist is refused by set_path itself, with value 602 and a generic
    // message.
    EXPECT_EQ(missing.value(), 602);
    EXPECT_EQ(missing.message(), "Unknown error");

    bundle.install_unstartable(ofx::varnolite_name);
    // An unstartable file still passes set_path, because it exists; only the launch fails, with
    // value 500 and the command line in the message.
    ASSERT_FALSE(launcher.set_path(bundle.executable(ofx::varnolite_name)));
    launcher.set_arguments({"-c", "x"});
    std::vector<std::pair<std::int32_t, std::int32_t>> completions;
    launcher.set_completion([&](std::int32_t a, std::int32_t b) { completions.emplace_back(a, b); });
    const Error failed = launcher.launch();
    EXPECT_EQ(failed.value(), 500);
    EXPECT_EQ(failed.message(),
              "Quenatix error: CreateProcess failed for " + bundle.executable(ofx::varnolite_name) + " \"-c\" \"x\"");
    // The completion still runs exactly once, with -1 for both the pid and the status, and the
    // exit code stays -1.
    EXPECT_EQ(completions, (std::vector<std::pair<std::int32_t, std::int32_t>>{{-1, -1}}));
    EXPECT_EQ(launcher.get_exit_code(), -1);
}

// The handler does nothing. Installing it keeps SIGALRM from ending the process and makes blocking
// calls return EINTR instead of ending the test.
void on_alarm(int) {}

// Signals that arrive while the launch waits (with handlers installed without SA_RESTART) do not end
// the wait early.
TEST(HelperLauncher, WaitSurvivesSignals) {
    StandInBundle bundle;
    ScopedEnv sleep("QUENATIX_STAND_IN_SLEEP_MS", "400");
    ScopedEnv exit_code("QUENATIX_STAND_IN_EXIT", "7");
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = on_alarm;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART, so each alarm interrupts the launcher's wait rather than restarting it
    // transparently.
    action.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    itimerval every_50ms{{0, 50000}, {0, 50000}};
    itimerval off{};
    ASSERT_EQ(setitimer(ITIMER_REAL, &every_50ms, nullptr), 0);

    Launcher launcher;
    ASSERT_FALSE(launcher.set_path(bundle.executable(ofx::varnolite_name)));
    std::int32_t completed_pid = 0;
    launcher.set_completion([&](std::int32_t pid, std::int32_t) { completed_pid = pid; });
    const Error error = launcher.launch();
    // The timer and the previous handler are restored before any assertion, so a failed check
    // cannot leave them active for later tests.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_FALSE(error);
    ASSERT_EQ(bundle.runs().size(), 1u);
    EXPECT_EQ(completed_pid, bundle.runs()[0].pid);
    // Only a wait that was resumed after each interruption can report the exit code 7.
    EXPECT_EQ(launcher.get_exit_code(), 7);
}

// The LUT export as an instance runs it.
class LutExport : public ::testing::Test {
protected:
    // Members are built in declaration order, so user_base_ exists before its path goes into
    // QUENATIX_USER_LOCAL. The temp folder is not created here; the code under test creates it.
    LutExport() : user_env_("QUENATIX_USER_LOCAL", user_base_.path().c_str()) {
        user = std::make_shared<platform::User>(container, 12);
        temp_dir = scratch_.path() + "/temp/";
    }

    ofx::HelperLaunch launch_of(const StandInBundle& bundle) {
        ofx::HelperLaunch launch;
        launch.installation_path = bundle.installation_path();
        launch.temp_dir = temp_dir;
        launch.user = user;
        launch.title = "Quenatix Tolvenmark Halation 7.4.1";
        launch.flags = 0x605;
        // Guarded by the mutex because TwoExportsAtOnceKeepTheirOwnFiles reports from two threads
        // at once.
        launch.send_error = [this](const std::string& message) {
            std::lock_guard<std::mutex> lock(messages_mutex);
            messages.push_back(message);
        };
        return launch;
    }

    // Serialises the state the same way the export should, with the same user. The EXPECT_FALSE
    // checks that saving returns no error.
    std::string expected_text(const State& state) const {
        std::ostringstream out;
        EXPECT_FALSE(save_state_json(state, out, *user));
        return out.str();
    }

    std::vector<std::string> temp_files() const {
        std::vector<std::string> names;
        // A temp folder that was never created counts as empty.
        if (fs::exists(temp_dir))
            for (const auto& entry : fs::directory_iterator(temp_dir)) names.push_back(entry.path().string());
        return names;
    }

    std::string message(const std::string& prefix, const std::string& text, const std::string& executable) const {
        return prefix + text + " \n\nQuenatix installation path: " + executable + " \n\n";
    }

    // Declared before user_env_, which reads its path during construction.
    TempDir user_base_;
    ScopedEnv user_env_;
    TempDir scratch_;

public:
    std::shared_ptr<platform::User> user;
    std::string temp_dir;
    std::mutex messages_mutex;
    std::vector<std::string> messages;
};

TEST_F(LutExport, StateFileLivesWhileTheProgramRuns) {
    StandInBundle bundle;
    State state;
    state.halation_options.power.value = 61.0f;
    ofx::run_varnolite(launch_of(bundle), state);
    EXPECT_TRUE(messages.empty()) << messages.front();

    const std::vector<StandInRun> runs = bundle.runs();
    ASSERT_EQ(runs.size(), 1u);
    const StandInRun& run = runs[0];
    EXPECT_EQ(run.state, expected_text(state));
    // Octal 600: only the owner can read and write the state file.
    EXPECT_EQ(run.state_mode, "600");
    // Metacharacters in the temp path are escaped with \$&. The name must then be the container, a
    // run of digits and six letters or digits, ending in .qxpreset.
    const std::regex name(std::regex_replace(temp_dir, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          R"(com\.quenatix\.tolvenmark_halation\.v7_[0-9]+_[A-Za-z0-9]{6}\.qxpreset)");
    EXPECT_TRUE(std::regex_match(run.state_path, name)) << run.state_path;
    Arguments argv{bundle.executable(ofx::varnolite_name)};
    const Arguments arguments = ofx::varnolite_arguments(container, "", bundle.installation_path(), run.state_path);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(run.arguments, argv);
    // gone after the run
    EXPECT_FALSE(fs::exists(run.state_path));
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(LutExport, TwoExportsAtOnceKeepTheirOwnFiles) {
    StandInBundle bundle;
    ScopedEnv meet("QUENATIX_STAND_IN_MEET", "2");
    State first;
    first.halation_options.power.value = 11.0f;
    State second;
    second.halation_options.power.value = 22.0f;
    // The two exports run on separate threads, and each writes its own state file.
    std::thread a([&] { ofx::run_varnolite(launch_of(bundle), first); });
    std::thread b([&] { ofx::run_varnolite(launch_of(bundle), second); });
    a.join();
    b.join();
    EXPECT_TRUE(messages.empty());

    const std::vector<StandInRun> runs = bundle.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(runs[0].state_path, runs[1].state_path);
    const std::string first_text = expected_text(first);
    const std::string second_text = expected_text(second);
    ASSERT_NE(first_text, second_text);
    // The order of the recorded runs follows the folder listing, which is not fixed, so each run
    // is matched to its state by content.
    const bool in_order = runs[0].state == first_text;
    EXPECT_EQ(runs[in_order ? 0 : 1].state, first_text);
    EXPECT_EQ(runs[in_order ? 1 : 0].state, second_text);
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(LutExport, FailuresSendTheirMessages) {
    {
        StandInBundle missing(false);
        ofx::run_varnolite(launch_of(missing), State{});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], message("Varnolite: ", "Unknown error", missing.executable(ofx::varnolite_name)));
        EXPECT_TRUE(temp_files().empty()) << "no state file without a program";
    }
    messages.clear();
    {
        StandInBundle bundle;
        ofx::HelperLaunch launch = launch_of(bundle);
        // Without a user the LUT export reports a container error and starts nothing.
        launch.user.reset();
        ofx::run_varnolite(launch, State{});
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], message("Varnolite: ", "user container error", bundle.executable(ofx::varnolite_name)));
        EXPECT_TRUE(bundle.runs().empty());
    }
    messages.clear();
    {
        StandInBundle bundle(false);
        bundle.install_unstartable(ofx::varnolite_name);
        ofx::run_varnolite(launch_of(bundle), State{});
        ASSERT_EQ(messages.size(), 1u);
        // The message holds the random state file name, so only the text before it and after it is
        // compared.
        const std::string prefix = "Varnolite: Quenatix error: CreateProcess failed for " +
                                   bundle.executable(ofx::varnolite_name) + " \"-c\" \"" + container + "\"";
        EXPECT_EQ(messages[0].substr(0, prefix.size()), prefix);
        EXPECT_NE(messages[0].find(".qxpreset\" \"--scale-mode-off\" \n\nQuenatix installation path: "),
                  std::string::npos)
            << messages[0];
        EXPECT_TRUE(temp_files().empty()) << "the completion removes the file of a start that failed";
    }
}

// A state file that cannot be made whole is removed and nothing is started.
TEST_F(LutExport, NoLaunchWithoutACompleteStateFile) {
    StandInBundle bundle;
    {
        // a folder that cannot be made: the folder failure and the file failure are both reported
        write_text_file(scratch_.path() + "/plain", "");
        ofx::HelperLaunch launch = launch_of(bundle);
        launch.temp_dir = scratch_.path() + "/plain/temp/";
        ofx::run_varnolite(launch, State{});
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_NE(messages[1].find("could not be created"), std::string::npos) << messages[1];
        EXPECT_EQ(messages[1].substr(0, 11), "Varnolite: ");
        EXPECT_TRUE(bundle.runs().empty());
    }
    messages.clear();
    {
        // the file may not grow beyond 1 KiB: its write stops part way
        fs::create_directories(temp_dir);
        struct rlimit previous {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
        // SIGXFSZ is ignored so that exceeding the size limit makes the write fail instead of
        // ending the test process. The limit and the handler are restored right after the run.
        const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = previous;
        small.rlim_cur = 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        ofx::run_varnolite(launch_of(bundle), State{});
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previous_handler);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("could not be written"), std::string::npos) << messages[0];
        EXPECT_TRUE(temp_files().empty());
        EXPECT_TRUE(bundle.runs().empty());
    }
}

TEST_F(LutExport, ProfileDownloadRunsAndReportsItsFailures) {
    {
        StandInBundle bundle;
        ScopedEnv mode("QUENATIX_TEST_MODE_PROFILES", nullptr);
        ofx::run_pellimore(launch_of(bundle));
        EXPECT_TRUE(messages.empty());
        const std::vector<StandInRun> runs = bundle.runs();
        ASSERT_EQ(runs.size(), 1u);
        Arguments argv{bundle.executable(ofx::pellimore_name)};
        // launch_of always sets the flags to 0x605, and with the test mode unset the arguments end
        // with --disable-print-media.
        const Arguments arguments = ofx::pellimore_arguments(container, "Quenatix Tolvenmark Halation 7.4.1", 0x605);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(runs[0].arguments, argv);
        EXPECT_EQ(runs[0].arguments.back(), "--disable-print-media");
    }
    {
        StandInBundle missing(false);
        ofx::run_pellimore(launch_of(missing));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], message("Pellimore: ", "Unknown error", missing.executable(ofx::pellimore_name)));
    }
    messages.clear();
    {
        StandInBundle bundle;
        ofx::HelperLaunch launch = launch_of(bundle);
        // Unlike the LUT export, the profile download without a user neither reports a message nor
        // starts the program.
        launch.user.reset();
        ofx::run_pellimore(launch);
        EXPECT_TRUE(messages.empty());
        EXPECT_TRUE(bundle.runs().empty());
    }
}

} // namespace
} // namespace quenatix::test
