#include "processor/kernels/film_expand.h"

namespace quenatix {

FilmExpandKernel::FilmExpandKernel(const void* command_queue, const State& state,
                                   const std::shared_ptr<TextureHolder>& source,
                                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                   const std::string& library_path)
    : StateKernel(command_queue, "kernel_film_expand", state, source, destination, wait_until_completed,
                  library_path) {}

void FilmExpandKernel::setup(CommandEncoder& encoder) {
    const states::Expand& expand = options_.expand;
    encoder.set_float(expand.blacks.value / 100.0f, 2);
    encoder.set_float(expand.whites.value / 100.0f, 3);
    encoder.set_float(expand.value.impact, 4);
    encoder.set_int(expand.value.mode, 5);
}

} // namespace quenatix
