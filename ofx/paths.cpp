/*
 * Finds the plug-in's installation folder and its temporary folder. The installation path comes
 * from an environment override, or else from the file of the loaded library, cut at the last
 * "/Contents/". The temporary folder is computed once during static initialisation and handed out
 * by reference.
 */
#include "ofx/paths.h"

#include <dlfcn.h>

#include "gpu/base/utils.h"

namespace quenatix::ofx {

namespace {
// Made by a static initialiser, as the helper launches expect it ready.
const std::string temp_dir = get_temp_folder() + "/";
} // namespace

namespace detail {

std::string installation_path_of(const std::string& binary_path) {
    // Example: "/a/B.ofx.bundle/Contents/Linux-x86-64/B.ofx" gives "/a/B.ofx.bundle"; with no
    // "/Contents/", "/a/b.so" gives "/a", and a bare "b.so" gives ".".
    const std::string::size_type contents = binary_path.rfind("/Contents/");
    if (contents != std::string::npos) return binary_path.substr(0, contents);
    const std::string::size_type slash = binary_path.rfind('/');
    return slash == std::string::npos ? std::string(".") : binary_path.substr(0, slash);
}

} // namespace detail

std::string get_installation_path() {
    const std::string forced = get_env("QUENATIX_INSTALLATION_PATH");
    if (!forced.empty()) return forced;
    Dl_info info{};
    // dladdr on this function's own address names the shared library that holds it; if that fails,
    // the current folder is used.
    if (dladdr(reinterpret_cast<const void*>(&get_installation_path), &info) == 0 || !info.dli_fname) return ".";
    return detail::installation_path_of(info.dli_fname);
}

const std::string& get_temp_dir() { return temp_dir; }

} // namespace quenatix::ofx
