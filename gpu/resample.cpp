/*
 * Picks the kernel for an interpolation mode by its position in a four-name table and runs it.
 * Bilinear and box-average runs get a dispatch narrowed along the width, because each of their
 * work items writes a whole run of texels.
 */
#include "gpu/resample.h"

#include <array>
#include <stdexcept>

namespace quenatix {

namespace {
const std::array<std::string, 4> resample_names = {"kernel_bilinear", "kernel_bicubic", "kernel_smooth_bicubic",
                                                   "kernel_box_average"};
// Texels of a row that one work item writes (the kernels' QNTX_RESAMPLE_RUN).
constexpr std::uint64_t resample_run_length = 16;
} // namespace

// Checks the bounds before the cast to size_t, so a negative mode throws instead of wrapping to a
// huge index; mode 2, for example, returns "kernel_smooth_bicubic".
const std::string& ResampleKernel::kernel_name(int mode) {
    if (mode < 0 || mode >= static_cast<int>(resample_names.size()))
        throw std::out_of_range("Unknown resample interpolation mode: " + std::to_string(mode));
    return resample_names[static_cast<std::size_t>(mode)];
}

ResampleKernel::ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, int mode,
                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kernel_name(mode), source, destination, wait_until_completed, library_path), mode_(mode) {}

void ResampleKernel::process() {
    // The bicubic modes use the base class's dispatch unchanged.
    if (mode_ != QNTX_Bilinear && mode_ != QNTX_BoxAverage) {
        Kernel::process();
        return;
    }
    execute([this](CommandEncoder& encoder) {
        CommandEncoder::Size extent = bind_default(encoder);
        // Ceiling division of the width by the run length, so a partial run at the row's end still
        // gets a work item: a width of 1000 gives (1000 + 15) / 16 = 63 items, and the last covers
        // 1000 − 62 × 16 = 8 texels.
        extent.width = (extent.width + resample_run_length - 1) / resample_run_length;
        return extent;
    });
}

} // namespace quenatix
