/*
 * Adds a film halation glow to a frame. The free functions in `halation` derive the numbers: work
 * size, radius scale, blur radii, dilation, scattering amplitude and log curves.
 * HalationKernel::process sizes the work textures, resamples the source into `resampled`, and may
 * smooth it. It then builds a widened, blurred highlight mask from the source and blurs a contrast
 * copy twice with growing radii. It re-smooths `resampled` over the source, and the layer pass
 * reads the full-size source and writes the destination. The work textures and `layer_resampled_`
 * live only for one process() call, and the encoder hooks read `options_` when each pass is
 * encoded.
 */
#include "processor/kernels/halation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gpu/kernel_arguments.h"
#include "gpu/morphology.h"
#include "gpu/unary_kernel.h"
#include "gpu/work_texture_pool.h"

namespace quenatix {

namespace {
// Compares width and height only; the pixel format is not checked. process() uses it to decide
// whether the work textures are smaller than the frame.
bool same_size(const TextureHolder& a, const TextureHolder& b) {
    return a.get_width() == b.get_width() && a.get_height() == b.get_height();
}

// Passed as the mode argument of every BlendKernel made here.
constexpr int kNormalBlending = 0;  // BlendKernel's Normal mode
// Texels per work item of the layer pass when the work textures are smaller than the frame.
constexpr std::uint64_t layer_run_length = 8;
} // namespace

namespace halation {

namespace {
float mapped(const states::RangedOption& option) { return states::map_ranged_value(option); }

// Rejects NaN, both infinities, zero and negatives, so any degenerate ratio falls back to a
// default.
bool usable(float value) { return std::isfinite(value) && value > 0.0f; }
} // namespace

// The ratio is basic_size over the frame height, e.g. 1000 / 3000 ≈ 0.333 for a 3000-line frame;
// the clamping and truncation are left to scaled_work_size.
WorkSize work_size(std::uint64_t width, std::uint64_t height, float basic_size) {
    return scaled_work_size(width, height, basic_size / static_cast<float>(height));
}

// Without a viewport, f is work height over basic_size, e.g. 500 / 1000 = 0.5. With one, k cancels
// in the formula, so g = work_height / (e * basic_size): 500 / (0.5 * 1000) = 1. If k is 0 or
// infinite, g turns NaN and is dropped.
float radius_scale(float work_height, float basic_size, const Viewport* viewport) {
    float f = work_height / basic_size;
    if (viewport) {
        const Viewport::Pair& extent = viewport->extent;
        const Viewport::Pair& size = viewport->size;
        const Viewport::Pair& frame = viewport->second_size;
        // A portrait frame (taller than wide) measures along x; a landscape or square one measures
        // along y.
        const bool along_x = frame.y > frame.x;
        const float k = along_x ? size.x / frame.x : size.y / frame.y;
        const float e = along_x ? extent.x : extent.y;
        const float g = ((work_height / (e * k)) / basic_size) * k;
        // A record with an empty extent or size would give infinite radii; it is taken as none.
        if (usable(g)) f = g;
    }
    // A basic size of 0 (or below) has no sensible scale: the radii stay as set.
    return usable(f) ? f : 1.0f;
}

// Worked: L = 10, S = 3, f = 1, G = 0, hue 0.5 gives red 10 * 2 = 20 and green 10. The global term
// G * 0.7734 is not scaled by f.
Radius blur_radius(const states::Halation& options, float work_height, const Viewport* viewport) {
    const float L = mapped(options.local_diffusion);
    const float S = mapped(options.smoothness);
    const float G = mapped(options.global_diffusion);
    const float u = mapped(options.hue);
    const float f = radius_scale(work_height, options.basic_size, viewport);
    Radius radius;
    radius.red = L * (1.0f + S / 3.0f) * f + G * 0.7734f;
    radius.green = radius.red * u;
    return radius;
}

// Power 1 doubles both radii; power 0 leaves them as the first.
Radius second_blur_radius(const Radius& first, float power) {
    return Radius{first.red * (power + 1.0f), first.green * (power + 1.0f)};
}

// high 1 gives 4, high 0.5 gives floor(1.5) + 4 = 5, high 0 gives 7; a high above 1 shrinks it,
// e.g. 1.5 gives -2 + 4 = 2.
int dilation_size(float high) { return static_cast<int>(std::floor((1.0f - high) * 3.0f)) + 4; }

// At a mapped power equal to target_min the amplitude is 1; it falls as the power rises above it,
// e.g. 0.5 at one unit above.
float scattering_amp(const states::Halation& options) {
    return 1.0f / (mapped(options.power) - options.power.target_min + 1.0f);
}

// Scattering 0 gives 1.87 / 1.2 ≈ 1.558; scattering 1.8 gives 0.87 / 1.2 = 0.725.
float layer_exponent(float scattering) { return (1.87f - scattering / 1.8f) / 1.2f; }

namespace {
// Forward log-linear curve with an offset of 1 on each colour channel. The flags {1, 1, 0, 0}
// select red and green, and it applies on both input and output.
ChannelsInput::Options log_transform(float red_slope, float green_slope, float blue_slope) {
    ChannelsInput::Options options;
    options.type = QNTX_log_linear;
    options.slope = math::float4{red_slope, green_slope, blue_slope, 0.0f};
    options.offset = math::float4{1.0f, 1.0f, 1.0f, 0.0f};
    options.transform = {1, 1, 0, 0};
    options.direction = QNTX_Forward;
    options.input_transform = true;
    options.output_transform = true;
    return options;
}
} // namespace

// Power 1 gives red and green slopes 12.7 and 8.7; the blue slope stays 4 whatever the power.
ChannelsInput::Options first_transform(float power) {
    return log_transform(6.35f * (power + 1.0f), 4.35f * (power + 1.0f), 4.0f);
}

// Fixed slopes: unlike the first curve, the second does not follow the power.
ChannelsInput::Options second_transform() { return log_transform(3.35f, 2.35f, 1.0f); }

} // namespace halation

// Work textures are null here and the inner kernels get them later through process_textures; the
// resample base gets a null destination until prepare_textures re-points it.
HalationKernel::HalationKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : ResampleKernel(command_queue, source, nullptr, QNTX_Bilinear, wait_until_completed, library_path),
      OverscanMask(),
      StateOptions(state),
      destination_(destination) {
    // The layer pass runs source to destination_; the textures given here are replaced in
    // process().
    layer_kernel_ = std::make_shared<Kernel>(command_queue, "kernel_halation_layer", resampled_, halation_,
                                             wait_until_completed, library_path);
    mask_kernel_ = std::make_shared<Kernel>(command_queue, "kernel_halation_mask", resampled_, resampled_,
                                            wait_until_completed, library_path);
    contrast_kernel_ = std::make_shared<Kernel>(command_queue, "kernel_halation_contrast", resampled_, resampled_,
                                                wait_until_completed, library_path);
    // Kernels made inside another kernel take the library's defaults, not this kernel's.
    blend_kernel_ = std::make_shared<BlendKernel>(command_queue, resampled_, resampled_, halation_, nullptr, 0.0f,
                                                  kNormalBlending, QNTX_Bicubic, false, std::string());

    // Aims the base class destination at `resampled` (still null), so ResampleKernel::process
    // writes there; set_destination below leaves it alone.
    Kernel::set_destination(resampled_);

    // The hooks read the options when the pass runs, so set_options between runs takes effect.
    auto bind_levels = [this](CommandEncoder& encoder) {
        // Binds exposure low and high as the first setup arguments, shared by the mask and
        // contrast passes.
        const states::Halation& o = options_.halation_options;
        KernelArguments(encoder, first_setup_argument)
            .add(states::map_ranged_value(o.exposure.low), states::map_ranged_value(o.exposure.high));
    };
    // Dispatches one work item per texel of the pass's own destination.
    mask_kernel_->encoder_hook = [this, bind_levels](CommandEncoder& encoder) {
        bind_levels(encoder);
        return texture_size(mask_kernel_->get_destination());
    };
    contrast_kernel_->encoder_hook = [this, bind_levels](CommandEncoder& encoder) {
        bind_levels(encoder);
        return texture_size(contrast_kernel_->get_destination());
    };
    // Layer binding lives in bind_layer, which needs `layer_resampled_` set by process().
    layer_kernel_->encoder_hook = [this](CommandEncoder& encoder) { return bind_layer(encoder); };
}

HalationKernel::~HalationKernel() = default;

// The arguments must keep the order the layer kernel expects. When the work textures are narrower
// than the output, each item covers 8 texels of a row: a 4000-wide output gives (4000 + 7) / 8 =
// 500 items, and 4001 gives 501.
CommandEncoder::Size HalationKernel::bind_layer(CommandEncoder& encoder) {
    const states::Halation& o = options_.halation_options;
    const float p = states::map_ranged_value(o.power);
    KernelArguments(encoder, first_setup_argument)
        .add(layer_resampled_, halation_, halation_mask_, o.mask_view.mode, states::map_ranged_value(o.opacity),
             states::map_ranged_value(o.exposure.threshold), states::map_ranged_value(o.exposure.low),
             states::map_ranged_value(o.exposure.high), states::map_ranged_value(o.global_diffusion),
             halation::scattering_amp(o), states::map_ranged_value(o.blue_compensation), p, overscan_mask_);
    // One work item per run of texels of a row where the work textures are enlarged.
    CommandEncoder::Size extent = texture_size(layer_kernel_->get_destination());
    if (resampled_ && resampled_->get_width() < extent.width)
        extent.width = (extent.width + layer_run_length - 1) / layer_run_length;
    return extent;
}

// Returns the final output, not the base class destination, which stays `resampled`.
const std::shared_ptr<TextureHolder>& HalationKernel::get_destination() const { return destination_; }

void HalationKernel::set_source(const std::shared_ptr<TextureHolder>& source) { Kernel::set_source(source); }

// Stores only the final output; the base destination must remain `resampled` for the resample
// pass.
void HalationKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    destination_ = destination;
}

void HalationKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

const std::shared_ptr<TextureHolder>& HalationKernel::get_overscan_mask() const { return overscan_mask_; }

void HalationKernel::set_stage_observer(StageObserver observer) { observer_ = std::move(observer); }

// The size comes from halation::work_size through work_description, and the format is forced to
// rgba16float for all three work textures.
TextureDesc HalationKernel::get_work_size() const {
    const float basic_size = options_.halation_options.basic_size;
    TextureDesc desc = work_description(get_source(), [basic_size](std::uint64_t width, std::uint64_t height) {
        return halation::work_size(width, height, basic_size);
    });
    desc.pixel_format = TextureDesc::rgba16float;
    return desc;
}

// Without `resampled`, basic_size stands in for the height, so the scale is 1 when there is no
// viewport.
halation::Radius HalationKernel::get_blur_radius() const {
    const states::Halation& o = options_.halation_options;
    const float height = resampled_ ? static_cast<float>(resampled_->get_height()) : o.basic_size;
    return halation::blur_radius(o, height, get_viewport().get());
}

// Keeps any work texture whose width and height already match and takes the rest from the pool;
// the pixel format is not compared. Re-aiming the base destination afterwards is needed because
// the texture may be new.
void HalationKernel::prepare_textures() {
    if (get_source()) {
        const TextureDesc desc = get_work_size();
        for (std::shared_ptr<TextureHolder>* texture : {&halation_, &resampled_, &halation_mask_}) {
            if (*texture && (*texture)->get_width() == desc.width && (*texture)->get_height() == desc.height)
                continue;
            *texture = take_work_texture(get_command_queue(), desc);
        }
    } else {
        release_textures();
    }
    Kernel::set_destination(resampled_);
}

