#include "gpu/opencl/device_item.h"

#include <stdexcept>

namespace quenatix::opencl {

gpu_command_queue_item::~gpu_command_queue_item() {
    // Work still queued when the plug-in unloads would run while the process tears down the
    // compiler that builds it.
    if (command_queue) {
        clFinish(command_queue);
        clReleaseCommandQueue(command_queue);
    }
}

gpu_device_item::gpu_device_item(std::shared_ptr<clHelper::Device> device) : device_(std::move(device)) {
    cl_device_id id = device_->clDeviceID;
    cl_int status = CL_SUCCESS;
    context_ = clCreateContext(nullptr, 1, &id, nullptr, nullptr, &status);
    if (status != CL_SUCCESS || !context_)
        throw std::runtime_error("Unable to create new OpenCL context for device: " + device_->name);

    queues_.reserve(queue_count);
    for (size_t i = 0; i < queue_count; ++i) {
        cl_command_queue queue = clCreateCommandQueue(context_, id, 0, &status);
        if (status != CL_SUCCESS || !queue) {
            queues_.clear();  // releases the queues made so far
            clReleaseContext(context_);
            throw std::runtime_error("Unable to create new OpenCL command queue for device: " + device_->name);
        }
        queues_.push_back(std::make_shared<gpu_command_queue_item>(queue));
    }
}

gpu_device_item::~gpu_device_item() {
    // The queues keep their own reference to the context, so this order is safe.
    if (context_) clReleaseContext(context_);
}

cl_command_queue gpu_device_item::acquire_queue() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& item : queues_) {
        if (!item->in_use) {
            item->in_use = true;
            return item->command_queue;
        }
    }
    return nullptr;
}

bool gpu_device_item::release_queue(const void* queue) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool found = false;
    for (auto& item : queues_) {
        if (item->command_queue == queue) {
            item->in_use = false;
            found = true;
        }
    }
    return found;
}

size_t gpu_device_item::queues_in_use() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t count = 0;
    for (const auto& item : queues_) count += item->in_use ? 1 : 0;
    return count;
}

} // namespace quenatix::opencl
