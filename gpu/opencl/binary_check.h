#pragma once
// A look at a program binary before it is stored: the parts of a driver's binary whose absence makes
// the driver abort the process that loads it.
#include <string>
#include <vector>

namespace quenatix::opencl {

// False, with the reason, when the binary misses a part its driver needs. PoCL hands back the
// binary of a program as a copy of its kernel-cache entry; while another process rewrites that entry
// (it removes the program's bitcode before renaming the new file in) the copy holds an empty bitcode
// file, and loading it aborts on an assertion. Binaries of other drivers, and PoCL binaries of a
// layout not known here, are left to the load.
bool binary_is_whole(const std::vector<unsigned char>& bytes, std::string& reason);

} // namespace quenatix::opencl
