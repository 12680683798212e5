#pragma once
// A command bound to one named kernel of the built-in source, built for its queue.
#include <CL/cl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "gpu/command.h"
#include "gpu/command_encoder.h"

namespace quenatix {

namespace impl {

class Function {
public:
    using ArgumentBinder = std::function<CommandEncoder::Size(quenatix::CommandEncoder&)>;

    // Finds the kernel in the process-wide cache or builds its program (from the binary cache file
    // when there is a usable one), then makes the encoder; all under the kernel mutex. Throws.
    Function(std::shared_ptr<Command> command, std::string kernel_name, std::string library_path);

    // The program-cache operations for this function's device (the kernel mutex must be held).
    bool has_cached_binary(std::string_view source) const;
    std::string binary_file_name(std::string_view source) const;
    std::string get_device_name() const;
    bool compile_and_save(std::string_view source) const;
    cl_program build_program(std::string_view source, const std::string& library_path,
                             const std::string& kernel_name) const;

    // Binds the arguments and enqueues, holding the kernel mutex throughout, so that two threads on
    // one queue cannot enqueue with each other's arguments. Throws.
    void execute(const ArgumentBinder& binder);

    const std::string& get_name() const { return kernel_name_; }
    const std::string& get_library_path() const { return library_path_; }
    cl_device_id get_device() const { return command_->get_device(); }
    cl_kernel get_kernel() const { return kernel_; }
    const std::shared_ptr<opencl::CommandEncoder>& get_encoder() const { return encoder_; }
    const std::shared_ptr<Command>& get_command() const { return command_; }

private:
    std::shared_ptr<Command> command_;
    std::string kernel_name_;
    std::string library_path_;
    cl_kernel kernel_ = nullptr;  // owned by the kernel cache
    std::shared_ptr<opencl::CommandEncoder> encoder_;
};

// The OpenCL work dimension of a launch: 3 unless grid and block are one deep, then 2 unless they
// are one high, else 1.
cl_uint work_dimension(const ComputeSize& size);

} // namespace impl

class Function : public Command {
public:
    using ArgumentBinder = impl::Function::ArgumentBinder;

    Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed = false,
             const std::string& library_path = std::string());
    ~Function() override;

    virtual std::uint64_t get_block_max_size() const;
    virtual ComputeSize ask_compute_size(const std::shared_ptr<TextureHolder>& texture) const;
    virtual ComputeSize ask_compute_size(const CommandEncoder::Size& size) const;
    virtual ComputeSize ask_compute_size(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const;

    // Runs the kernel once: the binder sets the arguments and returns the work extent.
    void execute(const ArgumentBinder& binder);

    const std::string& get_name() const;
    const std::string& get_library_path() const;

protected:
    const std::shared_ptr<impl::Function>& get_function_impl() const { return function_; }

private:
    std::shared_ptr<impl::Function> function_;
};

} // namespace quenatix
