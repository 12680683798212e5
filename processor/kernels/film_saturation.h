#pragma once
// Print saturation: from the picture's grey (0) to its own colours (1).
#include <memory>
#include <string>

#include "processor/kernels/state_kernel.h"

namespace quenatix {

class FilmSaturationKernel : public StateKernel {
public:
    FilmSaturationKernel(const void* command_queue, const State& state,
                         const std::shared_ptr<TextureHolder>& source = nullptr,
                         const std::shared_ptr<TextureHolder>& destination = nullptr,
                         bool wait_until_completed = false, const std::string& library_path = std::string());

    // level 0 (2: the base is the grey), saturation (3).
    void setup(CommandEncoder& encoder) override;
};

} // namespace quenatix
