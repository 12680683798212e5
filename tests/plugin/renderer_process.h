#pragma once
// The command-line renderer started as a host process of its own: it loads the shipped bundle,
// registers the effect and renders one frame, with this process's environment and some variables
// replaced.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace quenatix::test {

struct RendererProcess {
    pid_t pid = -1;
    std::string folder;  // its picture; its console output is folder + ".console"
};

// Starts the renderer on a small frame that it writes into `folder`; `variables` replace (or add to)
// this process's environment.
inline RendererProcess start_renderer(const std::map<std::string, std::string>& variables, const std::string& folder) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!variables.count(variable.substr(0, variable.find('=')))) entries.push_back(variable);
    }
    std::vector<char*> env;
    for (std::string& entry : entries) env.push_back(entry.data());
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
    RendererProcess process;
    process.folder = folder;
    if (posix_spawn(&process.pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) process.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return process;
}

// The rendered picture, or empty (with the reason added as a failure) when the process did not render.
inline std::string picture_of(const RendererProcess& process) {
    if (process.pid <= 0) {
        ADD_FAILURE() << "the renderer did not start";
        return {};
    }
    int status = 0;
    if (waitpid(process.pid, &status, 0) != process.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the renderer ended with status " << status << ":\n" << read_file(process.folder + ".console");
        return {};
    }
    const std::string picture = read_file(process.folder + "/night_scene_halation.exr");
    EXPECT_FALSE(picture.empty()) << read_file(process.folder + ".console");
    return picture;
}

} // namespace quenatix::test
