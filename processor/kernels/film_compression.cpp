/*
 * Passes the four values of the film compression record to the GPU kernel at each encode; the
 * record is copied at construction and replaced by set_options.
 */
#include "processor/kernels/film_compression.h"

#include "gpu/kernel_arguments.h"
#include "state/ranged_option.h"

namespace quenatix {

FilmCompression::FilmCompression(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_film_compression", source, destination, wait_until_completed,
             library_path),
      options_(state.film_compression) {}

void FilmCompression::set_options(const State& state) { options_ = state.film_compression; }

void FilmCompression::setup(CommandEncoder& encoder) {
    // Impact, range and colour density go through map_ranged_value, while the white point is
    // scaled directly: a value of 95 arrives as 0.95.
    KernelArguments(encoder, first_setup_argument)
        .add(states::map_ranged_value(options_.impact), states::map_ranged_value(options_.range),
             options_.white_point.value / 100.0f, states::map_ranged_value(options_.color_density));
}

} // namespace quenatix
