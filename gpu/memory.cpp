/*
 * Factories of the abstract buffer type; each one builds the OpenCL implementation, either
 * allocating a new buffer or wrapping an existing handle.
 */
#include "gpu/memory.h"

#include "gpu/opencl/memory_holder.h"
#include "gpu/opencl/status.h"

namespace quenatix {

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* data, std::uint64_t length,
                                                 MemFlags flags) {
    return std::make_shared<opencl::MemoryHolder>(command_queue, data, length, flags);
}

std::shared_ptr<MemoryHolder> MemoryHolder::MakeWork(const void* command_queue, std::uint64_t length,
                                                     const std::string& what) {
    try {
        return Make(command_queue, nullptr, length);
    } catch (const opencl::AllocationFailure& e) {
        // An allocation failure is handed to check_status under the caller's label so that it
        // raises the labelled exception; the rethrow covers a status that check_status lets pass.
        opencl::check_status(e.status(), what);
        throw;
    }
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, cl_mem buffer) {
    return std::make_shared<opencl::MemoryHolder>(command_queue, buffer);
}

std::shared_ptr<MemoryHolder> MemoryHolder::Make(const void* command_queue, const void* buffer) {
    // The untyped handle is cast to cl_mem and passed to the wrapping overload.
    return Make(command_queue, static_cast<cl_mem>(const_cast<void*>(buffer)));
}

} // namespace quenatix
