#pragma once
// Lens vignette: darkens (or brightens) the picture towards its edges with an elliptical exposure
// falloff round a movable centre. Built by the base stage, and by the overscan kernel for its frame.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "overscan/overscan_mask.h"
#include "processor/kernels/state_kernel.h"
#include "state/state.h"

namespace quenatix {

namespace vignette {

// Arguments 2 to 14 of "kernel_vignette", in order.
struct Arguments {
    float center[2] = {0.5f, 0.5f};
    float start = 0.0f;
    float end = 0.0f;
    float exposure = 0.0f;  // in stops
    float ratio = 0.0f;     // -1 .. 1
    float opacity = 0.0f;
    int gate_height = 0;
    int gate_offset_y = 0;
    int gate_border_y = 0;
    int gate_left = 0;
    int gate_right = 0;
    float roi_min[2] = {0.0f, 0.0f};
    float roi_max[2] = {1.0f, 1.0f};
};

// From the vignette record: the mask view and the positioning show a hard edge darkened by 3 stops at
// full opacity; the region of interest is the viewport record's origin and extent when there is one
// (the kernel falls back to the whole picture for one it cannot use); `source_width` is the gate's
// right edge.
Arguments arguments(const states::Vignette& options, const Viewport* viewport, int source_width);

// Binds arguments 2 to 14 of "kernel_vignette".
void bind(CommandEncoder& encoder, const Arguments& arguments);

} // namespace vignette

class VignetteKernel : public Kernel, public OverscanMask, public StateOptions {
public:
    VignetteKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    ~VignetteKernel() override;

    // Binds arguments 2 to 14 from the state copy and the viewport record.
    void setup(CommandEncoder& encoder) override;
};

} // namespace quenatix
