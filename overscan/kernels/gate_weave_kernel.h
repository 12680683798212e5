#pragma once
// Gate weave: the finished frame moved, turned and zoomed by the frame's weave values, which the time
// curves write into the state before the render. Where the moved frame does not reach, the destination
// shows the frame as it came in.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "processor/kernels/state_kernel.h"
#include "state/state.h"

namespace quenatix {

class GateWeaveKernel : public Kernel, public StateOptions {
public:
    GateWeaveKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~GateWeaveKernel() override;

    // Reads a copy of the source, so the source may be the destination.
    void process() override;
};

} // namespace quenatix
