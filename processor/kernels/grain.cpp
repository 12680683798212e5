/*
 * Softens the picture and lays film grain or scan grain over it, turning grain options into kernel
 * arguments. Film grain softens or copies the source into the destination, then sizes a grain
 * texture by the canvas ratio. The generator fills that texture using a fresh timer, and the
 * resampler overlays it onto the destination, reading the destination as its input. Scan grain
 * softens the same way, then runs its own kernel on the destination. Two process-wide random
 * engines, each behind its own mutex, supply the timers, and run_on_destination swaps a kernel's
 * source for its destination for one launch.
 */
#include "processor/kernels/grain.h"

#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>
#include <stdexcept>

#include "gpu/fast_blur.h"
#include "gpu/kernel_arguments.h"
#include "gpu/unary_kernel.h"

namespace quenatix {

namespace grain {

float range_normalized(const states::RangedValue& r) { return (r.value - r.min) / (r.max - r.min) + r.min; }
float range_normalized(const states::RangedOption& r) { return (r.value - r.min) / (r.max - r.min) + r.min; }

// Maps a normalised 0 to 0.2 and 1 to 0.68 + 0.12 + 0.2 = 1.0.
float range_grain_curve(const states::RangedValue& r) {
    const float n = range_normalized(r);
    return 0.68f * n + 0.12f * n * n + 0.2f;
}

NoiseSettings noise_settings(const states::Grain& o) {
    NoiseSettings s;
    s.is_clustered = 1;
    s.cluster_size = o.cluster_size;
    // Scale is clamped to 0.5..1.4 for the generator only; the other helpers read o.scale
    // unclamped.
    s.scale = std::clamp(o.scale.value, 0.5f, 1.4f);
    s.colored = 1;
    // Without colour grain the colour argument is fixed at 1.
    s.color = o.is_colored ? range_normalized(o.color) : 1.0f;
    s.rotation = o.rotation;
    s.eight_bit = false;
    return s;
}

float canvas_ratio(const states::CanvasSize& canvas, std::uint64_t width, std::uint64_t height,
                   const Viewport* viewport) {
    // The viewport's extent weighs the axes; an empty or broken extent weighs like the whole picture
    // (a zero ratio would give an endless softening radius).
    const auto weight = [](float v) { return std::isfinite(v) && v > 0.0f ? v : 1.0f; };
    const float a = viewport ? weight(viewport->extent.x) : 1.0f;
    const float b = viewport ? weight(viewport->extent.y) : 1.0f;
    // Example without a viewport: canvas 4000x3000 over a 2000x1000 frame gives max(2, 3) = 3.
    return std::max(a * canvas.width / static_cast<float>(width), b * canvas.height / static_cast<float>(height));
}

namespace {
float resolution(const states::Grain& o, float ratio) {
    // Dividing by the canvas ratio makes a larger canvas give a smaller softening radius; a
    // negative product is clamped to 0.
    return std::max(0.0f, range_normalized(o.scale) * states::map_ranged_value(o.resolution_factor) / ratio);
}
} // namespace

float film_softening_radius(const states::Grain& o, float ratio) {
    const float f = range_normalized(o.amount);
    const float k = o.resolution_type == grain_resolution_fast ? 1.2f : 1.6f;
    // With normalised amount 1 the polynomial is 0.3 + 0.7 + 0.05 = 1.05; the fast type multiplies
    // by 1.2, the optical type by 1.6.
    return resolution(o, ratio) * k * (0.3f * f * f + 0.7f * f + 0.05f);
}

float scan_softening_radius(const states::Grain& o, float ratio) {
    return resolution(o, ratio) * 1.87f * range_grain_curve(o.amount);
}

Extent grain_texture_size(std::uint64_t width, std::uint64_t height, float ratio, Extent largest) {
    const auto scaled = [ratio](std::uint64_t n, std::uint64_t limit) {
        // Example: width 2000 at ratio 0.0001 floors to 0 and is raised to 1. A NaN product also
        // fails v > 0 and becomes 1.
        const double v = std::floor(static_cast<double>(n) * static_cast<double>(ratio));
        // At least one texel; never more than the device holds.
        return std::clamp<std::uint64_t>(v > 0 ? static_cast<std::uint64_t>(std::min(v, 1e18)) : 0, 1, limit);
    };
    return Extent{scaled(width, largest.width), scaled(height, largest.height)};
}

ScanArguments scan_arguments(const states::Grain& o, const NoiseSettings& s, std::uint64_t width,
                             std::uint64_t height) {
    ScanArguments a;
    // Scale follows the frame relative to 1920x1080, e.g. 3840x2160 gives max(2, 2) = 2 before the
    // normalised scale and the 2.4 factor.
    a.scale = std::max(static_cast<float>(width) / 1920.0f, static_cast<float>(height) / 1080.0f) *
              range_normalized(o.scale) * 2.4f;
    // Scan grain uses half the tone curve for amount, while the film overlay uses the full curve.
    a.amount = range_grain_curve(o.amount) * 0.5f;
    a.shadows = range_grain_curve(o.shadows);
    a.midtones = range_grain_curve(o.midtones);
    a.highlights = range_grain_curve(o.highlights);
    a.cluster_size = s.cluster_size;
    a.colored = s.colored;
    a.color = s.color;
    a.rotation = s.rotation;
    return a;
}

OverlayArguments overlay_arguments(const states::Grain& o) {
    OverlayArguments a;
    a.scale = states::map_ranged_value(o.scale);
    a.amount = range_grain_curve(o.amount);
    a.shadows = range_grain_curve(o.shadows);
    a.midtones = range_grain_curve(o.midtones);
    a.highlights = range_grain_curve(o.highlights);
    return a;
}

namespace {

struct Engine {
    std::mutex lock;
    std::mt19937 random{std::random_device{}()};
};

Engine& engine(RandomEngine which) {
    // Function-local statics are built on first use in a thread-safe way, and each engine is
    // seeded once from std::random_device.
    static Engine film, scan;
    return which == RandomEngine::film_grain ? film : scan;
}

} // namespace

float next_timer(RandomEngine which) {
    Engine& e = engine(which);
    // The lock serialises draws so concurrent bindings never share engine state mid-draw.
    const std::lock_guard<std::mutex> hold(e.lock);
    // 53 random bits from two 32-bit draws.
    const double value = std::generate_canonical<double, 53>(e.random);
    // Rounding to float could reach 1.
    return std::min(static_cast<float>(value), std::nextafter(1.0f, 0.0f));
}

void seed_random_engines(std::uint32_t seed) {
    // Each engine is locked separately, so a draw on another thread between the two reseeds can
    // still see the old sequence on one of them.
    for (RandomEngine which : {RandomEngine::film_grain, RandomEngine::scan_grain}) {
        Engine& e = engine(which);
        const std::lock_guard<std::mutex> hold(e.lock);
        e.random.seed(seed);
    }
}

namespace {
std::string describe(const TextureDesc& desc) {
    return std::to_string(desc.width) + "x" + std::to_string(desc.height) + " (" +
           std::to_string(desc.width * desc.height * desc.channels * bytes_per_channel(desc.pixel_format)) +
           " bytes)";
}
} // namespace

void check_grain_texture(const TextureDesc& desc, std::uint64_t limit) {
    // Example: 4000x3000 with 4 channels at 2 bytes each is 96,000,000 bytes, compared against the
    // device limit.
    const std::uint64_t bytes = desc.width * desc.height * desc.channels * bytes_per_channel(desc.pixel_format);
    if (limit && bytes > limit)
        throw std::runtime_error("Film grain: the device cannot hold a grain texture of " + describe(desc) +
                                 "; its largest allocation is " + std::to_string(limit) + " bytes");
}

} // namespace grain

namespace {

// Runs a kernel that reads the picture its destination holds; its source is put back afterwards.
void run_on_destination(Kernel& kernel) {
    // The destructor restores the source even if the launch throws, so the kernel never keeps
    // pointing at its destination.
    struct Restore {
        Kernel& kernel;
        std::shared_ptr<TextureHolder> source;
        ~Restore() { kernel.Kernel::set_source(source); }
    } restore{kernel, kernel.get_source()};
    kernel.Kernel::set_source(kernel.get_destination());
    // The qualified Kernel::process call bypasses the override, so a kernel whose own process
    // calls this helper does not recurse.
    kernel.Kernel::process();
}

// Optical-resolution blur (resolution type 0) or fast blur, source into destination.
void soften(const void* queue, const std::shared_ptr<TextureHolder>& source,
            const std::shared_ptr<TextureHolder>& destination, float radius, std::int32_t resolution_type, bool wait,
            const std::string& library) {
    // Any resolution type other than optical, not only the fast one, goes through FastBlur.
    if (resolution_type != grain_resolution_optical) {
        FastBlur(queue, source, destination, radius, wait, library).process();
        return;
    }
    // Every channel untransformed.
    const ChannelsInput::Options untransformed;
    OpticalResolution(queue, source, destination, {radius, radius, radius, radius}, untransformed,
                      QNTX_ADDRESS_CLAMP, wait, library)
        .process();
}

// Returns 0 when either OpenCL query fails, and check_grain_texture treats 0 as no limit.
std::uint64_t max_allocation(const void* queue) {
    cl_device_id device = nullptr;
    cl_ulong bytes = 0;
    auto q = static_cast<cl_command_queue>(const_cast<void*>(queue));
    if (clGetCommandQueueInfo(q, CL_QUEUE_DEVICE, sizeof device, &device, nullptr) != CL_SUCCESS ||
        clGetDeviceInfo(device, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof bytes, &bytes, nullptr) != CL_SUCCESS)
        return 0;
    return bytes;
}

} // namespace

// --- FilmGrainGenerator -----------------------------------------------------------------------------

FilmGrainGenerator::FilmGrainGenerator(const void* command_queue, const grain::NoiseSettings& settings,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                       const std::string& library_path)
    : Kernel(command_queue, settings.eight_bit ? "kernel_film_grain_generator_8bit" : "kernel_film_grain_generator",
             source, destination, wait_until_completed, library_path),
      settings_(settings) {}

FilmGrainGenerator::~FilmGrainGenerator() = default;

// A new timer is drawn on every setup, so each binding seeds the grain differently.
void FilmGrainGenerator::setup(CommandEncoder& encoder) {
    const grain::NoiseSettings& s = settings_;
    KernelArguments(encoder, first_setup_argument)
        .add(s.is_clustered, s.cluster_size, s.scale, s.colored, s.color, s.rotation,
             grain::next_timer(grain::RandomEngine::film_grain));
}

// --- impl::FilmGrainKernelImpl ----------------------------------------------------------------------

namespace impl {

// The eight_bit flag picks the 8-bit resampler variant to match the generator that filled the
// grain texture.
FilmGrainKernelImpl::FilmGrainKernelImpl(const void* command_queue, const State& state, bool eight_bit,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         const std::shared_ptr<TextureHolder>& grain,
                                         const std::shared_ptr<TextureHolder>& mask, bool wait_until_completed,
                                         const std::string& library_path)
    : StateKernel(command_queue, eight_bit ? "kernel_film_grain_resampler_8bit" : "kernel_film_grain_resampler",
                  state, source, destination, wait_until_completed, library_path),
      grain_(grain),
      mask_(mask) {}

FilmGrainKernelImpl::~FilmGrainKernelImpl() = default;

// Without a destination nothing runs; the overlay reads the picture from the destination, not the
// source.
void FilmGrainKernelImpl::process() {
    if (get_destination()) run_on_destination(*this);
}

// The 1x1 mask is made once from the source's description, or the destination's when there is no
// source, and is kept for later setups.
void FilmGrainKernelImpl::setup(CommandEncoder& encoder) {
    if (!mask_) {
        TextureDesc desc = (get_source() ? get_source() : get_destination())->get_desc();
        desc.width = desc.height = 1;
        mask_ = TextureHolder::Make(get_command_queue(), desc);
    }
    const grain::OverlayArguments a = grain::overlay_arguments(options_.grain_options);
    KernelArguments(encoder, first_setup_argument)
        .add(grain_, a.scale, a.amount, a.shadows, a.midtones, a.highlights, mask_);
}

} // namespace impl

// --- FilmGrainKernel --------------------------------------------------------------------------------

FilmGrainKernel::FilmGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, "kernel_quenatix_pass", source, destination, wait_until_completed, library_path),
      OverscanMask(),
      state_(state),
      canvas_(state.grain_options.canvas_size) {
    // Fills settings_ from the grain options; canvas_ stays as set in the initialiser list because
    // update never touches it.
    update(state);
}

