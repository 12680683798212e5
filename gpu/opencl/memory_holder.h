#pragma once
// The OpenCL buffer behind quenatix::MemoryHolder.
#include <stdexcept>
#include <string>

#include "gpu/memory.h"
#include "gpu/opencl/context.h"

namespace quenatix::opencl {

// A buffer that could not be made, with the OpenCL status that said so.
class AllocationFailure : public std::runtime_error {
public:
    AllocationFailure(const std::string& text, cl_int status) : std::runtime_error(text), status_(status) {}
    cl_int status() const { return status_; }

private:
    cl_int status_;
};

class MemoryHolder final : public quenatix::MemoryHolder, public Context {
public:
    // A new buffer, owned. Throws AllocationFailure (a std::runtime_error).
    MemoryHolder(const void* command_queue, const void* data, std::uint64_t length, MemFlags flags);
    // Wraps an existing buffer, not owned. Throws std::runtime_error.
    MemoryHolder(const void* command_queue, cl_mem buffer);
    ~MemoryHolder() override;
    MemoryHolder(const MemoryHolder&) = delete;
    MemoryHolder& operator=(const MemoryHolder&) = delete;

    std::uint64_t get_length() const override { return length_; }
    cl_mem get_pointer() const override { return buffer_; }
    cl_mem get_pointer() override { return buffer_; }
    const cl_mem* get_memory() const override { return &buffer_; }
    cl_mem* get_memory() override { return &buffer_; }
    Error get_contents(void* buffer, std::uint64_t length) const override;
    Error get_contents(std::vector<std::uint8_t>& buffer) const override;

    bool is_owned() const { return owned_; }

private:
    cl_mem buffer_ = nullptr;
    std::uint64_t length_ = 0;
    bool owned_ = false;
};

} // namespace quenatix::opencl
