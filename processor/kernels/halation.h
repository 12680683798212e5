#pragma once
// Film halation: the glow of light scattered back from the film base round the highlights. The
// heavy work (highlight mask, contrast copy, log-domain blurs) runs on a copy of the frame reduced
// to at most `basic_size` lines; one final pass adds the glow to the full-size source.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gpu/blend.h"
#include "gpu/channels.h"
#include "gpu/kernel.h"
#include "gpu/resample.h"
#include "overscan/overscan_mask.h"
#include "processor/kernels/state_kernel.h"
#include "processor/kernels/reduced_copy.h"
#include "state/state.h"

namespace quenatix {

// The numbers of the halation passes, kept apart from the GPU work so that they can be checked.
namespace halation {

using quenatix::WorkSize;

// The source scaled by min(basic_size / height, 1), truncated, never enlarged; never below 1 x 1,
// so that a frame a few lines high still gets work textures.
WorkSize work_size(std::uint64_t width, std::uint64_t height, float basic_size);

struct Radius {
    float red = 0.0f;
    float green = 0.0f;
};

// The scale of the radii: work height over basic_size, or, with a viewport record, the same taken
// over the part of the frame that the picture covers. A degenerate record counts as none.
float radius_scale(float work_height, float basic_size, const Viewport* viewport);

// First blur radii: red L * (1 + S / 3) * f + G * 0.7734, green red * hue.
Radius blur_radius(const states::Halation& options, float work_height, const Viewport* viewport);
// Second blur radii: the first ones times (p + 1).
Radius second_blur_radius(const Radius& first, float power);

// Half width of the widening of the highlight mask: floor((1 - high) * 3) + 4.
int dilation_size(float high);

// The `scattering_amp` argument of the layer pass: 1 / (p - power.target_min + 1).
float scattering_amp(const states::Halation& options);
// The exponent the layer pass raises the glow to: (1.87 - scattering / 1.8) / 1.2.
float layer_exponent(float scattering);

// The log-domain curves of the blurs: red and green only, blue and alpha pass.
ChannelsInput::Options first_transform(float power);
ChannelsInput::Options second_transform();

} // namespace halation

class HalationKernel : public ResampleKernel, public OverscanMask, public StateOptions {
public:
    // Moments between the passes of process(), handed to the stage observer.
    enum class Stage {
        resampled,     // source scaled into `resampled`
        eroded,        // `halation` = eroded `resampled` (skipped, as the next, at smoothness 0)
        smoothed,      // eroded copy blended over `resampled`
        mask,          // highlight mask written
        widened,       // mask dilated
        mask_blurred,  // mask blurred
        contrast,      // contrast copy written into `halation`
        blurred,       // `halation` blurred
        second_blur,   // `halation` blurred again with the wider radii
        re_eroded,     // `resampled` eroded (skipped at smoothness 0)
        re_smoothed,   // eroded `resampled` blended over the source; `resampled` is then what the
                       // layer pass reads (the source itself where the blend would copy it)
    };
    struct WorkTextures {
        std::shared_ptr<TextureHolder> resampled;
        std::shared_ptr<TextureHolder> halation_mask;
        std::shared_ptr<TextureHolder> halation;
    };
    using StageObserver = std::function<void(Stage, const WorkTextures&)>;

    HalationKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                   const std::string& library_path = std::string());
    ~HalationKernel() override;
    HalationKernel(const HalationKernel&) = delete;
    HalationKernel& operator=(const HalationKernel&) = delete;

    // Throws (as the resample pass does) without a source.
    void process() override;
    const std::shared_ptr<TextureHolder>& get_destination() const override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The overscan mask that scales the glow; ignored unless larger than 1 x 1.
    void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    const std::shared_ptr<TextureHolder>& get_overscan_mask() const;

    // The description of the work textures for the current source; empty (0 x 0) without one.
    TextureDesc get_work_size() const;
    // The first blur radii for the current `resampled` (basic_size lines when there is none).
    halation::Radius get_blur_radius() const;

    // Called after each pass with the work textures as they are then (diagnostics and tests).
    void set_stage_observer(StageObserver observer);

private:
    void prepare_textures();
    void release_textures();
    void notify(Stage stage);
    CommandEncoder::Size bind_layer(CommandEncoder& encoder);

    std::shared_ptr<TextureHolder> destination_;
    std::shared_ptr<TextureHolder> resampled_;
    std::shared_ptr<TextureHolder> halation_mask_;
    std::shared_ptr<TextureHolder> halation_;
    std::shared_ptr<TextureHolder> overscan_mask_;
    // What the layer pass reads as `resampled`: the work texture, or the source where that would be a
    // copy of it. Set only while process() runs.
    std::shared_ptr<TextureHolder> layer_resampled_;
    std::shared_ptr<Kernel> layer_kernel_;
    std::shared_ptr<Kernel> mask_kernel_;
    std::shared_ptr<Kernel> contrast_kernel_;
    std::shared_ptr<BlendKernel> blend_kernel_;
    StageObserver observer_;
};

} // namespace quenatix
