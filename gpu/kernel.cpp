/*
 * Kernel keeps its source, destination and viewport in a shared record. It launches through
 * Function::execute with a default binder that places the textures first and then calls setup.
 * PassKernel is the copy kernel that Filter uses for chains with nothing to run and for closing
 * copies.
 */
#include "gpu/kernel.h"

#include <stdexcept>

namespace quenatix {

Kernel::Kernel(const void* command_queue, const std::string& kernel_name,
               const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
               bool wait_until_completed, const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      kernel_(std::make_shared<impl::Kernel>(impl::Kernel{source, destination, nullptr})) {}

Kernel::~Kernel() {
    kernel_.reset();
    // The hook is a std::function that may hold captured objects, so it is cleared here.
    encoder_hook = nullptr;
}

void Kernel::process_textures(const std::shared_ptr<TextureHolder>& source,
                              const std::shared_ptr<TextureHolder>& destination) {
    set_source(source);
    set_destination(destination);
    process();
}

void Kernel::process() {
    execute([this](CommandEncoder& encoder) { return bind_default(encoder); });
}

CommandEncoder::Size Kernel::bind_default(CommandEncoder& encoder) {
    // Indices are consecutive over the textures that are set: without a source, the destination
    // binds at 0, not 1.
    int index = 0;
    if (kernel_->source) encoder.set_texture(kernel_->source, index++);
    if (kernel_->destination) encoder.set_texture(kernel_->destination, index);
    setup(encoder);
    // There is one work item per texel of the destination, else of the source; a kernel with
    // neither texture must override get_encoder_size.
    if (kernel_->destination) return texture_size(kernel_->destination);
    if (kernel_->source) return texture_size(kernel_->source);
    return get_encoder_size();
}

void Kernel::setup(CommandEncoder& encoder) {
    if (encoder_hook) encoder_hook(encoder);
}

const std::shared_ptr<TextureHolder>& Kernel::get_source() const { return kernel_->source; }

const std::shared_ptr<TextureHolder>& Kernel::get_destination() const { return kernel_->destination; }

void Kernel::set_source(const std::shared_ptr<TextureHolder>& source) { kernel_->source = source; }

void Kernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    kernel_->destination = destination;
}

const std::shared_ptr<Viewport>& Kernel::get_mask() const { return kernel_->viewport; }

void Kernel::set_mask(const std::shared_ptr<Viewport>& viewport) { kernel_->viewport = viewport; }

CommandEncoder::Size Kernel::get_encoder_size() {
    throw std::runtime_error("get_encoder_size must be defined for kernel: " + get_name());
}

PassKernel::PassKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_pass", source, destination, wait_until_completed, library_path) {}

void PassKernel::process() {
    // A texture copied onto itself at its own size is already the result.
    const auto& source = get_source();
    // The early return applies only when no encoder_hook is set; with one, the kernel runs even
    // when source and destination are one texture.
    if (source && source == get_destination() && !encoder_hook) return;
    Kernel::process();
}

} // namespace quenatix
