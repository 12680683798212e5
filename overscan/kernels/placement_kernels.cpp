/*
 * Three kernels that combine a picture with another image. TransformKernel writes the scaled,
 * shifted and rotated source into a temporary texture shaped like the destination, then copies it
 * over with a PassKernel. OverscanOverlayKernel recomputes a centring offset at each setup from
 * the destination and overlay sizes and binds it with the overlay, opacity and flips.
 * ViewportOverlayKernel binds an overlay with an offset fixed at construction. Both overlay
 * kernels bind their extras from first_setup_argument on.
 */
#include "overscan/kernels/placement_kernels.h"

#include "gpu/kernel_arguments.h"

namespace quenatix {

TransformKernel::TransformKernel(const void* command_queue, const Options& options,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_transformation", source, destination, wait_until_completed, library_path),
      options_(options) {}

TransformKernel::~TransformKernel() = default;

void TransformKernel::process() {
    const std::shared_ptr<TextureHolder> destination = get_destination();
    // Without a destination there is nothing to size the temporary from, so nothing is drawn.
    if (!destination) return;
    const std::shared_ptr<TextureHolder> source = get_source();
    // tmp matches the destination's description, so the closing copy is one to one.
    const auto tmp = TextureHolder::Make(destination->get_command_queue(), destination->get_desc());
    execute([&](CommandEncoder& encoder) {
        // The order scale_x, scale_y, x, y, angle is the order the kernel takes.
        KernelArguments(encoder).add(source, tmp, options_.scale_x, options_.scale_y, options_.x, options_.y,
                                     options_.angle);
        return texture_size(tmp);
    });
    PassKernel(destination->get_command_queue(), tmp, destination, get_wait_completed()).process();
}

OverscanOverlayKernel::OverscanOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             const std::shared_ptr<TextureHolder>& overlay, const Options& options,
                                             bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_overscan_overlay", source, destination, wait_until_completed,
             library_path),
      overlay_(overlay),
      options_(options) {}

OverscanOverlayKernel::~OverscanOverlayKernel() = default;

// The new overlay's offset is computed at the next setup.
void OverscanOverlayKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }

void OverscanOverlayKernel::setup(CommandEncoder& encoder) {
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    // Without a destination or overlay, offset_ keeps its last value, 0 at first.
    if (destination && overlay_) {
        const auto half = [](std::uint64_t a, std::uint64_t b) {
            // Sizes are cast to float before subtracting, so an overlay larger than the
            // destination gives a negative offset instead of an unsigned wrap; e.g. a 1920-wide
            // overlay on a 2048-wide destination gives 64, the reverse gives -64.
            return a == b ? 0.0f : (static_cast<float>(a) - static_cast<float>(b)) / 2.0f;
        };
        offset_ = math::float2(half(destination->get_width(), overlay_->get_width()),
                               half(destination->get_height(), overlay_->get_height()));
    }
    KernelArguments(encoder, first_setup_argument)
        .add(overlay_, options_.opacity, options_.is_h_flipped, options_.is_v_flipped, offset_);
}

ViewportOverlayKernel::ViewportOverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             const std::shared_ptr<TextureHolder>& overlay,
                                             const math::float2& offset, bool wait_until_completed,
                                             const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_viewport_overlay", source, destination, wait_until_completed,
             library_path),
      overlay_(overlay),
      offset_(offset) {}

ViewportOverlayKernel::~ViewportOverlayKernel() = default;

void ViewportOverlayKernel::setup(CommandEncoder& encoder) {
    // The offset stays as given at construction; unlike the overscan overlay it is not derived
    // from sizes.
    KernelArguments(encoder, first_setup_argument).add(overlay_, offset_);
}

} // namespace quenatix
