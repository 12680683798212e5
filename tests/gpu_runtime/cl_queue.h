/*
 * The constructor takes the first device that clHelper::getAllDevices reports, makes a context on
 * it and then a queue in that context. It throws std::runtime_error when there is no device or
 * when either call fails. The destructor releases the queue before its context, and copying is
 * deleted so each handle is released once. make_buffer and make_image return new cl_mem objects
 * that the caller must release.
 */
#pragma once
// A private OpenCL context and queue on the first device, for tests that need a queue of their own.
#include <CL/cl.h>

#include <stdexcept>

#include "gpu/opencl/cl_helper.h"

namespace quenatix::test {

class ClQueue {
public:
    ClQueue() {
        const auto devices = clHelper::getAllDevices();
        if (devices.empty()) throw std::runtime_error("no OpenCL device");
        device_ = devices.front()->clDeviceID;
        cl_int status = CL_SUCCESS;
        context_ = clCreateContext(nullptr, 1, &device_, nullptr, nullptr, &status);
        if (status != CL_SUCCESS) throw std::runtime_error("clCreateContext failed");
        queue_ = clCreateCommandQueue(context_, device_, 0, &status);
        if (status != CL_SUCCESS) throw std::runtime_error("clCreateCommandQueue failed");
    }
    ~ClQueue() {
        clReleaseCommandQueue(queue_);
        clReleaseContext(context_);
    }
    ClQueue(const ClQueue&) = delete;
    ClQueue& operator=(const ClQueue&) = delete;

    cl_command_queue queue() const { return queue_; }
    cl_context context() const { return context_; }
    cl_device_id device() const { return device_; }

    cl_mem make_buffer(size_t bytes, const void* data = nullptr) const {
        cl_int status = CL_SUCCESS;
        // Host data is copied in only when given; otherwise the buffer starts without set
        // contents. The const_cast is needed because clCreateBuffer takes a non-const pointer,
        // which it only reads under CL_MEM_COPY_HOST_PTR.
        cl_mem mem = clCreateBuffer(context_, CL_MEM_READ_WRITE | (data ? CL_MEM_COPY_HOST_PTR : 0), bytes,
                                    const_cast<void*>(data), &status);
        if (status != CL_SUCCESS) throw std::runtime_error("clCreateBuffer failed");
        return mem;
    }
    // A float RGBA image of the given type.
    cl_mem make_image(cl_mem_object_type type, size_t w, size_t h, size_t d, const float* data = nullptr) const {
        cl_image_format format{CL_RGBA, CL_FLOAT};
        // Value-initialised so the pitches are 0, which makes the runtime read host data as
        // tightly packed: w * h * d texels of four floats each.
        cl_image_desc desc{};
        desc.image_type = type;
        desc.image_width = w;
        desc.image_height = h;
        desc.image_depth = d;
        cl_int status = CL_SUCCESS;
        cl_mem mem = clCreateImage(context_, CL_MEM_READ_WRITE | (data ? CL_MEM_COPY_HOST_PTR : 0), &format, &desc,
                                   const_cast<float*>(data), &status);
        if (status != CL_SUCCESS) throw std::runtime_error("clCreateImage failed");
        return mem;
    }

private:
    cl_device_id device_ = nullptr;
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
};

} // namespace quenatix::test
