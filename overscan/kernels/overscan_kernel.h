#pragma once
// The processed picture shown as a scanned piece of film: scaled and shifted into the window of a
// film gate, vignetted inside that frame, with the assembled gate frame and its perforation strips
// laid over it. The perforation mask is published to the mask listeners. When no frame can be drawn
// it does what the vignette tool alone would do, or copies its source.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "overscan/overscan_mask.h"
#include "processor/kernels/state_kernel.h"
#include "state/state.h"

namespace quenatix {

class OverscanKernel : public PassKernel, public OverscanMask, public StateOptions {
public:
    OverscanKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    ~OverscanKernel() override;

    void process() override;

    // The horizontal share of the window-centre correction for a picture scaled by `scale` in a
    // frame whose fit scale is `fit`: all of it at scale 1, none at the fit scale.
    static float centre_correction_share(float fit, float scale);

private:
    // Draws the frame; false when none can be drawn.
    bool draw_frame();
    void fallback();
};

} // namespace quenatix
