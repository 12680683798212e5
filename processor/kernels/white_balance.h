#pragma once
// White balance by colour temperature and tint (the input tool's wb record).
#include <memory>
#include <string>

#include "processor/kernels/state_kernel.h"

namespace quenatix {

class WBKernel : public StateKernel {
public:
    WBKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source = nullptr,
             const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
             const std::string& library_path = std::string());

    // temperature (2) and tint (3), each mapped onto its kernel range.
    void setup(CommandEncoder& encoder) override;
};

} // namespace quenatix
