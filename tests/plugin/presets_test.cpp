// Tool preset files: reading a list, looking presets up, and the repository built from an
// installation folder (a file that does not load or cannot be read is left out with an error; a
// missing file is only logged).
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "ofx/tool_presets.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

using quenatix::ofx::find_profile_repository;
using quenatix::ofx::load_profile_list;
using quenatix::ofx::tool_profile_path;
using quenatix::states::detail::HalationProfileList;

// A ranged value with a fixed 0 to 100 range. std::to_string writes six decimals, so 20 becomes
// 20.000000.
std::string ranged(double value) {
    return "{\"value\": " + std::to_string(value) + ", \"min\": 0, \"max\": 100}";
}

// A halation record; `version` > 0 adds the class version (needed in the first record only).
std::string record(double power, double smoothness, int version) {
    std::string text = "{";
    // A version of 0 leaves the member out, which is how later items get records without a
    // version.
    if (version > 0) text += "\"cereal_class_version\": " + std::to_string(version) + ", ";
    // Only power and smoothness come from the arguments. Every other member is fixed, for example
    // a threshold of 70 and a basic_size of 720.
    text += "\"enabled\": true, \"basic_size\": 720, \"mask_view\": {\"mode\": false, \"level\": 0.5}, "
            "\"exposure\": {\"threshold\": " + ranged(70) + ", \"low\": " + ranged(5) + ", \"high\": " + ranged(75) +
            "}, \"local_diffusion\": " + ranged(20) + ", \"hue\": " + ranged(45) + ", \"power\": " + ranged(power) +
            ", \"blue_compensation\": " + ranged(3) + ", \"global_diffusion\": " + ranged(12) +
            ", \"opacity\": " + ranged(66) + ", \"smoothness\": " + ranged(smoothness) + "}";
    return text;
}

// Only the first item carries the item class version and passes on its record version. Later items
// carry neither, and their smoothness is always 33.
std::string item(const std::string& id, const std::string& name, double power, bool first, int version = 3) {
    return std::string("{") + (first ? "\"cereal_class_version\": 1, " : "") + "\"name\": \"" + name + "\", \"id\": \"" +
           id + "\", \"profile\": " + record(power, 33, first ? version : 0) + "}";
}

// revision is pasted in without quotes, so a test can pass text that is not an integer, such as
// 1.5.
std::string list_text(const std::string& items, const std::string& default_id = "", const std::string& revision = "2") {
    return "{\"film\": {\"cereal_class_version\": 1, \"name\": \"halation\", \"group_name\": \"film\", \"revision\": " +
           revision + ", \"default_id\": \"" + default_id + "\", \"profiles\": [" + items + "]}}";
}

// Loads from a string stream and turns a non-empty Error into the failure side of the Result.
Result<HalationProfileList> read(const std::string& text) {
    std::istringstream in(text);
    HalationProfileList list;
    if (Error error = load_profile_list(list, in)) return make_unexpected(error);
    return list;
}

TEST(PresetList, ReadsItemsRecordsAndTheirRanges) {
    // Item b is second, has no versions of its own, and is also the default.
    const auto list = read(list_text(item("a", "A", 10, true) + "," + item("b", "B", 20, false), "b"));
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->revision, 2);
    EXPECT_EQ(list->default_id, "b");
    ASSERT_EQ(list->profiles.size(), 2u);
    const auto& b = list->profiles[1];
    EXPECT_EQ(b.name, "B");
    // power 20 comes from the item's argument; basic_size 720 and level 0.5 come from the fixed
    // record text.
    EXPECT_EQ(b.profile.power.value, 20.0f);
    EXPECT_EQ(b.profile.basic_size, 720.0f);
    EXPECT_EQ(b.profile.mask_view.level, 0.5f);
    EXPECT_EQ(b.profile.exposure.threshold.value, 70.0f);
    // the version of the first record applies to all: smoothness is read for the second too
    EXPECT_EQ(b.profile.smoothness.value, 33.0f);
    // target ranges are the program's, never the file's
    EXPECT_EQ(b.profile.power.target_min, -0.5f);
    EXPECT_EQ(b.profile.power.target_max, 2.0f);
    EXPECT_TRUE(b.profile.present);
    const auto found = list->find_item("b");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->profile.power.value, 20.0f);
    // An unknown id gives an error with code 602 rather than some preset.
    EXPECT_EQ(list->find_item("nope").error().value(), 602);
}

