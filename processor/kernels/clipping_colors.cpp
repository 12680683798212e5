#include "processor/kernels/clipping_colors.h"

#include "gpu/command_encoder.h"

namespace quenatix {

ClippingColorsKernel::ClippingColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination,
                                           bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_clipping_colors", source, destination, wait_until_completed, library_path) {}

ClippingColorsKernel::~ClippingColorsKernel() = default;

void ClippingColorsKernel::set_thresholds(float low, float high) {
    low_ = low;
    high_ = high;
}

void ClippingColorsKernel::setup(CommandEncoder& encoder) {
    encoder.set_float(low_, 2);
    encoder.set_float(high_, 3);
}

} // namespace quenatix