FilmGrainKernel::~FilmGrainKernel() = default;

void FilmGrainKernel::update(const State& state) {
    state_ = state;
    settings_ = grain::noise_settings(state.grain_options);
}

void FilmGrainKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { mask_ = mask; }

// Binds nothing, because process is overridden and never launches this object's own pass kernel.
void FilmGrainKernel::setup(CommandEncoder&) {}

// The order matters: the destination must hold the softened or copied frame before the resampler
// reads it in place.
void FilmGrainKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source();
    const std::shared_ptr<TextureHolder> destination = get_destination();
    if (!source || !destination) return;
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string library = get_library_path();
    const std::uint64_t width = destination->get_width(), height = destination->get_height();

    const float ratio = grain::canvas_ratio(canvas_, width, height, get_viewport().get());
    const float radius = grain::film_softening_radius(state_.grain_options, ratio);
    // With no positive radius and source equal to destination the frame is already in place, so
    // nothing runs.
    if (radius > 0.0f)
        soften(queue, source, destination, radius, state_.grain_options.resolution_type, wait, library);
    else if (source != destination)
        // The overlay reads the picture from the destination: it must hold the frame.
        PassKernel(queue, source, destination, wait, library).process();

    const CommandEncoder::Size largest = get_max_texture_size(TextureDesc::i2d);
    // The grain texture is sized from the destination, not the source, and is capped by the
    // largest 2D image the device accepts.
    const grain::Extent size =
        grain::grain_texture_size(width, height, ratio, grain::Extent{largest.width, largest.height});
    TextureDesc desc = destination->get_desc();
    desc.width = size.width;
    desc.height = size.height;
    desc.pixel_format = TextureDesc::rgba16float;
    desc.mem_flags = MemFlags::host_no_access;
    desc.label = "film grain texture";
    // Checked before allocating, so an oversized request fails with a message that names the size.
    grain::check_grain_texture(desc, max_allocation(queue));
    std::shared_ptr<TextureHolder> grain_texture;
    // An allocation failure is rethrown as std::runtime_error carrying the size and the original
    // message.
    try {
        grain_texture = TextureHolder::Make(queue, desc);
    } catch (const texture::memory_exception& e) {
        throw std::runtime_error("Film grain: no memory for a grain texture of " + grain::describe(desc) + ": " +
                                 e.what());
    }
    // Recorded only after the allocation succeeds, so a failed run leaves the previous size.
    last_grain_size_ = size;

    grain::NoiseSettings settings = settings_;
    // Follows the format the texture actually has, so the generator and the resampler pick
    // matching variants.
    settings.eight_bit = grain_texture->get_pixel_format() == TextureDesc::rgba8uint;
    FilmGrainGenerator(queue, settings, source, grain_texture, wait, library).process();
    impl::FilmGrainKernelImpl(queue, state_, settings.eight_bit, source, destination, grain_texture, mask_, wait,
                              library)
        .process();
}

