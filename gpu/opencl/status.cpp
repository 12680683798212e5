/*
 * Maps OpenCL statuses to exceptions: the three out-of-memory statuses become
 * texture::memory_exception, and any other failure becomes a std::runtime_error carrying the
 * number.
 */
#include "gpu/opencl/status.h"

#include <stdexcept>

#include "gpu/texture.h"

namespace quenatix::opencl {

bool is_out_of_memory(cl_int status) {
    return status == CL_MEM_OBJECT_ALLOCATION_FAILURE || status == CL_OUT_OF_RESOURCES ||
           status == CL_OUT_OF_HOST_MEMORY;
}

void check_status(cl_int status, const std::string& what) {
    if (status == CL_SUCCESS) return;
    if (is_out_of_memory(status)) throw texture::memory_exception(what + ": out of device memory");
    // For example, what "read" with CL_INVALID_VALUE (-30) gives "read failed: -30".
    throw std::runtime_error(what + " failed: " + std::to_string(status));
}

} // namespace quenatix::opencl
