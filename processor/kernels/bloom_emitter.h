#pragma once
// The light that film bloom spreads: the bright parts of the reduced picture at full strength, the
// rest dimmed, softened, brightened, and weakened in and round large bright areas (where a widely
// blurred negative of the light is dark).
#include <functional>
#include <memory>
#include <string>

#include "gpu/kernel.h"

namespace quenatix {

// The blurred negative of a picture: "kernel_glowReveresedEdges", then a fast blur in place.
class FilmBloomInverseMask : public Kernel {
public:
    // Runs with the library's default wait flag and the built-in source.
    FilmBloomInverseMask(const void* command_queue, float radius, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination);
    ~FilmBloomInverseMask() override;

    void process() override;
    float get_radius() const { return radius_; }

private:
    float radius_;
};

class FilmBloomEmitterKernel : public Kernel {
public:
    struct Options {
        float threshold = 0.0f;       // luma from which a pixel emits at full strength
        float radius = 0.0f;          // fast-blur radius of the light
        float brightness = 0.0f;      // the light is raised by 2^(2.5 brightness)
        float inverse_radius = 0.0f;  // fast-blur radius of the negative
        float falloff = 0.0f;         // how much pixels below the threshold are dimmed
    };

    // Moments between the passes of process(), handed to the stage observer.
    enum class Stage {
        thresholded,   // the threshold pass written into the destination
        inverse_mask,  // the blurred negative written into the inverse texture
        softened,      // the destination blurred
        brightened,    // the destination raised
        weakened,      // the destination weakened by the negative (the emitted light)
    };
    using StageObserver = std::function<void(Stage, const std::shared_ptr<TextureHolder>& light,
                                             const std::shared_ptr<TextureHolder>& inverse)>;

    FilmBloomEmitterKernel(const void* command_queue, const Options& options,
                           const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                           const std::string& library_path = std::string());
    ~FilmBloomEmitterKernel() override;
    FilmBloomEmitterKernel(const FilmBloomEmitterKernel&) = delete;
    FilmBloomEmitterKernel& operator=(const FilmBloomEmitterKernel&) = delete;

    // From the source into the destination; throws without both.
    void process() override;

    const Options& get_options() const { return options_; }
    const std::shared_ptr<TextureHolder>& get_inverse_texture() const { return inverse_; }
    // Called after each pass (diagnostics and tests).
    void set_stage_observer(StageObserver observer) { observer_ = std::move(observer); }

private:
    void notify(Stage stage, const std::shared_ptr<TextureHolder>& light);

    Options options_;
    std::shared_ptr<TextureHolder> inverse_;
    std::shared_ptr<FilmBloomInverseMask> inverse_mask_;
    std::shared_ptr<Kernel> brightness_kernel_;
    std::shared_ptr<Kernel> inverse_blender_;
    StageObserver observer_;
};

} // namespace quenatix
