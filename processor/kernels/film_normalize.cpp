/*
 * Binds only the direction flag, fixed at construction, as argument 2; the kernel takes no other
 * settings.
 */
#include "processor/kernels/film_normalize.h"

namespace quenatix {

FilmNormalizeKernel::FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination, bool direction,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_clut_normalize", source, destination, wait_until_completed,
             library_path),
      direction_(direction) {}

// There is no setter, so another direction needs a new kernel.
void FilmNormalizeKernel::setup(CommandEncoder& encoder) { encoder.set_bool(direction_, 2); }

} // namespace quenatix
