// Host processes that start at the same moment on a machine whose caches are cold (an empty per-user
// folder and an empty PoCL kernel cache, both of this test's own, not the warm ones of the test run):
// each loads the shipped bundle and renders a frame through the built-in source. All of them render
// the same picture, and so does every start after them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "plugin_fixture.h"

extern char** environ;

namespace quenatix::test {
namespace {

struct Host {
    pid_t pid = -1;
    std::string folder;  // its picture and its console output
};

// Starts the command-line renderer with the environment of this process, the per-user folder and the
// PoCL kernel cache replaced.
Host start_host(const std::string& user, const std::string& driver_cache, const std::string& folder) {
    std::vector<std::string> variables{"QUENATIX_USER_LOCAL=" + user, "POCL_CACHE_DIR=" + driver_cache,
                                       "QUENATIX_LOGFILE=" + user + "/quenatix.log",
                                       "OFX_PLUGIN_LOGFILE=" + user + "/ofx.log"};
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "QUENATIX_USER_LOCAL" && name != "POCL_CACHE_DIR" && name != "QUENATIX_LOGFILE" &&
            name != "OFX_PLUGIN_LOGFILE")
            variables.push_back(variable);
    }
    std::vector<char*> env;
    for (std::string& variable : variables) env.push_back(variable.data());
    env.push_back(nullptr);

    std::vector<std::string> arguments{QUENATIX_MAIN, "--size", "41x23", "--output-dir", folder};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string console = folder + ".console";
    posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    Host host;
    host.folder = folder;
    if (posix_spawn(&host.pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) host.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return host;
}

// The host's picture, or empty (with the reason added as a failure) when it did not render.
std::string picture_of(const Host& host) {
    if (host.pid <= 0) {
        ADD_FAILURE() << "the renderer did not start";
        return {};
    }
    int status = 0;
    if (waitpid(host.pid, &status, 0) != host.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the renderer ended with status " << status << ":\n" << read_file(host.folder + ".console");
        return {};
    }
    const std::string picture = read_file(host.folder + "/night_scene_halation.exr");
    EXPECT_FALSE(picture.empty()) << read_file(host.folder + ".console");
    return picture;
}

TEST(ConcurrentStart, HostsStartingTogetherOnColdCachesAllRenderAlike) {
#if defined(__SANITIZE_ADDRESS__)
    // One round under the sanitizers: the rounds repeat the race, which the normal build's pass runs three
    // times; here each cold build of the text runs LLVM under the sanitizers' allocator.
    constexpr int rounds = 1;
#else
    constexpr int rounds = 3;
#endif
    constexpr int hosts = 4;
    std::string reference;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir user, driver_cache, pictures;
        std::vector<Host> started;
        for (int i = 0; i < hosts; ++i)
            started.push_back(start_host(user.path(), driver_cache.path(), pictures.file(std::to_string(i))));
        for (const Host& host : started) {
            const std::string picture = picture_of(host);
            if (reference.empty()) reference = picture;
            EXPECT_TRUE(!picture.empty() && picture == reference) << "host " << host.folder << " renders otherwise";
        }

        // Built from the source once: the others waited for its binary instead of building the text
        // beside it, which is what tore PoCL's kernel-cache entry.
        const std::string log = read_file(user.path() + "/quenatix.log");
        std::size_t builds = 0;
        for (std::size_t at = log.find("built from the source"); at != std::string::npos;
             at = log.find("built from the source", at + 1))
            ++builds;
        EXPECT_EQ(builds, 1u) << log;

        // One program binary, nothing left behind (no load marker, no temporary file), and a later
        // start renders the same from it.
        const std::string cache = user.path() + "/quenatix/" + kPluginId + "/opencl_cache";
        std::set<std::string> kinds;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(cache, error)) {
            const std::string name = entry.path().filename().string();
            const std::size_t dot = name.find('.');
            kinds.insert(dot == std::string::npos ? "binary" : name.substr(dot));
        }
        EXPECT_EQ(kinds, (std::set<std::string>{"binary", ".digest", ".lock"}));
        EXPECT_EQ(picture_of(start_host(user.path(), driver_cache.path(), pictures.file("later"))), reference);
    }
}

} // namespace
} // namespace quenatix::test
