/*
 * Runs one PatchKernel per enabled damage layer that has a bundle in the patch repository; the
 * first reads the source and each later one reads the destination and writes it again, so the
 * layers stack there. The global opacity, chromaticity and total amount scale each layer's own
 * values, and when no layer is drawn the pass kernel copies the source to the destination.
 */
#include "overscan/kernels/film_damage_kernel.h"

#include "gpu/base/hash.h"
#include "overscan/kernels/patch_kernel.h"
#include "overscan/patch_repository.h"

namespace quenatix {

FilmDamageKernel::FilmDamageKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      OverscanMask(),
      StateOptions(state) {}

FilmDamageKernel::~FilmDamageKernel() = default;

void FilmDamageKernel::process() {
    drawn_layers_ = 0;
    const states::FilmDamage& damage = options_.film_damage;
    const std::vector<states::PatchState> layers = damage.get_damage_types();
    if (damage.enabled && !layers.empty()) {
        std::shared_ptr<TextureHolder> layer_source = get_source();
        const patch_repo& repository = get_patch_repository();

        PatchKernel::Options options;
        options.amount_jitter = damage.amount_jitter;
        options.freeze = damage.freeze;
        options.damage_mask = OverscanMask::get_mask();
        if (!options.damage_mask) {
            // Without the overscan tool the patches get a 1 x 1 mask: not masked.
            // Only its size is read; float texels take the zeros as they are.
            TextureDesc desc = layer_source->get_desc();
            desc.width = desc.height = desc.depth = 1;
            desc.channels = 4;
            desc.pixel_format = TextureDesc::rgba32float;
            const float zeros[4] = {0, 0, 0, 0};
            options.damage_mask = TextureHolder::Make(get_command_queue(), desc, zeros);
        }
        const float opacity = states::map_ranged_value(damage.opacity);
        const float chromaticity = states::map_ranged_value(damage.chromaticity);
        const float total_amount = states::map_ranged_value(damage.total_amount);
        // Each layer is a copy, so the scaling below leaves the state's values untouched.
        for (states::PatchState layer : layers) {
            if (!layer.enabled) continue;
            // Layers are found by the FNV-1a hash of their id; a layer without a bundle is skipped
            // and not counted in drawn_layers_.
            const std::shared_ptr<const PatchBundle> bundle = repository.find(fnv1a(layer.id));
            if (!bundle) continue;
            layer.opacity.value *= opacity;
            layer.chromaticity.value *= chromaticity;
            layer.amount.value *= total_amount;
            PatchKernel kernel(get_command_queue(), layer, bundle, options, layer_source, get_destination(),
                               get_wait_completed(), get_library_path());
            // The patch kernel also gets this kernel's own mask, separate from the damage mask
            // passed in the options.
            kernel.set_mask(Kernel::get_mask());
            kernel.process();
            // From the second layer on, each patch kernel reads what the earlier layers drew.
            layer_source = get_destination();
            ++drawn_layers_;
        }
    }
    if (drawn_layers_ == 0) PassKernel::process();
}

} // namespace quenatix
