#pragma once
// The two helper applications of the bundle, LUT export (handed the state file) and profile download
// (after which the profile caches are read afresh): their paths, command lines, the state file and
// the launches.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/user.h"
#include "state/state.h"

namespace quenatix::ofx {

// Executable names in the bundle's Contents/apps folder.
inline constexpr char varnolite_name[] = "Varnolite";
inline constexpr char pellimore_name[] = "Pellimore";

// <installation>/Contents/apps/<name>
std::string helper_app_path(const std::string& installation_path, const std::string& name);

std::vector<std::string> varnolite_arguments(const std::string& container_name, const std::string& library_path,
                                             const std::string& installation_path, const std::string& state_file);
// "--published-mode" when QUENATIX_TEST_MODE_PROFILES is set (to anything), "--disable-print-media"
// while the flags word has no print-media page (tool_bits::print_media).
std::vector<std::string> pellimore_arguments(const std::string& container_name, const std::string& title,
                                             std::int32_t flags);

// prefix + text + " \n\n" + "Quenatix installation path: " + executable + " \n\n"
std::string helper_error_message(const std::string& prefix, const std::string& text, const std::string& executable);

// A new file <temp dir><container>_<seconds>_<six random characters>.qxpreset holding the state file:
// created exclusively (never an existing file or a link in its place) and readable by the user only,
// so that two exports in the same second keep their own files. On any failure no file is left.
Result<std::string> write_state_file(const std::string& temp_dir, const State& state, const platform::User& user);

// What a launch needs of its instance.
struct HelperLaunch {
    std::string installation_path;
    // with its trailing "/"
    std::string temp_dir;
    std::string library_path;
    std::shared_ptr<platform::User> user;
    std::string title;
    std::int32_t flags = 0;
    // an error message for the host
    std::function<void(const std::string&)> send_error;
};

// Writes the state file, starts the LUT export with it, waits and removes the file. No launch without
// a complete state file.
void run_varnolite(const HelperLaunch& launch, const State& state);
// Starts the profile download, waits, then clears the profile caches.
void run_pellimore(const HelperLaunch& launch);

} // namespace quenatix::ofx
