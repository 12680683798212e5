#pragma once
// Film grain and scan grain. Film grain softens the picture to the film's resolution, draws a grain
// texture at the size of an imaginary film canvas and lays it over the picture by tone, masked by
// the overscan mask; scan grain softens the same way and draws its grain at frame size in one pass.
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "overscan/overscan_mask.h"
#include "processor/kernels/state_kernel.h"
#include "state/state.h"

namespace quenatix {

// The grain record's `type`: which of the two kernels lays the grain.
enum GrainType : std::int32_t {
    grain_type_film = 0,
    grain_type_scan = 1,
};

// The grain record's `resolution_type`: how the picture is softened first (and the radius factor).
enum GrainResolution : std::int32_t {
    grain_resolution_optical = 0,  // optical-resolution blur
    grain_resolution_fast = 1,     // fast blur
};

namespace grain {

// (value - min) / (max - min) + min.
float range_normalized(const states::RangedValue& value);
float range_normalized(const states::RangedOption& value);
// 0.68 n + 0.12 n^2 + 0.2 of the normalised value.
float range_grain_curve(const states::RangedValue& value);

// The noise settings of the grain generator and of scan grain, in the generator's argument order.
struct NoiseSettings {
    std::uint32_t is_clustered = 1;
    float cluster_size = 0.0f;
    float scale = 1.0f;
    std::uint32_t colored = 1;
    float color = 0.5f;
    float rotation = 0.0f;
    bool eight_bit = false;
};
NoiseSettings noise_settings(const states::Grain& options);

// How much larger the film canvas is than a width x height frame; `viewport` (may be null) weighs
// the two axes by its extent.
float canvas_ratio(const states::CanvasSize& canvas, std::uint64_t width, std::uint64_t height,
                   const Viewport* viewport);
// The softening radius of film grain (0 and below: no softening) and of scan grain.
float film_softening_radius(const states::Grain& options, float ratio);
float scan_softening_radius(const states::Grain& options, float ratio);

// The grain texture's size for a frame: the frame times the ratio, within the device's largest image.
struct Extent {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};
Extent grain_texture_size(std::uint64_t width, std::uint64_t height, float ratio, Extent largest);
// Throws std::runtime_error naming the size when a grain texture of `desc` exceeds the device's largest
// allocation (`limit` bytes; 0: unknown, nothing checked).
void check_grain_texture(const TextureDesc& desc, std::uint64_t limit);

// Arguments 2 to 11 of "kernel_scan_grain" but the timer.
struct ScanArguments {
    float scale = 0.0f;
    float amount = 0.0f;
    float shadows = 0.0f;
    float midtones = 0.0f;
    float highlights = 0.0f;
    float cluster_size = 0.0f;
    std::uint32_t colored = 0;
    float color = 0.0f;
    float rotation = 0.0f;
};
ScanArguments scan_arguments(const states::Grain& options, const NoiseSettings& settings, std::uint64_t width,
                             std::uint64_t height);

// Arguments 3 to 7 of "kernel_film_grain_resampler".
struct OverlayArguments {
    float scale = 0.0f;
    float amount = 0.0f;
    float shadows = 0.0f;
    float midtones = 0.0f;
    float highlights = 0.0f;
};
OverlayArguments overlay_arguments(const states::Grain& options);

// The two random engines (one for the generator, one for scan grain) live for the whole process and
// are seeded from the system's random device. Render threads draw from them one at a time: each
// engine has a lock of its own.
enum class RandomEngine { film_grain, scan_grain };
// A new uniform number in [0, 1) from the engine: every binding draws one, so each frame's grain differs.
float next_timer(RandomEngine engine);
// Restarts both engines from `seed`, so that a test sees the same sequence every run.
void seed_random_engines(std::uint32_t seed);

} // namespace grain

class FilmGrainGenerator : public Kernel {
public:
    FilmGrainGenerator(const void* command_queue, const grain::NoiseSettings& settings,
                       const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                       bool wait_until_completed = false, const std::string& library_path = std::string());
    ~FilmGrainGenerator() override;

    // Binds the settings and a new timer.
    void setup(CommandEncoder& encoder) override;

    const grain::NoiseSettings& get_settings() const { return settings_; }

private:
    grain::NoiseSettings settings_;
};

namespace impl {
// Lays the grain texture over the picture already in the destination.
class FilmGrainKernelImpl : public StateKernel {
public:
    FilmGrainKernelImpl(const void* command_queue, const State& state, bool eight_bit,
                        const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                        const std::shared_ptr<TextureHolder>& grain, const std::shared_ptr<TextureHolder>& mask,
                        bool wait_until_completed = false, const std::string& library_path = std::string());
    ~FilmGrainKernelImpl() override;

    // Reads and writes the destination.
    void process() override;
    // Without a mask a 1 x 1 stand-in is bound, which the kernel ignores.
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<TextureHolder>& get_mask_texture() const { return mask_; }

private:
    std::shared_ptr<TextureHolder> grain_;
    std::shared_ptr<TextureHolder> mask_;
};
} // namespace impl

class FilmGrainKernel : public Kernel, public OverscanMask {
public:
    // The canvas size is taken from the state now and kept.
    FilmGrainKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~FilmGrainKernel() override;

    // Copies the state and refills the noise settings (not the canvas size).
    void update(const State& state);
    void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);

    // Softens, draws the grain texture and lays it over the destination. Nothing without textures.
    // Throws std::runtime_error naming the size when the device cannot hold the grain texture.
    void process() override;
    void setup(CommandEncoder& encoder) override;

    const State& get_options() const { return state_; }
    const states::CanvasSize& get_canvas_size() const { return canvas_; }
    const grain::NoiseSettings& get_settings() const { return settings_; }
    const std::shared_ptr<TextureHolder>& get_overscan_mask() const { return mask_; }
    // Diagnostics: the size of the last grain texture ({0, 0} before the first run).
    const grain::Extent& get_last_grain_size() const { return last_grain_size_; }

private:
    State state_;
    states::CanvasSize canvas_;
    grain::NoiseSettings settings_;
    std::shared_ptr<TextureHolder> mask_;
    grain::Extent last_grain_size_;
};

class ScanGrainKernel : public StateKernel {
public:
    ScanGrainKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                    const std::string& library_path = std::string());
    ~ScanGrainKernel() override;

    void update(const State& state);
    // Softens the source into the destination, then grains the destination in place.
    void process() override;
    void setup(CommandEncoder& encoder) override;

    const states::CanvasSize& get_canvas_size() const { return canvas_; }
    const grain::NoiseSettings& get_settings() const { return settings_; }

private:
    states::CanvasSize canvas_;
    grain::NoiseSettings settings_;
};

} // namespace quenatix
