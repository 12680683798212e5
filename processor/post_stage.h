#pragma once
// The second stage of the frame chain: output blend with the unprocessed frame, gate weave, and the
// monitoring overlays between a transform into the display space and back.
//
// Item order: [output blend], [gate weave], input transform, [false colours], clipping colours,
// output transform. The gate weave kernel comes from the gate library (see gate_kernels.h).
#include <memory>
#include <string>

#include "gpu/filter.h"
#include "processor/kernels/clipping_colors.h"
#include "processor/kernels/false_colors.h"
#include "processor/kernels/output_blend.h"
#include "processor/stream_transform.h"
#include "state/state.h"

namespace quenatix::processor {

class Post : public Filter {
public:
    // Throws UnavailableToolError when the state makes present a tool this build has no kernel for.
    Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source = nullptr,
         const std::shared_ptr<TextureHolder>& unprocessed_source = nullptr,
         const std::shared_ptr<TextureHolder>& destination = nullptr, bool wait_until_completed = false,
         const std::string& library_path = std::string());
    ~Post() override;

    // Pushes the state into the post kernels and sets their enabled flags.
    void update(const State& state);

    // The frame as it entered the chain, handed on to the output blend.
    void set_blend_source(const std::shared_ptr<TextureHolder>& texture);
    const std::shared_ptr<TextureHolder>& get_blend_source() const { return unprocessed_source_; }

    // The tool name of one of the stage's kernels, for diagnostics; empty for a kernel it does not hold.
    std::string kernel_name(const Kernel* kernel) const;

    const std::shared_ptr<StreamTransform>& get_input_transform() const { return input_transform_; }
    const std::shared_ptr<StreamTransform>& get_output_transform() const { return output_transform_; }
    const std::shared_ptr<FalseColorsKernel>& get_false_colors() const { return false_colors_; }
    const std::shared_ptr<ClippingColorsKernel>& get_clipping_colors() const { return clipping_colors_; }
    const std::shared_ptr<OutputBlendKernel>& get_output_blend() const { return output_blend_; }
    // A gate kernel (see gate_kernels.h).
    const std::shared_ptr<Kernel>& get_gate_weave() const { return gate_weave_; }

private:
    std::shared_ptr<StreamTransform> input_transform_;
    std::shared_ptr<StreamTransform> output_transform_;
    std::shared_ptr<FalseColorsKernel> false_colors_;
    std::shared_ptr<ClippingColorsKernel> clipping_colors_;
    std::shared_ptr<OutputBlendKernel> output_blend_;
    std::shared_ptr<Kernel> gate_weave_;
    std::shared_ptr<TextureHolder> unprocessed_source_;
};

} // namespace quenatix::processor