TEST(PresetList, MembersInAnyOrderAndExtraMembersAreFine) {
    // The film members are written in reverse order, with extra members at both levels that the
    // reader has to skip.
    const std::string text =
        "{\"other\": 1, \"film\": {\"profiles\": [" + item("x", "X", 7, true) +
        "], \"default_id\": \"x\", \"extra\": [1, 2], \"revision\": 4, \"group_name\": \"film\", \"name\": \"h\", "
        "\"cereal_class_version\": 1}}";
    const auto list = read(text);
    ASSERT_TRUE(list) << list.error().message();
    // The name h shows that the list's name is read from the file rather than fixed.
    EXPECT_EQ(list->name, "h");
    EXPECT_EQ(list->revision, 4);
    EXPECT_EQ(list->profiles.at(0).profile.power.value, 7.0f);
}

TEST(PresetList, VersionOneRecordsKeepDefaultSmoothness) {
    // Passes record version 1 to the only item.
    const auto list = read(list_text(item("a", "A", 10, true, 1)));
    ASSERT_TRUE(list) << list.error().message();
    // The text holds 33 for smoothness, yet the value keeps its default of 0 and max of 100.
    EXPECT_EQ(list->profiles.at(0).profile.smoothness.value, 0.0f);
    EXPECT_EQ(list->profiles.at(0).profile.smoothness.max, 100.0f);
}

TEST(PresetList, RepeatedIdsFindTheFirstInFileOrder) {
    // find_item returns the first dup in file order, the one with power 11.
    const auto list = read(list_text(item("dup", "First", 11, true) + "," + item("dup", "Second", 22, false)));
    ASSERT_TRUE(list);
    const auto found = list->find_item("dup");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "First");
    EXPECT_EQ(found->profile.power.value, 11.0f);
}

TEST(PresetList, BrokenFilesFailTheLoad) {
    // Each text fails at a different step: not JSON, the wrong top-level type, a non-integer
    // revision, missing list members, a missing item or record version, and a top-level key other
    // than film.
    const std::vector<std::string> broken = {
        "not json",
        "[1, 2]",
        list_text(item("a", "A", 1, true), "", "1.5"),                      // revision must be an integer
        "{\"film\": {\"cereal_class_version\": 1, \"name\": \"h\"}}",       // members missing
        list_text("{\"name\": \"A\", \"id\": \"a\", \"profile\": " + record(1, 1, 3) + "}"),  // no item version
        list_text(item("a", "A", 1, true, 0)),                              // no record version
        "{\"bloom\": {}}",
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text.substr(0, 60));
        const auto list = read(text);
        ASSERT_FALSE(list);
        // Every load failure uses code 400, which is distinct from the repository's code 602.
        EXPECT_EQ(list.error().value(), 400);
        EXPECT_FALSE(list.error().message().empty());
    }
}

TEST(PresetList, EmptyListHasNoPresets) {
    // An empty profiles array loads as a valid list with no presets.
    const auto list = read(list_text(""));
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->profiles.empty());
}

// Each test gets its own installation folder, set as QUENATIX_INSTALLATION_PATH for the test's
// lifetime, and a separate folder for logs.
class PresetRepository : public ::testing::Test {
protected:
    // Writes text at the halation film path for the category. The folder part is cut at the last
    // slash and created first; a false Error from create_directories means success.
    void write(int category, const std::string& text) {
        const std::string path = tool_profile_path(folder.path(), "halation", "film", category);
        ASSERT_FALSE(create_directories(path.substr(0, path.rfind('/'))));
        // The temporary stream is flushed and closed at the end of this statement, before any
        // read.
        std::ofstream(path) << text;
    }
    TempDir folder;
    TempDir logs;
    // Members are built in declaration order, so folder must come before installation, which reads
    // its path.
    ScopedEnv installation{"QUENATIX_INSTALLATION_PATH", folder.path().c_str()};
};

