#pragma once
// Where the kernel programs come from and where their compiled binaries are kept.
#include <string>

namespace quenatix {

// Default library path of kernel functions: empty, so every program comes from the built-in source.
// Registration installs it as the GPU runtime's library path source.
std::string get_library_path();

// The load action's part for the binary cache: the cache folder becomes <user folder>/opencl_cache,
// created when it is not accessible for reading and writing (a failure to create is not reported).
// An empty user folder leaves the cache folder as it is ("/tmp").
void set_opencl_cache_folder(const std::string& user_folder);

} // namespace quenatix
