/*
 * Binds the input tool's developer settings and the camera exposure compensation, read from the
 * held state copy, as the source boost kernel's arguments.
 */
#include "processor/kernels/source_boost.h"

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

SourceBoost::SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : StateKernel(command_queue, "kernel_quenatix_source_boost", state, source, destination, wait_until_completed,
                  library_path) {}

void SourceBoost::setup(CommandEncoder& encoder) {
    const states::Input& input = options_.input;
    const states::Developer& developer = input.developer;
    // The exposure compensation goes in unmapped, in stops, and the four developer ranges go
    // through map_ranged_value. The enabled flag comes last, so this order must match the kernel's
    // argument order from first_setup_argument.
    KernelArguments(encoder, first_setup_argument)
        .add(input.camera.exposure.compensation, states::map_ranged_value(developer.contrast),
             states::map_ranged_value(developer.midtone_point), states::map_ranged_value(developer.color_contrast),
             states::map_ranged_value(developer.color_boost), developer.enabled);
}

} // namespace quenatix
