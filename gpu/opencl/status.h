#pragma once
// OpenCL statuses as the runtime reports them: a device out of memory is a memory exception, like a
// texture that cannot be made, so that a render shows it as such; any other failure a runtime error.
#include <CL/cl.h>

#include <string>

namespace quenatix::opencl {

// The statuses with which a device (or the host behind it) says it has no memory left.
bool is_out_of_memory(cl_int status);

// Nothing for CL_SUCCESS. Otherwise throws texture::memory_exception "<what>: out of device memory"
// for an out-of-memory status, else std::runtime_error "<what> failed: <status>".
void check_status(cl_int status, const std::string& what);

} // namespace quenatix::opencl
