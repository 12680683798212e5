/*
 * Binds the print saturation, mapped from its ranged option, to the saturation kernel.
 */
#include "processor/kernels/film_saturation.h"

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

FilmSaturationKernel::FilmSaturationKernel(const void* command_queue, const State& state,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : StateKernel(command_queue, "kernel_film_saturation", state, source, destination, wait_until_completed,
                  library_path) {}

// The leading 0.0f is the level argument, followed by the mapped saturation.
void FilmSaturationKernel::setup(CommandEncoder& encoder) {
    KernelArguments(encoder, first_setup_argument)
        .add(0.0f, states::map_ranged_value(options_.print_options.saturation));
}

} // namespace quenatix
