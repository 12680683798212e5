#pragma once
// Where the plug-in is installed and where it keeps temporary files.
#include <string>

namespace quenatix::ofx {

// The bundle folder that holds "Contents": QUENATIX_INSTALLATION_PATH when set (tests), else worked out
// from where this library was loaded. No trailing separator.
std::string get_installation_path();

// The temporary folder (TEMP, else TMPDIR, else /tmp) with one "/" appended; fixed when the library loads.
const std::string& get_temp_dir();

namespace detail {
// The folder that holds "Contents" for a binary at `binary_path`: the part before the last
// "/Contents/", else the folder of the binary.
std::string installation_path_of(const std::string& binary_path);
} // namespace detail

} // namespace quenatix::ofx
