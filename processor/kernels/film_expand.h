#pragma once
// The picture stretched between the expand tool's black and white points.
#include <memory>
#include <string>

#include "processor/kernels/state_kernel.h"

namespace quenatix {

class FilmExpandKernel : public StateKernel {
public:
    FilmExpandKernel(const void* command_queue, const State& state,
                     const std::shared_ptr<TextureHolder>& source = nullptr,
                     const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                     const std::string& library_path = std::string());

    // black_point (2) and white_point (3), each cut's value / 100; impact (4); mode (5, the record's
    // mode as a blending mode: 0 normal, 1 luminosity).
    void setup(CommandEncoder& encoder) override;
};

} // namespace quenatix
