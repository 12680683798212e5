#pragma once
// The processed picture mixed with the frame as it entered the chain, by the output opacity; the
// frame's alpha is kept.
#include <memory>
#include <string>

#include "processor/kernels/state_kernel.h"

namespace quenatix {

class OutputBlendKernel : public StateKernel {
public:
    OutputBlendKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& unprocessed_source = nullptr,
                      const std::shared_ptr<TextureHolder>& source = nullptr,
                      const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
                      const std::string& library_path = std::string());

    void set_unprocessed_source(const std::shared_ptr<TextureHolder>& texture);
    const std::shared_ptr<TextureHolder>& get_unprocessed_source() const { return unprocessed_source_; }

    // source (2: the unprocessed frame; throws without one), opacity (3).
    void setup(CommandEncoder& encoder) override;

private:
    std::shared_ptr<TextureHolder> unprocessed_source_;
};

} // namespace quenatix
