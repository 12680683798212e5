#pragma once
// Copies a source texture into a destination of another size with one of four interpolations.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "gpu/kernel_enums.h"

namespace quenatix {

class ResampleKernel : public Kernel {
public:
    // `mode` is a QNTX_InterpolationMode; a value outside 0..3 throws std::out_of_range.
    ResampleKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, int mode = QNTX_Bilinear,
                   bool wait_until_completed = false, const std::string& library_path = std::string());

    // The kernel that a mode runs; throws std::out_of_range outside 0..3.
    static const std::string& kernel_name(int mode);

    // The bilinear and box-average kernels run one work item per run of texels of a row, which
    // share the source texels they read.
    void process() override;

private:
    int mode_;
};

} // namespace quenatix