void HalationKernel::release_textures() {
    resampled_.reset();
    halation_mask_.reset();
    halation_.reset();
}

// Does nothing without an observer. At re_smoothed it hands over the texture the layer pass will
// read, which may be the source itself.
void HalationKernel::notify(Stage stage) {
    if (!observer_) return;
    // From the re-smoothing on, `resampled` is what the layer pass reads as such.
    const bool layer_input = stage == Stage::re_smoothed && layer_resampled_;
    observer_(stage, WorkTextures{layer_input ? layer_resampled_ : resampled_, halation_mask_, halation_});
}

void HalationKernel::process() {
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();
    const states::Halation& o = options_.halation_options;
    // Held as a shared_ptr so the source outlives every pass, even if it is replaced meanwhile.
    const std::shared_ptr<TextureHolder> source = get_source();

    // Must come first: the resample pass needs `resampled` as its destination.
    prepare_textures();
    // Without a source this throws: there is nothing to size the passes by.
    ResampleKernel::process();
    notify(Stage::resampled);

    // At smoothness 0 the blends lay their eroded copies at opacity 0, which leaves the colours of
    // `resampled` as they are (alpha, which the layer pass never reads, would be clamped): the
    // erosions and the first blend are skipped.
    const float smoothness = states::map_ranged_value(o.smoothness);
    const bool smoothing = smoothness != 0.0f;
    if (smoothing) {
        // `halation` serves as scratch here; the contrast pass overwrites it later.
        ErodeKernel(queue, resampled_, halation_, 1, 1, wait, library).process();
        notify(Stage::eroded);

        // In place: every work item reads only its own texel of `resampled`.
        blend_kernel_->set_opacity(smoothness);
        blend_kernel_->set_overlay(halation_);
        blend_kernel_->process_textures(resampled_, resampled_);
        notify(Stage::smoothed);
    }

    // The mask is computed from the full-size source into the reduced mask texture.
    mask_kernel_->process_textures(source, halation_mask_);
    notify(Stage::mask);

    // Dilated in place with a half width from exposure high, e.g. 4 texels at high 1.
    const int dilation = halation::dilation_size(states::map_ranged_value(o.exposure.high));
    DilateKernel(queue, halation_mask_, halation_mask_, dilation, 1, wait, library).process();
    notify(Stage::widened);

    // Read after prepare_textures, so the radii follow the real work height.
    const halation::Radius radius = get_blur_radius();
    const float power = states::map_ranged_value(o.power);

    // The blur starts with an inactive curve; first_transform replaces it before any pass runs.
    // One blur object serves all three blurs.
    ChannelsInput::Options inactive;
    inactive.direction = QNTX_None;
    GaussianBlur blur(queue, resampled_, halation_, {o.local_diffusion.value, 0.0f, 0.0f, 0.0f}, inactive,
                      QNTX_ADDRESS_CLAMP, 1e-8f, wait, library);
    blur.set_channels_options(halation::first_transform(power));
    blur.set_radius({radius.red, radius.green, 0.0f, 0.0f});

    // The mask gets the same first curve and radii as the glow.
    blur.process_textures(halation_mask_, halation_mask_);
    notify(Stage::mask_blurred);

    // Writes the contrast copy into `halation`, replacing the eroded scratch.
    contrast_kernel_->process_textures(resampled_, halation_);
    notify(Stage::contrast);

    blur.process_textures(halation_, halation_);
    notify(Stage::blurred);

    // The second blur uses radii widened by (power + 1) and the fixed second curve.
    const halation::Radius second = halation::second_blur_radius(radius, power);
    blur.set_channels_options(halation::second_transform());
    blur.set_radius({second.red, second.green, 0.0f, 0.0f});
    blur.process_textures(halation_, halation_);
    notify(Stage::second_blur);

    // Set before the branch so the else case can replace it with the source.
    layer_resampled_ = resampled_;
    if (smoothing) {
        ErodeKernel(queue, resampled_, resampled_, 1, 1, wait, library).process();
        notify(Stage::re_eroded);
    }
    // A reduced `resampled` cannot be swapped for the source, so the blend runs even at opacity 0.
    // It then lays the source into the work size.
    if (smoothing || !same_size(*source, *resampled_)) {
        blend_kernel_->set_opacity(smoothness);
        blend_kernel_->set_overlay(resampled_);
        blend_kernel_->process_textures(source, resampled_);
    } else {
        // The blend at opacity 0 would copy the source texel by texel: the layer pass reads the
        // source itself.
        layer_resampled_ = source;
    }
    notify(Stage::re_smoothed);

    // Runs just before the layer pass, which binds `overscan_mask_` as its last argument.
    make_overscan_stand_in(overscan_mask_, queue, *source);
    layer_kernel_->process_textures(source, destination_);

    // Drops the extra reference so neither the source nor the work texture is held past this call.
    layer_resampled_.reset();
    release_textures();
}

} // namespace quenatix
