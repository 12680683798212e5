#pragma once
// The film-damage stage of the base chain: each enabled damage layer of the state (dust, hairs,
// scratches, in the record's order) drawn over the frame by one patch kernel; the layers accumulate in
// the destination. The overscan kernel's damage mask, handed over through the OverscanMask base, keeps
// the patches off the perforation strips.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "overscan/overscan_mask.h"
#include "processor/kernels/state_kernel.h"
#include "state/state.h"

namespace quenatix {

class FilmDamageKernel : public PassKernel, public OverscanMask, public StateOptions {
public:
    FilmDamageKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                     const std::string& library_path = std::string());
    ~FilmDamageKernel() override;

    void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { OverscanMask::set_mask(mask); }
    // Draws the damage; an exact copy when no layer is drawn.
    void process() override;

    // How many layers the last process() drew.
    int drawn_layers() const { return drawn_layers_; }

private:
    int drawn_layers_ = 0;
};

} // namespace quenatix
