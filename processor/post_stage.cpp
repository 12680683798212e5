/*
 * Builds the post stage's kernel chain from the state and keeps each kernel so update can reach it
 * every frame. The chain order is output blend, gate weave, then, for monitoring, an inverse input
 * transform, false colours, clipping colours and a forward transform back. Construction throws
 * UnavailableToolError when the state asks for a tool this build lacks. update pushes each frame's
 * state: the blend gets a full copy, the other kernels only their flags and settings.
 */
#include "processor/post_stage.h"

#include "processor/gate_kernels.h"
#include "processor/unavailable_tools.h"

namespace quenatix::processor {

Post::Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& unprocessed_source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path),
      unprocessed_source_(unprocessed_source) {
    name = "Post Filter";
    // This check runs before any kernel is made, so a stage that throws has built no kernels.
    if (auto missing = post_unavailable_tools(state); !missing.empty())
        throw UnavailableToolError(name, std::move(missing));

    const auto& clipping = state.output.clipping_colors;
    // The output blend reads the unprocessed source, given here and replaced later through
    // set_blend_source.
    if (state.output.present) {
        output_blend_ = std::make_shared<OutputBlendKernel>(command_queue, state, unprocessed_source, nullptr, nullptr,
                                                            wait_until_completed, library_path);
        add(output_blend_, true, true);
    }
    if (state.gate_weave.present) {
        gate_weave_ = make_gate_kernel(GateKernel::gate_weave, command_queue, state, wait_until_completed, library_path);
        add(gate_weave_, true, false);
    }
    if (state.output.false_colors.present || clipping.present) {
        // The display-space transforms are built only when the input tool or camera record is
        // present. Without them, the overlays run on the frame as it is.
        if (state.input.camera.present || state.input.present) {
            input_transform_ = std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, state.input.space,
                                                                 QNTX_Inverse, 1.0f, wait_until_completed,
                                                                 library_path);
            add(input_transform_, true, true);
            // The forward transform is built here but added after the overlays, so it closes the
            // chain.
            output_transform_ = std::make_shared<StreamTransform>(command_queue, nullptr, nullptr, state.input.space,
                                                                  QNTX_Forward, 1.0f, wait_until_completed,
                                                                  library_path);
        }
        if (state.output.false_colors.present) {
            false_colors_ = std::make_shared<FalseColorsKernel>(command_queue, source, nullptr, wait_until_completed,
                                                                library_path);
            add(false_colors_, true, false);
        }
        if (clipping.present) {
            clipping_colors_ = std::make_shared<ClippingColorsKernel>(command_queue, source, nullptr,
                                                                      wait_until_completed, library_path);
            add(clipping_colors_, true, true);
        }
        if (output_transform_) add(output_transform_, true, true);
    }
}

Post::~Post() {
    // The held pointers are released in this order before the Filter base is destroyed.
    unprocessed_source_.reset();
    gate_weave_.reset();
    output_blend_.reset();
    clipping_colors_.reset();
    false_colors_.reset();
    output_transform_.reset();
    input_transform_.reset();
}

void Post::set_blend_source(const std::shared_ptr<TextureHolder>& texture) {
    unprocessed_source_ = texture;
    // The blend kernel, when present, gets the same texture, so it and the stage keep the same
    // blend source.
    if (output_blend_) output_blend_->set_unprocessed_source(texture);
}

// Maps a kernel pointer to a readable name. Null and kernels this stage does not hold give an
// empty string.
std::string Post::kernel_name(const Kernel* kernel) const {
    const std::pair<const Kernel*, const char*> names[] = {
        {output_blend_.get(), "output blend"},
        {gate_weave_.get(), "gate weave"},
        {input_transform_.get(), "input transform"},
        {false_colors_.get(), "false colours"},
        {clipping_colors_.get(), "clipping colours"},
        {output_transform_.get(), "output transform"},
    };
    for (const auto& [held, name] : names)
        if (held && held == kernel) return name;
    return std::string();
}

void Post::update(const State& s) {
    // The output blend keeps the enabled flag it was added with: it runs in every frame.
    if (output_blend_) output_blend_->set_options(s);
    // The weave keeps the state it was built with (the time curves wrote the frame's values into it).
    if (gate_weave_) set_enabled(gate_weave_, s.gate_weave.enabled);
    const auto& false_colors = s.output.false_colors;
    if (false_colors_) {
        // The settings are pushed even while the overlay is disabled, so turning it back on uses
        // the current values.
        false_colors_->set_scale_enabled(false_colors.scale_enabled);
        set_enabled(false_colors_, false_colors.enabled);
    }
    const auto& clipping = s.output.clipping_colors;
    if (clipping_colors_) {
        clipping_colors_->set_thresholds(clipping.low, clipping.high);
        set_enabled(clipping_colors_, clipping.enabled);
    }
    // The display-space transforms run exactly when a monitoring overlay does.
    const bool monitoring = (false_colors_ && false_colors.enabled) || (clipping_colors_ && clipping.enabled);
    // The transforms exist only when they were built in the constructor. When they exist, each
    // follows the monitoring flag computed above.
    if (input_transform_) set_enabled(input_transform_, monitoring);
    if (output_transform_) set_enabled(output_transform_, monitoring);
}

} // namespace quenatix::processor
