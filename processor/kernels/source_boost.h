#pragma once
// The input tool's film developer (contrast round a midtone, colour contrast, chroma boost) and the
// camera exposure compensation.
#include <memory>
#include <string>

#include "processor/kernels/state_kernel.h"

namespace quenatix {

class SourceBoost : public StateKernel {
public:
    SourceBoost(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source = nullptr,
                const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                const std::string& library_path = std::string());

    // exposure (2, stops, unmapped), gain (3), base_line_in (4), gain_color (5), color_boost (6),
    // developer_enabled (7).
    void setup(CommandEncoder& encoder) override;
};

} // namespace quenatix
