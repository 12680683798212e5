#pragma once
// The library path of the functions that name none. The value belongs to the plug-in layer
// (ofx/library_path.h, which installs its accessor here when it registers); the runtime only asks
// for it. Until something is installed it is empty: every program comes from the built-in source.
#include <string>

namespace quenatix {

using LibraryPathSource = std::string (*)();

// A null source puts the empty default back.
void set_library_path_source(LibraryPathSource source);
std::string default_library_path();

} // namespace quenatix
