#pragma once
// The OpenCL view of one command queue: the queue, its device and its context.
#include <CL/cl.h>

namespace quenatix::opencl {

class Context {
public:
    // Reads CL_QUEUE_DEVICE, then CL_QUEUE_CONTEXT; throws std::runtime_error when either fails.
    // The queue is neither retained nor released: it belongs to whoever handed it over.
    explicit Context(const void* command_queue);
    virtual ~Context() = default;

    cl_command_queue get_command_queue() const { return command_queue_; }
    cl_device_id get_device() const { return device_; }
    cl_context get_context() const { return context_; }

    // Status of the last OpenCL call made through this object.
    cl_int get_last_error() const { return last_error_; }
    // Records a status and hands it back, so calls can be written as `if (set_last_error(clXxx(...)))`.
    cl_int set_last_error(cl_int status) const {
        last_error_ = status;
        return status;
    }

protected:
    cl_command_queue command_queue_ = nullptr;
    cl_device_id device_ = nullptr;
    cl_context context_ = nullptr;
    mutable cl_int last_error_ = CL_SUCCESS;
};

} // namespace quenatix::opencl