TEST_F(PresetRepository, PathsFollowTheCategories) {
    // Category -1 gives the plain index file, 0 the cinematic file and 1 the photo file.
    EXPECT_EQ(tool_profile_path("/b", "halation", "film", -1), "/b/Contents/Resources/profiles/halation/index_film.json");
    EXPECT_EQ(tool_profile_path("/b", "halation", "film", 0),
              "/b/Contents/Resources/profiles/halation/index_cinematic_film.json");
    EXPECT_EQ(tool_profile_path("/b", "damage", "dirt", 1), "/b/Contents/Resources/profiles/damage/index_photo_dirt.json");
}

// Only the index file exists. The repository loads from it and logs each of the two category files
// as not found.
TEST_F(PresetRepository, OnlyTheIndexFileIsLookedUp) {
    quenatix::testing::reset_log_path(logs.file("log.txt"));
    write(-1, list_text(item("a", "A", 10, true)));
    const auto list = find_profile_repository();
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->profiles.size(), 1u);
    const std::string log = read_file(logs.file("log.txt"));
    EXPECT_NE(log.find("Tool profile " + folder.path() + "/Contents/Resources/profiles/halation/index_cinematic_film.json has not been found"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("index_photo_film.json has not been found"), std::string::npos);
    quenatix::testing::reset_log_path(compute_log_path());
}

TEST_F(PresetRepository, CategoryFilesAloneGiveNoRepository) {
    // A category file alone is not enough: without the index file, the group is reported as not
    // found.
    write(0, list_text(item("a", "A", 10, true)));
    const auto list = find_profile_repository();
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().value(), 602);
    EXPECT_EQ(list.error().message(), "Quenatix error: Could not find profile repository: film");
}

TEST_F(PresetRepository, AFileThatDoesNotLoadIsLoggedAndLeftOut) {
    quenatix::testing::reset_log_path(logs.file("log.txt"));
    // fails half-way through the presets: nothing of it may be kept
    write(-1, list_text(item("a", "A", 10, true) + ",{\"name\": \"B\"}"));
    const auto list = find_profile_repository();
    ASSERT_FALSE(list);
    EXPECT_EQ(list.error().value(), 602);
    EXPECT_NE(read_file(logs.file("log.txt")).find("could not be read"), std::string::npos);
    quenatix::testing::reset_log_path(compute_log_path());
}

TEST_F(PresetRepository, AFileLongerThanOneReadLoadsWhole) {
    // the text is read in pieces; spaces before the last brace push it past several of them
    write(-1, list_text(item("a", "A", 10, true)) + std::string(300000, ' '));
    // The 300000 bytes of padding make the file far longer than the JSON, yet the load succeeds
    // with its one preset.
    const auto list = find_profile_repository();
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_EQ(list->profiles.size(), 1u);
}

// What may stand at a preset path instead of a readable file. Nothing there is only an information;
// anything else is an error with the system's reason, and never a wait: a FIFO blocks a plain open
// until a writer comes, and a device may never end.
struct FileState {
    const char* name;
    // puts the state at the path of the "cinematic" file, beside a readable index file
    void (*make)(const std::string& path);
    // the reason in the error line; empty when nothing is there
    std::string reason;
    // permission bits do not stop root
    bool needs_non_root = false;
};

// Lets gtest print a state by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const FileState& state) { return out << state.name; }

// The expected reason is the standard text for the errno value, so it follows the platform's own
// wording.
std::string system_reason(int code) { return std::generic_category().message(code); }

// An ASSERT in a void helper returns only from the helper, so the test checks HasFatalFailure
// after calling make.
void make_link(const std::string& target, const std::string& path) { ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0); }

// link_to_nothing dangles, so it counts as missing just like no file at all. link_loop points at
// itself, and parent_is_a_file resolves through index_film.json, which is a regular file.
const FileState file_states[] = {
    {"missing", [](const std::string&) {}, ""},
    {"link_to_nothing", [](const std::string& path) { make_link("absent.json", path); }, ""},
    {"folder", [](const std::string& path) { ASSERT_FALSE(create_directories(path)); }, system_reason(EISDIR)},
    {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, "Not a regular file (a FIFO)"},
    {"device", [](const std::string& path) { make_link("/dev/zero", path); }, "Not a regular file (a character device)"},
    {"link_loop", [](const std::string& path) { make_link(path, path); }, system_reason(ELOOP)},
    {"parent_is_a_file", [](const std::string& path) { make_link("index_film.json/x", path); }, system_reason(ENOTDIR)},
    {"unreadable",
     [](const std::string& path) {
         // chmod to 0 clears every permission bit, so a user other than root gets EACCES on open.
         std::ofstream(path) << "{}";
         ASSERT_EQ(chmod(path.c_str(), 0), 0);
     },
     system_reason(EACCES), true},
};

