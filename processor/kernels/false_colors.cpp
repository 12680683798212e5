/*
 * Draws the false-colour monitor in up to three passes on the destination. The base overlay lays
 * the gradient bar, the zone kernel recolours the destination in place from a palette of levels
 * zones, and the scale overlay lays the numbered scale on top. Both legend images come from shared
 * caches chosen by the destination's size class and are fetched again whenever the destination
 * changes. The palette values are read once per process and uploaded once per kernel.
 */
#include "processor/kernels/false_colors.h"

#include <atomic>

#include "gpu/base/log.h"
#include "gpu/kernel_arguments.h"
#include "processor/overlay/image_cache.h"
#include "state/global_settings.h"

namespace quenatix {

namespace {

OverlayKernel::Options legend_options() {
    OverlayKernel::Options o;
    o.opacity = 1.0f;
    const std::int32_t mode = false_color_mode();
    // The flip is read from the global false colour mode only when each overlay is built, so a
    // later change of mode does not reach existing kernels.
    o.is_h_flipped = mode == false_color_modes::flip_horizontal;
    o.is_v_flipped = mode == false_color_modes::flip_vertical;
    return o;
}

const std::vector<float>& palette_values() {
    // Built on the first call and shared by every kernel afterwards.
    static const std::vector<float> values = false_color_palette_values();
    return values;
}

constexpr int bicubic = 1;

// An overlay pass without its fitted image would run with unbound arguments: leave it out, once said.
bool legend_ready(const OverlayKernel& overlay, const char* which) {
    if (overlay.get_fitted_overlay()) return true;
    // One flag serves both images, so only the first missing image in the process is logged and
    // later misses pass silently.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        log_error(true, "False colours: the %s image is not available; the legend is left out", which);
    return false;
}

} // namespace

FalseColorsKernel::FalseColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : FalseColorsKernel(command_queue, Options{true}, source, destination, wait_until_completed, library_path) {}

FalseColorsKernel::FalseColorsKernel(const void* command_queue, const Options& options,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : OverlayKernel(command_queue, source, destination, nullptr, legend_options(), bicubic, wait_until_completed,
                    library_path),
      options_(options) {
    zone_kernel_ = std::make_shared<Kernel>(command_queue, "kernel_falseColor", destination, destination,
                                            wait_until_completed, library_path);
    scale_overlay_ = std::make_shared<OverlayKernel>(command_queue, destination, destination, nullptr,
                                                     legend_options(), bicubic, wait_until_completed, library_path);
    const std::vector<float>& values = palette_values();
    palette_ = MemoryHolder::Make(command_queue, values.data(), values.size() * sizeof(float), MemFlags::read_only);
    // The zone hook binds the palette buffer and the level count after the fixed arguments.
    zone_kernel_->encoder_hook = [this](CommandEncoder& encoder) {
        KernelArguments(encoder, first_setup_argument).add(palette_, static_cast<std::int32_t>(levels));
        return CommandEncoder::Size{0, 0, 0};
    };
    // Wires the inner kernels and fetches the legend images, which are loaded only here.
    if (destination) set_destination(destination);
}

FalseColorsKernel::~FalseColorsKernel() = default;

void FalseColorsKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    OverlayKernel::set_destination(destination);
    zone_kernel_->set_source(destination);
    zone_kernel_->set_destination(destination);
    scale_overlay_->set_source(destination);
    scale_overlay_->set_destination(destination);
    // A null destination leaves every pass without a target and fetches no images.
    if (!destination) return;
    const int size_class = overlay::image_size_index(destination);
    std::shared_ptr<TextureHolder> gradient, scale;
    overlay::gradient_images().get(gradient, get_command_queue(), size_class);
    overlay::scale_images().get(scale, get_command_queue(), size_class);
    // Set again only when the cache returns a different texture.
    if (gradient != get_overlay()) set_overlay(gradient);
    if (scale != scale_overlay_->get_overlay()) scale_overlay_->set_overlay(scale);
}

void FalseColorsKernel::process() {
    if (!get_destination()) return;
    const bool legend = options_.scale_enabled;
    bool bar_drawn = false;
    if (legend && legend_ready(*this, "gradient")) {
        OverlayKernel::process();
        bar_drawn = true;
    }
    // The zones of what the destination holds now; without the bar pass the frame is still in the source.
    zone_kernel_->set_source(bar_drawn || !get_source() ? get_destination() : get_source());
    zone_kernel_->process();
    // The scale is drawn after the zones, so the zone pass does not recolour it.
    if (legend && legend_ready(*scale_overlay_, "scale")) scale_overlay_->process();
}

} // namespace quenatix
