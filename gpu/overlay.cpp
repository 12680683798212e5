/*
 * Prepares the overlay pass. The overlay texture is resampled once into a copy scaled to fit the
 * destination, and the kernel then receives that copy together with the opacity, the flip flags
 * and a centring offset. fit() runs at construction, on each new overlay, and whenever the
 * destination changes size, recording the size it fitted for. setup() only passes on the cached
 * results.
 */
#include "gpu/overlay.h"

#include <algorithm>
#include <cmath>

#include "gpu/kernel_arguments.h"
#include "gpu/resample.h"

namespace quenatix {

OverlayKernel::OverlayKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination,
                             const std::shared_ptr<TextureHolder>& overlay, const Options& options,
                             int interpolation_mode, bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_overlay_image", source, destination, wait_until_completed, library_path),
      interpolation_mode_(interpolation_mode),
      options_(options) {
    // The base constructor has already stored the destination, so fit can size the overlay now.
    set_overlay(overlay);
}

OverlayKernel::~OverlayKernel() = default;

void OverlayKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) {
    overlay_ = overlay;
    fitted_.reset();
    fit();
}

void OverlayKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
    // A destination of the same size keeps the fitted copy; a null one also keeps it, since fit
    // then returns early.
    if (!destination || !fitted_ || destination->get_width() != fitted_for_width_ ||
        destination->get_height() != fitted_for_height_)
        fit();
}

void OverlayKernel::fit() {
    const auto& destination = get_destination();
    if (!destination || !overlay_) return;
    const std::uint64_t dw = destination->get_width(), dh = destination->get_height();
    const std::uint64_t ow = overlay_->get_width(), oh = overlay_->get_height();
    // The smaller scale factor keeps the aspect ratio: a 400×100 overlay in 1920×1080 gives
    // min(4.8, 10.8) = 4.8, so the copy is 1920×480.
    const float m = std::min(static_cast<float>(dw) / static_cast<float>(ow),
                             static_cast<float>(dh) / static_cast<float>(oh));

    // A very wide or tall overlay would otherwise fit into zero rows or columns.
    TextureDesc desc = overlay_->get_desc();
    desc.width = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(m * static_cast<float>(ow))));
    desc.height = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::floor(m * static_cast<float>(oh))));
    // The fitted copy keeps the overlay's desc apart from its size, and the resample into it runs
    // on this kernel's queue.
    auto fitted = TextureHolder::Make(get_command_queue(), desc);
    ResampleKernel resample(get_command_queue(), overlay_, fitted, interpolation_mode_, get_wait_completed(),
                            std::string());
    resample.process();

    // fitted_ and the recorded size change only after the resample, so a throw before this point
    // leaves them as they were.
    fitted_ = std::move(fitted);
    fitted_for_width_ = dw;
    fitted_for_height_ = dh;
    // Centres the copy: in the example above, the offset is ((1920−1920)/2, (1080−480)/2) = (0,
    // 300).
    offset_ = math::float2((static_cast<float>(dw) - static_cast<float>(desc.width)) * 0.5f,
                           (static_cast<float>(dh) - static_cast<float>(desc.height)) * 0.5f);
}

void OverlayKernel::setup(CommandEncoder& encoder) {
    if (!fitted_) return;
    KernelArguments(encoder, first_setup_argument)
        .add(fitted_, options_.opacity, options_.is_h_flipped, options_.is_v_flipped, offset_);
}

} // namespace quenatix
