#pragma once
// Starts a helper application and waits for it to exit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/base/error.h"

namespace quenatix::platform {

class LauncherProtocol {
public:
    using Completion = std::function<void(std::int32_t, std::int32_t)>;

    // 0 when the file exists and may be read; else 602 with no text, and the path is not kept.
    virtual Error set_path(const std::string& path) = 0;
    virtual void set_arguments(const std::vector<std::string>& arguments) = 0;
    // Starts the program and waits for it, whatever `wait` says. Code 0 once it has exited; 500 when it
    // could not be started. The completion runs before the return: (process id, 0) or (-1, -1).
    virtual Error launch(bool wait) = 0;
    virtual void set_completion(Completion completion) = 0;
    // The exit status of the last launch; -1 before one, after a failed start, or when the program
    // ended by a signal.
    virtual std::int32_t get_exit_code() const = 0;
    virtual ~LauncherProtocol() = default;
};

// The program's command line as one text: the path as it stands, then each argument as a blank and the
// argument in double quotes, nothing escaped. For messages only: the program gets the arguments as
// they are, without quotes.
std::string command_line_text(const std::string& path, const std::vector<std::string>& arguments);

namespace posix {
// posix_spawn with an argument vector (no shell), the caller's environment with QT_SCALE_FACTOR=1
// (set in the child's environment only), no descriptor beyond the standard three inherited, and
// waitpid retried on EINTR.
class Launcher : public LauncherProtocol {
public:
    Error set_path(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error launch(bool wait) override;
    void set_completion(Completion completion) override;
    std::int32_t get_exit_code() const override;

    const std::string& get_path() const { return path_; }
    const std::vector<std::string>& get_arguments() const { return arguments_; }
    // The quoted argument text: " \"a\" \"b\"".
    const std::string& get_argument_text() const { return argument_text_; }

private:
    std::string path_;
    std::vector<std::string> arguments_;
    std::string argument_text_;
    std::int32_t exit_code_ = -1;
    Completion completion_;
};
} // namespace posix

namespace impl {
class Launcher : public posix::Launcher {};
} // namespace impl

class Launcher : public LauncherProtocol {
public:
    Launcher();
    ~Launcher() override;

    Error set_path(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error launch(bool wait) override;
    void set_completion(Completion completion) override;
    std::int32_t get_exit_code() const override;
    // Waits.
    Error launch() { return launch(true); }

    // The command line as messages show it.
    std::string get_command_text() const;

private:
    std::unique_ptr<impl::Launcher> impl_;
};

} // namespace quenatix::platform
