#pragma once
// GPU buffers: plain OpenCL buffer objects, either made (and owned) here or wrapped.
#include <CL/cl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "gpu/texture.h"  // MemFlags

namespace quenatix {

class MemoryHolder : public std::enable_shared_from_this<MemoryHolder> {
public:
    virtual std::uint64_t get_length() const = 0;
    virtual cl_mem get_pointer() const = 0;
    virtual cl_mem get_pointer() = 0;
    // Address of the handle member, for APIs that take a pointer to the cl_mem.
    virtual const cl_mem* get_memory() const = 0;
    virtual cl_mem* get_memory() = 0;
    // Blocking read of the whole buffer. 603 when the host buffer is shorter than get_length():
    // nothing is written then.
    virtual Error get_contents(void* buffer, std::uint64_t length) const = 0;
    // Resizes the vector to get_length() bytes and reads into it.
    virtual Error get_contents(std::vector<std::uint8_t>& buffer) const = 0;
    virtual ~MemoryHolder() = default;

    // A new, owned buffer of `length` bytes, a copy of `data` when given. Throws std::runtime_error.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* data, std::uint64_t length,
                                              MemFlags flags = MemFlags::read_write);
    // A new, owned buffer of `length` bytes for the caller's own device copies. A device out of memory
    // throws texture::memory_exception "<what>: out of device memory", as a texture would; any other
    // failure std::runtime_error "<what> failed: <status>".
    static std::shared_ptr<MemoryHolder> MakeWork(const void* command_queue, std::uint64_t length,
                                                  const std::string& what);
    // Wraps somebody else's OpenCL buffer; it is never released here. Throws std::runtime_error.
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, cl_mem buffer);
    static std::shared_ptr<MemoryHolder> Make(const void* command_queue, const void* buffer);
};

} // namespace quenatix
