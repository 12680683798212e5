/*
 * Derives the device and context from a borrowed command queue with two queue queries, recording
 * each status in last_error_ before throwing on failure.
 */
#include "gpu/opencl/context.h"

#include <stdexcept>

namespace quenatix::opencl {

Context::Context(const void* command_queue)
    : command_queue_(static_cast<cl_command_queue>(const_cast<void*>(command_queue))) {
    last_error_ = clGetCommandQueueInfo(command_queue_, CL_QUEUE_DEVICE, sizeof(device_), &device_, nullptr);
    if (last_error_ != CL_SUCCESS) throw std::runtime_error("Unable to get OpenCL the device");
    last_error_ = clGetCommandQueueInfo(command_queue_, CL_QUEUE_CONTEXT, sizeof(context_), &context_, nullptr);
    if (last_error_ != CL_SUCCESS) throw std::runtime_error("Unable to get OpenCL context");
}

} // namespace quenatix::opencl