// --- ScanGrainKernel --------------------------------------------------------------------------------

ScanGrainKernel::ScanGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : StateKernel(command_queue, "kernel_scan_grain", state, source, destination, wait_until_completed,
                  library_path),
      canvas_(state.grain_options.canvas_size) {
    // Passes the state to set_options and refills settings_; canvas_ stays as constructed.
    update(state);
}

ScanGrainKernel::~ScanGrainKernel() = default;

void ScanGrainKernel::update(const State& state) {
    set_options(state);
    settings_ = grain::noise_settings(state.grain_options);
}

void ScanGrainKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source();
    const std::shared_ptr<TextureHolder> destination = get_destination();
    if (!source || !destination) return;
    const std::uint64_t width = destination->get_width(), height = destination->get_height();
    // Unlike film grain, no viewport weighs the axes, e.g. canvas 3840x2160 over 1920x1080 gives
    // 2.
    const float ratio = std::max(canvas_.width / static_cast<float>(width), canvas_.height / static_cast<float>(height));
    soften(get_command_queue(), source, destination, grain::scan_softening_radius(options_.grain_options, ratio),
           options_.grain_options.resolution_type, get_wait_completed(), get_library_path());
    // The scan kernel then reads the softened destination and writes it in place; its source is
    // restored afterwards.
    run_on_destination(*this);
}

void ScanGrainKernel::setup(CommandEncoder& encoder) {
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    const grain::ScanArguments a =
        grain::scan_arguments(options_.grain_options, settings_, destination->get_width(), destination->get_height());
    // The timer comes from the scan engine, independent of the film grain generator's sequence.
    KernelArguments(encoder, first_setup_argument)
        .add(a.scale, a.amount, a.shadows, a.midtones, a.highlights, a.cluster_size, a.colored, a.color, a.rotation,
             grain::next_timer(grain::RandomEngine::scan_grain));
}

} // namespace quenatix
