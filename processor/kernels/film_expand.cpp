/*
 * Passes the expand record from the state the base holds to the GPU kernel each time the pass is
 * encoded.
 */
#include "processor/kernels/film_expand.h"

#include "gpu/kernel_arguments.h"

namespace quenatix {

FilmExpandKernel::FilmExpandKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : StateKernel(command_queue, "kernel_film_expand", state, source, destination, wait_until_completed,
                  library_path) {}

void FilmExpandKernel::setup(CommandEncoder& encoder) {
    const states::Expand& expand = options_.expand;
    // Blacks 5 and whites 95 arrive as 0.05 and 0.95; impact and mode are passed without mapping.
    KernelArguments(encoder, first_setup_argument)
        .add(expand.blacks.value / 100.0f, expand.whites.value / 100.0f, expand.value.impact, expand.value.mode);
}

} // namespace quenatix
