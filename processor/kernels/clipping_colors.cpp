/*
 * Binds the low and high thresholds from set_thresholds as the kernel's arguments after its source
 * and destination, each time the pass is encoded.
 */
#include "processor/kernels/clipping_colors.h"

#include "gpu/kernel_arguments.h"

namespace quenatix {

ClippingColorsKernel::ClippingColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_clipping_colors", source, destination, wait_until_completed, library_path) {}

ClippingColorsKernel::~ClippingColorsKernel() = default;

void ClippingColorsKernel::set_thresholds(float low, float high) {
    // Stored as given, with no check that low is below high; they take effect at the next encode.
    low_ = low;
    high_ = high;
}

void ClippingColorsKernel::setup(CommandEncoder& encoder) {
    KernelArguments(encoder, first_setup_argument).add(low_, high_);
}

} // namespace quenatix
