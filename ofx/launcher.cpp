#include "ofx/launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

#include "gpu/base/log.h"
#include "gpu/base/utils.h"

extern char** environ;

namespace quenatix::platform {

namespace {

constexpr char scale_factor_entry[] = "QT_SCALE_FACTOR=1";

// The caller's environment with QT_SCALE_FACTOR replaced; the caller's own is never written, as
// setenv would race every other thread of the host that reads the environment.
std::vector<std::string> child_environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, "QT_SCALE_FACTOR=", 16) == 0) continue;
        entries.emplace_back(*entry);
    }
    entries.emplace_back(scale_factor_entry);
    return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (std::string& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// The pid, or -1 with errno's code in `error`.
pid_t spawn(const std::string& path, std::vector<std::string>& arguments, std::vector<std::string>& environment,
            int& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Only the standard descriptors reach the program, whatever the host left inheritable.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // No blocked signals and no ignored ones from the host's thread.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    pid_t pid = -1;
    error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// The exit status, or -1 for a program ended by a signal or already reaped by the host (SIGCHLD
// ignored).
std::int32_t wait_for(pid_t pid) {
    int status = 0;
    pid_t done = -1;
    do {
        done = waitpid(pid, &status, 0);
    } while (done == -1 && errno == EINTR);
    if (done != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

std::string command_line_text(const std::string& path, const std::vector<std::string>& arguments) {
    std::string text = path;
    for (const std::string& argument : arguments) text += " \"" + argument + "\"";
    return text;
}

namespace posix {

Error Launcher::set_path(const std::string& path) {
    if (check_access(path, access_mode::read)) return Error(error_codes::not_found);
    path_ = path;
    return {};
}

void Launcher::set_arguments(const std::vector<std::string>& arguments) {
    arguments_ = arguments;
    argument_text_ = command_line_text(std::string(), arguments);
}

Error Launcher::launch(bool /*wait: every launch waits*/) {
    const std::string command = path_ + argument_text_;
    std::vector<std::string> arguments;
    arguments.reserve(arguments_.size() + 1);
    arguments.push_back(path_);
    arguments.insert(arguments.end(), arguments_.begin(), arguments_.end());
    std::vector<std::string> environment = child_environment();

    int error = 0;
    const pid_t pid = path_.empty() ? -1 : spawn(path_, arguments, environment, error);
    if (pid == -1) {
        exit_code_ = -1;
        log_error(true, "%s could not be started: %s", command.c_str(),
                  std::error_code(error, std::generic_category()).message().c_str());
        if (completion_) completion_(-1, -1);
        return Error(error_codes::process_start_failed,
                     format_error_message("CreateProcess failed for %s", command.c_str()));
    }
    exit_code_ = wait_for(pid);
    // Not a failure of the launch: the program ran and has gone.
    log_error(exit_code_ != 0, "%s exited with status %d", command.c_str(), exit_code_);
    if (completion_) completion_(static_cast<std::int32_t>(pid), 0);
    return {};
}

void Launcher::set_completion(Completion completion) { completion_ = std::move(completion); }

std::int32_t Launcher::get_exit_code() const { return exit_code_; }

} // namespace posix

Launcher::Launcher() : impl_(std::make_unique<impl::Launcher>()) {}
Launcher::~Launcher() = default;

Error Launcher::set_path(const std::string& path) { return impl_->set_path(path); }
void Launcher::set_arguments(const std::vector<std::string>& arguments) { impl_->set_arguments(arguments); }
Error Launcher::launch(bool wait) { return impl_->launch(wait); }
void Launcher::set_completion(Completion completion) { impl_->set_completion(std::move(completion)); }
std::int32_t Launcher::get_exit_code() const { return impl_->get_exit_code(); }
std::string Launcher::get_command_text() const { return impl_->get_path() + impl_->get_argument_text(); }

} // namespace quenatix::platform
