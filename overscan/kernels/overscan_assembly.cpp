/*
 * Builds the film-gate frame texture. OverscanAssembler hands its format and settings to the
 * shared gate cache, takes the processed gate split and one perforation strip for each side part,
 * and fills the parameter record. It then runs OverscanAssembleKernel once onto a new texture the
 * size of the gate image. The kernel copies the host record into a buffer of the device's size,
 * creates its damage mask on the first run and binds every part in one fixed order.
 */
#include "overscan/kernels/overscan_assembly.h"

#include <array>
#include <cstring>

#include "gpu/kernel_arguments.h"
#include "overscan/kernels/gates_cache.h"

namespace quenatix {

OverscanAssembleKernel::OverscanAssembleKernel(
    const void* command_queue, const std::shared_ptr<TextureHolder>& source,
    const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& gate_left,
    const std::shared_ptr<TextureHolder>& gate_right, const std::shared_ptr<TextureHolder>& gate_top,
    const std::shared_ptr<TextureHolder>& gate_bottom, const std::shared_ptr<TextureHolder>& perforation_left,
    const std::shared_ptr<TextureHolder>& perforation_right, const overscan_params_t& params,
    bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_overscan", source, destination, wait_until_completed, library_path),
      params_(params),
      gate_left_(gate_left),
      gate_right_(gate_right),
      gate_top_(gate_top),
      gate_bottom_(gate_bottom),
      perforation_left_(perforation_left),
      perforation_right_(perforation_right) {}

OverscanAssembleKernel::~OverscanAssembleKernel() = default;

void OverscanAssembleKernel::process() {
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    // Value-initialised, so the 4 bytes past the 68-byte host record stay zero in the 72-byte
    // device buffer.
    std::array<unsigned char, overscan_params_device_size> bytes{};
    std::memcpy(bytes.data(), &params_, sizeof params_);
    // A new parameter buffer is made on each run from the current params_.
    params_buffer_ = MemoryHolder::Make(get_command_queue(), bytes.data(), bytes.size(), MemFlags::read_write);
    // The mask takes the destination's description on the first run only; later runs reuse that
    // texture.
    if (!damage_mask_) damage_mask_ = TextureHolder::Make(get_command_queue(), destination->get_desc());
    execute([&](CommandEncoder& encoder) {
        // This order must match the parameter list of kernel_quenatix_overscan.
        KernelArguments(encoder).add(get_source(), destination, gate_left_, gate_right_, gate_top_, gate_bottom_,
                                     perforation_left_, perforation_right_, damage_mask_, params_buffer_);
        return texture_size(destination);
    });
}

OverscanAssembler::OverscanAssembler(const std::shared_ptr<TextureHolder>& work,
                                     const std::shared_ptr<const OverscanBundleDefinition>& format,
                                     const states::Overscan& overscan)
    : work_(work), format_(format), overscan_(overscan) {}

overscan_params_t OverscanAssembler::make_params(const OverscanBundleDefinition& format,
                                                 const states::Overscan& overscan, std::uint64_t gate_width,
                                                 std::uint64_t right_strip_width) {
    overscan_params_t params;
    // The right strip's left edge is given as a share of the gate width. For example, a 2000-texel
    // gate with a 150-texel strip gives 1 - 0.075 = 0.925.
    params.perforation.r_offset[0] =
        1.0f - static_cast<float>(right_strip_width) / static_cast<float>(gate_width);
    // The sides follow the format's negative strips whichever set is drawn; a flipped gate swaps them.
    bool left = true, right = true;
    // Only the first perforation entry decides which sides get a strip; an empty list shows both
    // sides.
    if (!format.perforations.empty()) {
        left = format.perforations[0].left;
        right = format.perforations[0].right;
    }
    if (overscan.flip) std::swap(left, right);
    // Mode 2 hides both strips through zero opacity; any other mode draws them at 1. For example,
    // with left true, right false and flip set, the swap gives left opacity 0 and right opacity 1.
    const float drawn = overscan.perforation_mode == 2 ? 0.0f : 1.0f;
    params.perforation.left_opacity = left ? drawn : 0.0f;
    params.perforation.right_opacity = right ? drawn : 0.0f;
    params.perforation.exposure = overscan.exposure + format.exposure_offset;
    return params;
}

std::shared_ptr<OverscanAssembler::GateLayer> OverscanAssembler::assembly() {
    const std::shared_ptr<impl::gates_cache> cache = impl::get_gates_cache();
    // Both setters come before any lookup, because either may reset the cache, and the lookups
    // must key on the current format and settings.
    cache->set_bundle(format_);
    cache->set_overscan(overscan_);

    const TextureDesc desc = work_->get_desc();
    const void* queue = work_->get_command_queue();
    const auto split = cache->get_gate(queue, desc, false);
    if (!split || !split->left || !split->right) return nullptr;
    // Each strip is sized from its own side part, so the left and right strips can differ in size.
    const auto left_strip = cache->get_perforation(queue, split->left->get_desc(), true);
    const auto right_strip = cache->get_perforation(queue, split->right->get_desc(), true);
    if (!left_strip || !left_strip->texture || !right_strip || !right_strip->texture) return nullptr;

    const overscan_params_t params =
        make_params(*format_, overscan_, split->desc.width, right_strip->texture->get_width());
    // The new texture serves as both source and destination of the kernel.
    const auto out = TextureHolder::Make(queue, split->desc);
    OverscanAssembleKernel kernel(queue, out, out, split->left, split->right, split->top, split->bottom,
                                  left_strip->texture, right_strip->texture, params);
    kernel.process();

    auto layer = std::make_shared<GateLayer>();
    layer->gate = out;
    // The mask outlives the local kernel because the shared pointer is copied into the layer.
    layer->mask = kernel.get_damage_mask();
    return layer;
}

} // namespace quenatix
