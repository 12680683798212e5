#pragma once
// One OpenCL context on one device with its pool of 16 command queues.
#include <CL/cl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "gpu/opencl/cl_helper.h"

namespace quenatix::opencl {

struct gpu_command_queue_item {
    explicit gpu_command_queue_item(cl_command_queue queue) : command_queue(queue) {}
    ~gpu_command_queue_item();
    gpu_command_queue_item(const gpu_command_queue_item&) = delete;
    gpu_command_queue_item& operator=(const gpu_command_queue_item&) = delete;

    bool in_use = false;
    cl_command_queue command_queue = nullptr;
};

class gpu_device_item {
public:
    static constexpr size_t queue_count = 16;

    // Makes the context and its 16 queues; throws std::runtime_error naming the device.
    explicit gpu_device_item(std::shared_ptr<clHelper::Device> device);
    ~gpu_device_item();
    gpu_device_item(const gpu_device_item&) = delete;
    gpu_device_item& operator=(const gpu_device_item&) = delete;

    // The first free queue, now marked in use; null when all are taken.
    cl_command_queue acquire_queue();
    // Clears the in-use mark of the queue; false when it is not one of this item's.
    bool release_queue(const void* queue);

    const std::shared_ptr<clHelper::Device>& device() const { return device_; }
    cl_context context() const { return context_; }
    size_t queues_in_use() const;

private:
    std::shared_ptr<clHelper::Device> device_;
    cl_context context_ = nullptr;
    std::vector<std::shared_ptr<gpu_command_queue_item>> queues_;
    mutable std::mutex mutex_;
};

} // namespace quenatix::opencl
