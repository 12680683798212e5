/*
 * Starts the bundle's two helper applications and builds what they need. For LUT export,
 * write_state_file stores the state as JSON in a new private temporary file, and run_varnolite
 * passes that path on the command line and removes the file when the launch completes or its body
 * ends. run_pellimore launches the profile download and clears the profile caches on completion.
 * Both runs pass any failure or exception to the instance's send_error, prefixed with the helper's
 * name and followed by the executable path.
 */
#include "ofx/helper_apps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <system_error>

#include "gpu/base/utils.h"
#include "ofx/launcher.h"
#include "ofx/tool_bits.h"
#include "profiles/profile_caches.h"
#include "state/state_file.h"

namespace quenatix::ofx {

namespace {

constexpr char varnolite_prefix[] = "Varnolite: ";
constexpr char pellimore_prefix[] = "Pellimore: ";
constexpr char state_file_suffix[] = ".qxpreset";

// Turns an errno value into its standard message text.
std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Removes the file when it goes out of scope, also when an exception leaves the launch.
class RemovedFile {
public:
    explicit RemovedFile(std::string path) : path_(std::move(path)) {}
    ~RemovedFile() { remove(); }
    RemovedFile(const RemovedFile&) = delete;
    RemovedFile& operator=(const RemovedFile&) = delete;
    // An empty path means the file was kept, so nothing is removed. A second unlink of an
    // already-removed path just fails, and its result is ignored.
    void remove() const {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    // The file stays.
    void keep() { path_.clear(); }

private:
    std::string path_;
};

// Loops because write may take only part of the text. For example, if 10000 bytes are left and
// write returns 4096, the next call sends the remaining 5904 bytes. Interrupted calls are retried.
// Any other error returns false with errno left set.
bool write_all(int fd, const std::string& text) {
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Sends prefix + text + the line naming the executable.
std::function<void(const std::string&)> reporter(const char* prefix, const HelperLaunch& launch,
                                                 const std::string& executable) {
    // The lambda holds launch by reference, so it must not be called after launch is gone. The
    // prefix points at a static array.
    return [prefix, &launch, executable](const std::string& text) {
        if (launch.send_error) launch.send_error(helper_error_message(prefix, text, executable));
    };
}

// Sends the exception of a launch as prefix + its text.
template <class Body>
void guarded(const char* prefix, const HelperLaunch& launch, Body body) {
    // No exception leaves a run; it becomes an error message for the host instead, and nothing is
    // reported when send_error is empty.
    try {
        body();
    } catch (const std::exception& e) {
        if (launch.send_error) launch.send_error(prefix + std::string(e.what()));
    } catch (...) {
        if (launch.send_error) launch.send_error(prefix + std::string("unknown error"));
    }
}

} // namespace

std::string helper_app_path(const std::string& installation_path, const std::string& name) {
    // For example, "/opt/Q" and "Varnolite" give "/opt/Q/Contents/apps/Varnolite".
    return installation_path + "/Contents/apps/" + name;
}

std::vector<std::string> varnolite_arguments(const std::string& container_name, const std::string& library_path,
                                             const std::string& installation_path, const std::string& state_file) {
    return {"-c",
            container_name,
            "--title",
            "Quenatix Varnolite",
            "--gpu-lib-path",
            library_path,
            "--installation-path",
            installation_path,
            "--profile-state-file",
            state_file,
            "--scale-mode-off"};
}

std::vector<std::string> pellimore_arguments(const std::string& container_name, const std::string& title,
                                             std::int32_t flags) {
    std::vector<std::string> arguments{"--container", container_name, "--title", title, "--scale-mode-off"};
    // Only the presence of the variable counts; its value is not read.
    if (std::getenv("QUENATIX_TEST_MODE_PROFILES")) arguments.emplace_back("--published-mode");
    if (!tool_bits::any(flags, tool_bits::print_media)) arguments.emplace_back("--disable-print-media");
    return arguments;
}

std::string helper_error_message(const std::string& prefix, const std::string& text, const std::string& executable) {
    return prefix + text + " \n\n" + "Quenatix installation path: " + executable + " \n\n";
}

Result<std::string> write_state_file(const std::string& temp_dir, const State& state, const platform::User& user) {
    // For example, temp_dir "/tmp/q/", container "abc" and time 12345 give
    // "/tmp/q/abc_12345_XXXXXX.qxpreset", and mkostemps replaces the six X characters.
    std::string name = temp_dir + user.get_container_name() + "_" + std::to_string(current_time()) + "_XXXXXX" +
                       state_file_suffix;
    // O_EXCL: an existing file or link under the name is never opened; the mode is 0600.
    const int fd = ::mkostemps(name.data(), static_cast<int>(sizeof(state_file_suffix) - 1), O_CLOEXEC);
    if (fd < 0)
        return make_unexpected(Error(error_codes::file_access,
                                     format_error_message("State file %s could not be created: %s", name.c_str(),
                                                          errno_text(errno).c_str())));
    // From here on, every early return removes the new file.
    RemovedFile partial(name);
    std::ostringstream text;
    if (Error error = save_state_json(state, text, user)) {
        ::close(fd);
        return make_unexpected(error);
    }
    const bool written = write_all(fd, text.str());
    // errno is saved before close, which can overwrite it. The message then uses close's errno
    // only when the write itself succeeded.
    const int write_error = errno;
    if (::close(fd) != 0 || !written)
        return make_unexpected(Error(error_codes::file_access,
                                     format_error_message("State file %s could not be written: %s", name.c_str(),
                                                          errno_text(written ? errno : write_error).c_str())));
    // the launch removes it
    partial.keep();
    return name;
}

void run_varnolite(const HelperLaunch& launch, const State& state) {
    guarded(varnolite_prefix, launch, [&] {
        const std::string executable = helper_app_path(launch.installation_path, varnolite_name);
        const auto fail = reporter(varnolite_prefix, launch, executable);
        platform::Launcher launcher;
        if (Error error = launcher.set_path(executable)) return fail(error.message());
        if (!launch.user) return fail("user container error");
        // A failure to create the folder is reported, but the run goes on and relies on the file
        // creation to fail if the folder is truly unusable.
        if (Error error = create_directories(launch.temp_dir)) fail(error.message());

        Result<std::string> file = write_state_file(launch.temp_dir, state, *launch.user);
        if (!file) return fail(file.error().message());
        // Removes the state file when this body ends, whatever path it leaves by.
        RemovedFile state_file(file.value());
        launcher.set_arguments(varnolite_arguments(launch.user->get_container_name(), launch.library_path,
                                                   launch.installation_path, file.value()));
        // The completion callback holds the RemovedFile by reference, so it only works while this
        // body is still running.
        launcher.set_completion([&state_file](std::int32_t, std::int32_t) { state_file.remove(); });
        if (Error error = launcher.launch()) fail(error.message());
    });
}

void run_pellimore(const HelperLaunch& launch) {
    guarded(pellimore_prefix, launch, [&] {
        const std::string executable = helper_app_path(launch.installation_path, pellimore_name);
        const auto fail = reporter(pellimore_prefix, launch, executable);
        platform::Launcher launcher;
        if (Error error = launcher.set_path(executable)) return fail(error.message());
        // Without a user, nothing is launched and no error is sent.
        if (!launch.user) return;
        launcher.set_arguments(pellimore_arguments(launch.user->get_container_name(), launch.title, launch.flags));
        // After the download, the cached profiles are dropped so that new profiles are read on
        // next use.
        launcher.set_completion([](std::int32_t, std::int32_t) { clear_profile_caches(); });
        if (Error error = launcher.launch()) fail(error.message());
    });
}

} // namespace quenatix::ofx
