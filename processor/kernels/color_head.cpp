/*
 * Feeds the colour head and split toning settings of the copied state to the GPU kernel, together
 * with an overscan mask. When no mask was set, the first setup makes a 1 x 1 texture from the
 * source's description and keeps it for later runs.
 */
#include "processor/kernels/color_head.h"

#include <stdexcept>

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

namespace {
constexpr std::int32_t normal_blending = 0;  // QNTX_Normal
constexpr std::int32_t color_blending = 2;   // QNTX_Color
} // namespace

ColorHeadKernel::ColorHeadKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : StateKernel(command_queue, "kernel_color_head", state, source, destination, wait_until_completed,
                  library_path) {}

void ColorHeadKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { mask_ = mask; }

void ColorHeadKernel::setup(CommandEncoder& encoder) {
    // The fallback mask takes its format from the source, so setup throws when there is neither a
    // mask nor a source.
    if (!mask_) {
        const std::shared_ptr<TextureHolder>& source = get_source();
        if (!source) throw std::runtime_error("kernel_color_head: no source to make the mask from");
        TextureDesc desc = source->get_desc();
        desc.width = 1;
        desc.height = 1;
        desc.label = "colour head mask";
        mask_ = TextureHolder::Make(get_command_queue(), desc);
    }
    const states::ColorHead& head = options_.print_options.color_head;
    const states::SplitToning& toning = options_.print_options.toning;
    // With toning off, the three tone values are multiplied by 0, so the kernel sees no toning
    // while the stored values stay unchanged.
    const float toned = toning.enabled ? 1.0f : 0.0f;
    // The kernel fixes the argument order; moving one shifts every later index.
    KernelArguments(encoder, first_setup_argument)
        .add(mask_, states::map_ranged_value(head.yellow), states::map_ranged_value(head.magenta),
             states::map_ranged_value(head.cyan), 1.0f, states::map_ranged_value(head.preserve_exposure),
             states::map_ranged_value(toning.shadows) * toned, states::map_ranged_value(toning.midtones) * toned,
             states::map_ranged_value(toning.highlights) * toned, states::map_ranged_value(head.blending.opacity),
             head.preserve_density ? color_blending : normal_blending);
}

} // namespace quenatix
