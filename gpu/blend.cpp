/*
 * Runs "kernel_blend" from source to destination, passing the overlay, a mask flag, opacity, mode
 * and interpolation as extra arguments after the two textures. The constructor substitutes a 1 x 1
 * mask of 1.0 when none is given, so setup normally passes a mask. process narrows the launch grid
 * when a bicubic overlay shrinks the picture.
 */
#include "gpu/blend.h"

#include "gpu/kernel_arguments.h"

namespace quenatix {

BlendKernel::BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<TextureHolder>& overlay, const std::shared_ptr<TextureHolder>& mask,
                         float opacity, int mode, int int_mode, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, "kernel_blend", source, destination, wait_until_completed, library_path),
      overlay_(overlay),
      mask_(mask),
      opacity_(opacity),
      mode_(mode),
      int_mode_(int_mode) {
    if (!mask_) {
        TextureDesc desc;
        desc.width = 1;
        desc.height = 1;
        desc.depth = 1;
        desc.channels = 4;
        desc.pixel_format = TextureDesc::rgba32float;
        desc.type = TextureDesc::i2d;
        desc.mem_flags = MemFlags::read_write;
        const float one[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        // One rgba32float texel of 1.0 in every channel; every sample of a 1 x 1 texture reads
        // that texel, so the weight becomes the opacity.
        mask_ = TextureHolder::Make(command_queue, desc, one);
    }
}

BlendKernel::~BlendKernel() = default;

void BlendKernel::process() {
    constexpr std::uint64_t run_length = 8;
    const auto& source = get_source();
    const auto& destination = get_destination();
    // Runs are used only for bicubic interpolation (int_mode 1) with a source wider than the
    // destination; the pointers are checked because either may be unset.
    const bool runs = int_mode_ == 1 && source && destination && source->get_width() > destination->get_width();
    execute([&](CommandEncoder& encoder) {
        CommandEncoder::Size extent = bind_default(encoder);
        // Each work item covers 8 texels, rounding up: a width of 1000 gives 125 items and 1001
        // gives 126.
        if (runs) extent.width = (extent.width + run_length - 1) / run_length;
        return extent;
    });
}

void BlendKernel::setup(CommandEncoder& encoder) {
    if (!overlay_) return;
    KernelArguments arguments(encoder, first_setup_argument);
    // The flag is 1 whenever mask_ is set, and it tells the kernel whether a mask argument
    // follows.
    arguments.add(overlay_, static_cast<std::uint32_t>(mask_ ? 1 : 0), opacity_, mode_, int_mode_);
    if (mask_) arguments.add(mask_);
}

} // namespace quenatix
