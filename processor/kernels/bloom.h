#pragma once
// Film bloom: the wide, soft glow that the bright, edged areas of a frame spread round them. The
// edges, the emitted light, its edge mask and the wide diffusion are worked out on a box-averaged
// copy of at most `basic_size` lines; one final pass lays the glow over the full-size source.
#include <functional>
#include <memory>
#include <string>

#include "gpu/edges.h"
#include "gpu/kernel.h"
#include "gpu/resample.h"
#include "overscan/overscan_mask.h"
#include "processor/kernels/bloom_emitter.h"
#include "processor/kernels/state_kernel.h"
#include "processor/kernels/reduced_copy.h"
#include "state/state.h"

namespace quenatix {

// The slider's range onto 1.0 .. 0.5, reversed: (1 - (value - min) / (max - min)) * 0.5 + 0.5. An
// empty range counts as its minimum (1.0).
float range_inverted_half(const states::RangedValue& value);

// The numbers of the bloom passes, kept apart from the GPU work so that they can be checked.
namespace bloom {

// The source scaled by basic_size / height, further by the part of the frame the picture covers when
// there is a viewport record, never enlarged; never below 1 x 1.
WorkSize work_size(std::uint64_t width, std::uint64_t height, float basic_size, const Viewport* viewport);

// The emitter's options: threshold range_inverted_half(thresholds), radius D * 12, brightness and
// falloff mapped, inverse radius inverse_mask.edge_radius * D * 12 (D the mapped diffusion amount).
FilmBloomEmitterKernel::Options emitter_options(const states::Bloom& options);
// The radius of the wide diffusion: D * 36.
float diffusion_radius(const states::Bloom& options);
// The edge detector's options: mapped details radius, then edge radius, width and strength.
EdgesDetector::Options edge_options(const states::Bloom& options);
// The factor by which the brightness pass raises the light: 2^(2.5 brightness).
float brightness_gain(float brightness);

} // namespace bloom

class FilmBloomKernel : public ResampleKernel, public OverscanMask, public StateOptions {
public:
    // Moments between the passes of process(), handed to the stage observer.
    enum class Stage {
        resampled,     // source box-averaged into the resampled texture
        edges,         // edge texture written
        thresholded,   // emitter: threshold pass into the emission texture
        inverse_mask,  // emitter: the blurred negative made
        softened,      // emitter: emission blurred
        brightened,    // emitter: emission raised
        emission,      // emitter: emission weakened under bright areas (its result)
        masked,        // emission kept where there are edges, into the resampled texture
        diffused,      // the wide blur into the diffusion texture
    };
    struct WorkTextures {
        std::shared_ptr<TextureHolder> resampled;
        std::shared_ptr<TextureHolder> diffusion;
        std::shared_ptr<TextureHolder> edge;
        std::shared_ptr<TextureHolder> emission;
        std::shared_ptr<TextureHolder> inverse;  // the emitter's negative, while the emitter runs
    };
    using StageObserver = std::function<void(Stage, const WorkTextures&)>;

    // The resample pass runs with the library's default wait flag and the built-in source whatever
    // is passed; the two blend passes take the given ones.
    FilmBloomKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~FilmBloomKernel() override;
    FilmBloomKernel(const FilmBloomKernel&) = delete;
    FilmBloomKernel& operator=(const FilmBloomKernel&) = delete;

    // Throws (as the resample pass does) without a source.
    void process() override;
    const std::shared_ptr<TextureHolder>& get_destination() const override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The overscan mask that scales the glow; ignored unless larger than 1 x 1.
    void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    const std::shared_ptr<TextureHolder>& get_overscan_mask() const;

    // The description of the resampled and edge textures for the current source (the diffusion and
    // emission textures take it in half floats); empty (0 x 0) without a source.
    TextureDesc get_work_size() const;

    // Called after each pass with the work textures as they are then (diagnostics and tests).
    void set_stage_observer(StageObserver observer);

private:
    void prepare_textures();
    void release_textures();
    void notify(Stage stage, const std::shared_ptr<TextureHolder>& inverse = nullptr);
    CommandEncoder::Size bind_blender(CommandEncoder& encoder);

    std::shared_ptr<TextureHolder> destination_;
    std::shared_ptr<TextureHolder> resampled_;
    std::shared_ptr<TextureHolder> diffusion_;
    std::shared_ptr<TextureHolder> edge_;
    std::shared_ptr<TextureHolder> emission_;
    std::shared_ptr<TextureHolder> overscan_mask_;
    std::shared_ptr<Kernel> mask_blender_;
    std::shared_ptr<Kernel> blender_;
    StageObserver observer_;
};

} // namespace quenatix
