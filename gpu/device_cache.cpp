/*
 * Keeps one pool item per enumerated OpenCL device, adds more items on demand, and hands out
 * command queues from them. get_command_queue first searches the existing items for the device id
 * under a shared lock. If none has a free queue, it takes the exclusive lock, searches again, and
 * appends a new item for that device. Queues come back through return_command_queue, which offers
 * the queue to each item until one accepts it. Device lists are built from the device vector,
 * filtered by type code through select_devices.
 */
#include "gpu/device_cache.h"

#include <mutex>
#include <shared_mutex>

#include "gpu/opencl/device_item.h"

namespace quenatix {

namespace impl {
struct gpu_device_cache {
    // `items` grows while render threads read it: readers share the lock, growth takes it alone.
    mutable std::shared_mutex mutex;
    // May hold several items for one device once get_command_queue has grown the pools; devices
    // holds each enumerated device once.
    std::vector<std::shared_ptr<opencl::gpu_device_item>> items;
    std::vector<std::shared_ptr<clHelper::Device>> devices;
};
} // namespace impl

namespace detail {

std::uint32_t device_type_code(cl_device_type type) {
    if (type == CL_DEVICE_TYPE_GPU) return gpu_device_type::gpu;
    if (type == CL_DEVICE_TYPE_CPU) return gpu_device_type::cpu;
    return gpu_device_type::other;
}

std::vector<std::size_t> select_devices(const std::vector<std::uint32_t>& type_codes, std::uint32_t mask) {
    bool has_gpu = false;
    for (std::uint32_t code : type_codes) has_gpu |= code == gpu_device_type::gpu;
    // Example: codes {4, 8} with mask 2 contain no GPU, so the mask becomes 6 and only index 0 is
    // selected.
    if ((mask & gpu_device_type::gpu) && !has_gpu) mask |= gpu_device_type::cpu;

    std::vector<std::size_t> selected;
    for (std::size_t i = 0; i < type_codes.size(); ++i)
        if (type_codes[i] & mask) selected.push_back(i);
    return selected;
}

} // namespace detail

std::uint64_t get_device_id(const clHelper::Device* device) {
    if (!device) return ~std::uint64_t{0};
    return reinterpret_cast<std::uint64_t>(device->clDeviceID);
}

std::uint32_t get_device_type(const clHelper::Device* device) {
    if (!device) return gpu_device_type::other;
    cl_device_type type = 0;
    // A failing query counts as other, so such a device is listed only for masks that include the
    // other bit.
    if (clGetDeviceInfo(device->clDeviceID, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) != CL_SUCCESS)
        return gpu_device_type::other;
    return detail::device_type_code(type);
}

gpu_device_cache::gpu_device_cache() : impl_(std::make_shared<impl::gpu_device_cache>()) {
    impl_->devices = clHelper::getAllDevices();
    for (const auto& device : impl_->devices)
        impl_->items.push_back(std::make_shared<opencl::gpu_device_item>(device));
}

gpu_device_cache::~gpu_device_cache() = default;

std::vector<clHelper::Device*> gpu_device_cache::get_device_list(std::uint32_t mask) const {
    std::vector<std::uint32_t> codes;
    codes.reserve(impl_->devices.size());
    // devices is written only in the constructor, so it is read here without taking the mutex.
    for (const auto& device : impl_->devices) codes.push_back(get_device_type(device.get()));
    std::vector<clHelper::Device*> list;
    for (std::size_t index : detail::select_devices(codes, mask)) list.push_back(impl_->devices[index].get());
    return list;
}

std::vector<clHelper::Device*> gpu_device_cache::get_device_list() const {
    return get_device_list(gpu_device_type::gpu | gpu_device_type::cpu);
}

clHelper::Device* gpu_device_cache::get_device(std::uint64_t id) const {
    std::shared_lock<std::shared_mutex> lock(impl_->mutex);
    for (const auto& item : impl_->items) {
        const auto& device = item->device();
        // Items whose device has a null handle are skipped, so no id, including the all-ones id of
        // a null device, matches them.
        if (device->clDeviceID && get_device_id(device.get()) == id) return device.get();
    }
    return nullptr;
}

clHelper::Device* gpu_device_cache::get_default_device() const {
    std::shared_lock<std::shared_mutex> lock(impl_->mutex);
    return impl_->items.empty() ? nullptr : impl_->items.back()->device().get();
}

cl_command_queue gpu_device_cache::get_command_queue(std::uint64_t id) {
    auto try_items = [&]() -> cl_command_queue {
        for (const auto& item : impl_->items) {
            const auto& device = item->device();
            if (!device->clDeviceID || get_device_id(device.get()) != id) continue;
            // A null result means every queue of this item is taken, so the search goes on to
            // later items of the same device.
            if (cl_command_queue queue = item->acquire_queue()) return queue;
        }
        return nullptr;
    };
    {
        std::shared_lock<std::shared_mutex> lock(impl_->mutex);
        if (cl_command_queue queue = try_items()) return queue;
    }

    std::shared_ptr<clHelper::Device> device;
    for (const auto& candidate : impl_->devices) {
        if (get_device_id(candidate.get()) == id) {
            device = candidate;
            break;
        }
    }
    // An id that no enumerated device has gets null without taking the exclusive lock.
    if (!device) return nullptr;

    std::unique_lock<std::shared_mutex> lock(impl_->mutex);
    // Another thread may have grown the pool or returned a queue meanwhile.
    if (cl_command_queue queue = try_items()) return queue;
    auto item = std::make_shared<opencl::gpu_device_item>(device);  // throws; items stay as they were
    // The queue is taken from the new item before it is published, so it cannot go to another
    // caller first.
    cl_command_queue queue = item->acquire_queue();
    impl_->items.push_back(std::move(item));
    return queue;
}

cl_command_queue gpu_device_cache::get_default_command_queue() {
    clHelper::Device* device = get_default_device();
    if (!device) return nullptr;
    return get_command_queue(get_device_id(device));
}

bool gpu_device_cache::return_command_queue(const void* command_queue) {
    // Only the items' own state changes here, not the vector, so the shared lock is enough.
    std::shared_lock<std::shared_mutex> lock(impl_->mutex);
    for (const auto& item : impl_->items)
        if (item->release_queue(command_queue)) return true;
    return false;
}

std::size_t gpu_device_cache::pool_count() const {
    std::shared_lock<std::shared_mutex> lock(impl_->mutex);
    return impl_->items.size();
}

std::size_t gpu_device_cache::queues_in_use() const {
    std::shared_lock<std::shared_mutex> lock(impl_->mutex);
    std::size_t count = 0;
    // Sums over every item, so grown pools of one device each add their own count.
    for (const auto& item : impl_->items) count += item->queues_in_use();
    return count;
}

} // namespace quenatix
