/*
 * Binds one named kernel to a command queue and launches it. The inner Function finds or builds
 * the kernel through the process-wide cache and creates an encoder for it. Each execute resets the
 * encoder and lets a caller-supplied binder set the arguments and report the work extent. It then
 * turns that extent into grid and block sizes and enqueues an NDRange launch, waiting on its event
 * when the command asks for it. The outer Function forwards size queries and launches to the inner
 * one.
 */
#include "gpu/function.h"

#include <mutex>
#include <stdexcept>

#include "gpu/program_cache.h"
#include "gpu/texture.h"

namespace quenatix {
namespace impl {

Function::Function(std::shared_ptr<Command> command, std::string kernel_name, std::string library_path)
    : command_(std::move(command)), kernel_name_(std::move(kernel_name)), library_path_(std::move(library_path)) {
    // The kernel cache is shared by every Function in the process, so lookup and build happen
    // under the same mutex that execute holds.
    std::lock_guard<std::mutex> lock(kernel_mutex());
    kernel_ = find_or_make_kernel(command_->get_command_queue(), command_->get_device(), command_->get_context(),
                                  kernel_name_, library_path_);
    encoder_ = std::make_shared<opencl::CommandEncoder>(kernel_, *this);
}

bool Function::has_cached_binary(std::string_view source) const {
    // Without a device there is nothing to look up, so this reports no cached binary and makes no
    // ProgramBuilder.
    if (!command_->get_device()) return false;
    return ProgramBuilder(command_->get_device(), command_->get_context()).has_cached_binary(source);
}

std::string Function::binary_file_name(std::string_view source) const {
    return ProgramBuilder(command_->get_device(), command_->get_context()).binary_file_name(source);
}

std::string Function::get_device_name() const {
    return ProgramBuilder(command_->get_device(), command_->get_context()).get_device_name();
}

bool Function::compile_and_save(std::string_view source) const {
    return ProgramBuilder(command_->get_device(), command_->get_context()).compile_and_save(source, library_path_);
}

cl_program Function::build_program(std::string_view source, const std::string& library_path,
                                   const std::string& kernel_name) const {
    return ProgramBuilder(command_->get_device(), command_->get_context())
        .build_program(source, library_path, kernel_name);
}

cl_uint work_dimension(const ComputeSize& size) {
    // A launch with grid 1920x1080x1 and block 16x16x1 has depth 1 but height above 1, so it gets
    // 2 dimensions.
    if (size.grid.depth != 1 || size.block.depth != 1) return 3;
    if (size.grid.height != 1 || size.block.height != 1) return 2;
    return 1;
}

void Function::execute(const ArgumentBinder& binder) {
    // The encoder holds per-launch argument state, so binding, checking and enqueueing must not
    // interleave with another thread's launch.
    std::lock_guard<std::mutex> lock(kernel_mutex());
    encoder_->begin_launch();
    const CommandEncoder::Size extent = binder(*encoder_);
    encoder_->check_all_arguments_set();
    const ComputeSize size = encoder_->ask_compute_size(extent);

    const std::size_t global[3] = {size.grid.width, size.grid.height, size.grid.depth};
    const std::size_t local[3] = {size.block.width, size.block.height, size.block.depth};
    const bool wait = command_->wait_until_completed;
    // An event is requested only when waiting, so a launch that is not waited on leaves nothing to
    // release.
    cl_event event = nullptr;
    cl_int status = clEnqueueNDRangeKernel(command_->get_command_queue(), kernel_, work_dimension(size), nullptr,
                                           global, local, 0, nullptr, wait ? &event : nullptr);
    if (status != CL_SUCCESS)
        throw std::runtime_error("Unable to enqueue kernel: " + kernel_name_ + " error code: " + std::to_string(status));
    if (wait) {
        status = clWaitForEvents(1, &event);
        // The event is released before any throw, so a failed wait does not leak it.
        clReleaseEvent(event);
        if (status != CL_SUCCESS)
            throw std::runtime_error("Unable to waiting execution of kernel: " + kernel_name_ +
                                     " error code: " + std::to_string(status));
    }
}

} // namespace impl

Function::Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed,
                   const std::string& library_path)
    : Command(command_queue, wait_until_completed),
      function_(std::make_shared<impl::Function>(get_command_impl(), kernel_name, library_path)) {}

Function::~Function() { function_.reset(); }

std::uint64_t Function::get_block_max_size() const { return function_->get_encoder()->get_block_max_size(); }

ComputeSize Function::ask_compute_size(const std::shared_ptr<TextureHolder>& texture) const {
    const CommandEncoder::Size size = texture_size(texture);
    return ask_compute_size(size.width, size.height, size.depth);
}

ComputeSize Function::ask_compute_size(const CommandEncoder::Size& size) const {
    return ask_compute_size(size.width, size.height, size.depth);
}

ComputeSize Function::ask_compute_size(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const {
    return function_->get_encoder()->ask_compute_size(width, height, depth);
}

void Function::execute(const ArgumentBinder& binder) { function_->execute(binder); }

const std::string& Function::get_name() const { return function_->get_name(); }

const std::string& Function::get_library_path() const { return function_->get_library_path(); }

} // namespace quenatix
