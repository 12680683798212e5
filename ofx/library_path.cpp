/*
 * Supplies an empty kernel library path and points the OpenCL binary cache into the user's folder.
 */
#include "ofx/library_path.h"

#include "gpu/base/utils.h"
#include "gpu/program_cache.h"

namespace quenatix {

std::string get_library_path() { return {}; }

void set_opencl_cache_folder(const std::string& user_folder) {
    // An empty folder changes nothing.
    if (user_folder.empty()) return;
    const std::string folder = user_folder + "/opencl_cache";
    set_opencl_cache_dir(folder);
    if (check_access(folder, access_mode::read_write)) create_directories(folder);
}

} // namespace quenatix
