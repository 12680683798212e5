#pragma once
// The colour head of a printer: yellow, magenta and cyan filtration and split toning, limited to the
// picture area by the overscan mask.
#include <memory>
#include <string>

#include "processor/kernels/state_kernel.h"

namespace quenatix {

class ColorHeadKernel : public StateKernel {
public:
    ColorHeadKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source = nullptr,
                    const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                    const std::string& library_path = std::string());

    // The overscan mask for the next run; a mask of at most 1 x 1 texels limits nothing.
    void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    const std::shared_ptr<TextureHolder>& get_overscan_mask() const { return mask_; }

    // overscan_mask (2; a 1 x 1 texture of the source's kind is made and kept when none is set),
    // yellow, magenta, cyan (3-5), compensation 1 (6), preserve_exposure (7), the three tones (8-10,
    // 0 with toning off), opacity (11), blending (12: colour with preserve_density, else normal).
    void setup(CommandEncoder& encoder) override;

private:
    std::shared_ptr<TextureHolder> mask_;
};

} // namespace quenatix