// Parameterised over file_states, reusing the repository fixture's folders and environment.
class PresetFileStates : public PresetRepository, public ::testing::WithParamInterface<FileState> {};

TEST_P(PresetFileStates, AreLoggedAndTheOtherFilesStillLoad) {
    const FileState& state = GetParam();
    // needs_non_root marks states that rely on permission bits, which root ignores.
    if (state.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root reads any file";
    write(-1, list_text(item("a", "A", 10, true)));
    const std::string path = tool_profile_path(folder.path(), "halation", "film", 0);
    state.make(path);
    // Stops here if make failed, rather than reading a half-made state.
    if (HasFatalFailure()) return;
    // Logging is redirected before the fork, so the child writes into the same file the parent
    // reads afterwards.
    quenatix::testing::reset_log_path(logs.file("log.txt"));
    // read in a child that an alarm ends, so that a read that waits fails this case instead of hanging
    // the suite
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // After 20 seconds SIGALRM ends the child by its default action, and the parent sees that
        // as a signal.
        alarm(20);
        const auto list = find_profile_repository();
        // _exit skips the child's copy of exit handlers and gtest teardown. The status is 0 only
        // if exactly the index file's one preset a was loaded.
        _exit(list && list->profiles.size() == 1 && list->profiles[0].id == "a" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Logging is restored before the assertions, so an early ASSERT return still leaves the usual
    // path in place.
    quenatix::testing::reset_log_path(compute_log_path());
    ASSERT_FALSE(WIFSIGNALED(status)) << "the read was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the index file's presets were not kept";
    const std::string log = read_file(logs.file("log.txt"));
    if (!state.reason.empty()) {
        EXPECT_NE(log.find("ERROR : Tool profile " + path + " could not be read: " + state.reason), std::string::npos)
            << log;
        // An error state must not also be logged as not found.
        EXPECT_EQ(log.find(path + " has not been found"), std::string::npos) << log;
    } else {
        EXPECT_NE(log.find("INFO: Tool profile " + path + " has not been found"), std::string::npos) << log;
        // A missing file is only an information line, so the log must hold no ERROR at all.
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    }
}

// The name generator turns each state's name into its test name.
INSTANTIATE_TEST_SUITE_P(States, PresetFileStates, ::testing::ValuesIn(file_states),
                         [](const ::testing::TestParamInfo<FileState>& info) { return std::string(info.param.name); });

TEST(ShippedPresets, LoadWithDistinctLooksAndAValidDefault) {
    // Reads the shipped halation file directly through load_profile_list, without the repository
    // lookup.
    std::ifstream file(std::string(QUENATIX_PRESETS_DIR) + "/halation/index_film.json", std::ios::binary);
    ASSERT_TRUE(file);
    HalationProfileList list;
    const Error error = load_profile_list(list, file);
    ASSERT_FALSE(error) << error.message();
    // At least three presets must ship.
    ASSERT_GE(list.profiles.size(), 3u);
    EXPECT_TRUE(list.find_item(list.default_id));
    for (std::size_t i = 0; i < list.profiles.size(); ++i) {
        const auto& a = list.profiles[i];
        EXPECT_FALSE(a.id.empty());
        EXPECT_FALSE(a.name.empty());
        // Each preset's low exposure must not exceed its high.
        EXPECT_LE(a.profile.exposure.low.value, a.profile.exposure.high.value) << a.id;
        for (std::size_t j = 0; j < i; ++j) {
            const auto& b = list.profiles[j];
            EXPECT_NE(a.id, b.id);
            // Two presets count as alike only when power, local diffusion and hue all match; a
            // difference in any one of them is enough.
            EXPECT_FALSE(a.profile.power.value == b.profile.power.value &&
                         a.profile.local_diffusion.value == b.profile.local_diffusion.value &&
                         a.profile.hue.value == b.profile.hue.value)
                << a.id << " looks like " << b.id;
        }
    }
}

} // namespace
} // namespace quenatix::test
