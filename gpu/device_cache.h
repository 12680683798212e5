#pragma once
// The process-wide list of OpenCL devices, each with pools of 16 command queues handed out one user at a time.
#include <CL/cl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/opencl/cl_helper.h"

namespace quenatix {

// Codes of get_device_type; device-list masks are ORs of them.
namespace gpu_device_type {
constexpr std::uint32_t gpu = 2;
constexpr std::uint32_t cpu = 4;
constexpr std::uint32_t other = 8;
} // namespace gpu_device_type

namespace impl {
struct gpu_device_cache;
}

struct gpu_device_cache {
    // Enumerates every device of every platform and gives each a context with 16 queues.
    // Throws std::runtime_error when any of it fails; no partial cache is kept.
    gpu_device_cache();

    // Devices whose type shares a bit with the mask, in enumeration order. A mask that asks for GPUs
    // on a machine without one gets the CPU devices instead, so rendering still has a device.
    virtual std::vector<clHelper::Device*> get_device_list(std::uint32_t mask) const;
    // Mask gpu | cpu.
    virtual std::vector<clHelper::Device*> get_device_list() const;
    virtual clHelper::Device* get_device(std::uint64_t id) const;
    // The device of the most recently added pool; null when there is none.
    virtual clHelper::Device* get_default_device() const;
    // A free queue of the device, marked in use, growing the device's pools when all are taken;
    // null for an unknown id.
    virtual cl_command_queue get_command_queue(std::uint64_t id);
    virtual cl_command_queue get_default_command_queue();
    // False (and nothing changes) for a queue the cache never handed out.
    virtual bool return_command_queue(const void* command_queue);
    virtual ~gpu_device_cache();

    // Diagnostics: the number of pools and of queues currently handed out.
    std::size_t pool_count() const;
    std::size_t queues_in_use() const;

    std::shared_ptr<impl::gpu_device_cache> impl_;
};

// The device handle as a number; all ones for a null device.
std::uint64_t get_device_id(const clHelper::Device* device);
// gpu, cpu or other (also for a null device, a failing query, or a type word of several bits).
std::uint32_t get_device_type(const clHelper::Device* device);

namespace detail {
std::uint32_t device_type_code(cl_device_type type);
// Indices of the devices of the given type codes that the mask selects (with the CPU fallback above).
std::vector<std::size_t> select_devices(const std::vector<std::uint32_t>& type_codes, std::uint32_t mask);
} // namespace detail

} // namespace quenatix
