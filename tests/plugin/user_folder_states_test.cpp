// The per-user folder in states that forbid it: the effect still registers and renders the same frame
// in a host process of its own; the log has an ERROR line naming the folder with the system's reason,
// and the profile stores and the program-binary cache go without it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "renderer_process.h"

namespace quenatix::test {
namespace {

struct FolderState {
    const char* name;
    // Makes the state under `base` and returns the value for QUENATIX_USER_LOCAL.
    std::function<std::string(const std::string& base)> make;
    // The system's reason in the log; 0 when the folder is usable.
    int reason;
    // Root passes permission checks, so the state shows nothing then.
    bool needs_permissions = false;
};

std::string error_lines_naming(const std::string& log, const std::string& folder) {
    std::istringstream lines(log);
    std::string line, found;
    while (std::getline(lines, line))
        if (line.find("ERROR") != std::string::npos && line.find(folder) != std::string::npos) found += line + "\n";
    return found;
}

TEST(UserFolderStates, TheEffectRegistersAndRendersWhateverTheFolder) {
    const bool root = ::geteuid() == 0;
    const std::vector<FolderState> states = {
        {"usable", [](const std::string& base) { return base; }, 0},
        {"missing", [](const std::string& base) { return base + "/not/yet"; }, 0},
        {"a file",
         [](const std::string& base) {
             std::ofstream(base + "/plain") << "not a folder";
             return base + "/plain";
         },
         ENOTDIR},
        {"read-only",
         [](const std::string& base) {
             ::mkdir((base + "/read_only").c_str(), 0555);
             return base + "/read_only";
         },
         EACCES, true},
        {"below a folder without search permission",
         [](const std::string& base) {
             ::mkdir((base + "/locked").c_str(), 0700);
             ::mkdir((base + "/locked/inner").c_str(), 0700);
             ::chmod((base + "/locked").c_str(), 0);
             return base + "/locked/inner";
         },
         EACCES, true},
        {"a symbolic-link loop",
         [](const std::string& base) {
             EXPECT_EQ(::symlink("b", (base + "/a").c_str()), 0);
             EXPECT_EQ(::symlink("a", (base + "/b").c_str()), 0);
             return base + "/a/x";
         },
         ELOOP},
        {"a name too long",
         [](const std::string& base) { return base + "/" + std::string(300, 'n'); },
         ENAMETOOLONG},
    };

    TempDir pictures;
    std::string reference;
    for (const FolderState& state : states) {
        SCOPED_TRACE(state.name);
        if (state.needs_permissions && root) continue;
        TempDir base, logs;
        const std::string user_local = state.make(base.path());
        const std::string log_path = logs.file("quenatix.log");
        const std::string picture = picture_of(start_renderer(
            {{"QUENATIX_USER_LOCAL", user_local}, {"QUENATIX_LOGFILE", log_path},
             {"OFX_PLUGIN_LOGFILE", logs.file("ofx.log")}},
            pictures.file(std::to_string(&state - states.data()))));
        if (reference.empty()) reference = picture;
        EXPECT_TRUE(!picture.empty() && picture == reference) << "renders otherwise";

        const std::string log = read_file(log_path);
        const std::string container = user_local + "/quenatix/" + kPluginId;
        const std::string errors = error_lines_naming(log, user_local);
        if (state.reason == 0) {
            EXPECT_EQ(errors, "") << log;
            struct stat info {};
            EXPECT_TRUE(::stat((container + "/opencl_cache").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
        } else {
            EXPECT_NE(errors.find(container + " could not be created: " + std::strerror(state.reason)),
                      std::string::npos)
                << log;
        }
        ::chmod((base.path() + "/locked").c_str(), 0700);
    }
}

} // namespace
} // namespace quenatix::test
