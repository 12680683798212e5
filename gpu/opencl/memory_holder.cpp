/*
 * Wraps an OpenCL buffer for the generic memory holder. One constructor creates a buffer in the
 * Context's OpenCL context, copying host data in when given, and owns it. The other adopts an
 * existing buffer, reads its size from OpenCL and does not own it. Reads are blocking reads on the
 * Context's command queue into host memory. Every OpenCL status passes through set_last_error.
 */
#include "gpu/opencl/memory_holder.h"

#include <stdexcept>
#include <string>

namespace quenatix::opencl {

MemoryHolder::MemoryHolder(const void* command_queue, const void* data, std::uint64_t length, MemFlags flags)
    : Context(command_queue), length_(length) {
    // A zero length is refused before OpenCL is asked, with OpenCL's own status for a bad buffer
    // size.
    if (length_ == 0)
        throw AllocationFailure("Device memory could not be allocated with size: 0", CL_INVALID_BUFFER_SIZE);
    cl_mem_flags cl_flags = CL_MEM_READ_WRITE;
    // With data the buffer is read-write and filled from it; host_no_access is applied only when
    // no data is given.
    if (data)
        cl_flags |= CL_MEM_COPY_HOST_PTR;
    else if (has_flag(flags, MemFlags::host_no_access))
        cl_flags |= CL_MEM_HOST_NO_ACCESS;
    cl_int status = CL_SUCCESS;
    buffer_ = clCreateBuffer(context_, cl_flags, length_, const_cast<void*>(data), &status);
    if (set_last_error(status) != CL_SUCCESS) {
        buffer_ = nullptr;
        throw AllocationFailure("Device memory could not be allocated with size: " + std::to_string(length_), status);
    }
    // Only this constructor sets owned_, so only buffers made here are released by the destructor.
    owned_ = true;
}

MemoryHolder::MemoryHolder(const void* command_queue, cl_mem buffer) : Context(command_queue), buffer_(buffer) {
    cl_mem_object_type type = 0;
    if (set_last_error(clGetMemObjectInfo(buffer_, CL_MEM_TYPE, sizeof(type), &type, nullptr)) != CL_SUCCESS)
        throw std::runtime_error("Device memory could not bind with device handler object");
    // Only plain buffers are wrapped; an image handle is refused here.
    if (type != CL_MEM_OBJECT_BUFFER) throw std::runtime_error("Device memory is not a memory object");
    size_t size = 0;
    if (set_last_error(clGetMemObjectInfo(buffer_, CL_MEM_SIZE, sizeof(size), &size, nullptr)) != CL_SUCCESS)
        throw std::runtime_error("Device memory could not get memory size");
    length_ = size;
}

MemoryHolder::~MemoryHolder() {
    if (owned_ && buffer_) clReleaseMemObject(buffer_);
}

Error MemoryHolder::get_contents(void* buffer, std::uint64_t length) const {
    // The target must hold the whole buffer; a larger length is accepted, but only length_ bytes
    // are written (length 100 into a 64-byte object reads 64).
    if (!buffer || length < length_)
        return Error(error_codes::bad_buffer, "Buffer length not enough to copy memory object");
    // CL_TRUE makes the read blocking, so the bytes are in place when this returns.
    if (set_last_error(clEnqueueReadBuffer(command_queue_, buffer_, CL_TRUE, 0, length_, buffer, 0, nullptr,
                                           nullptr)) != CL_SUCCESS)
        return Error(error_codes::operation_failed, "Memory could not be read");
    return Error();
}

Error MemoryHolder::get_contents(std::vector<std::uint8_t>& buffer) const {
    // Sized to the object first, so the length check in the other overload always passes.
    buffer.resize(length_);
    return get_contents(buffer.data(), length_);
}

} // namespace quenatix::opencl
