/*
 * Turns the vignette record into the thirteen arguments of kernel_vignette and binds them.
 * arguments derives the falloff band, centre, region of interest and strength. bind converts the
 * gate fields to 32-bit integers and packs the pairs. VignetteKernel::setup runs the held state
 * copy, the viewport record and the source width through both.
 */
#include "processor/kernels/vignette.h"

#include <cmath>

#include "gpu/kernel_arguments.h"

namespace quenatix {

namespace vignette {

Arguments arguments(const states::Vignette& o, const Viewport* viewport, int source_width) {
    // While the mask view is shown or the centre is being moved, the softness drops to its minimum
    // so the edge is hard.
    const bool hard = o.mask_view.mode || o.position.in_progress;
    states::RangedOption softness = o.gradient.half_width;
    if (hard) softness.value = softness.min;

    // This is the single-precision machine epsilon. A mapped softness at or below it counts as
    // zero.
    const float epsilon = 1.1920929e-7f;
    const float r = states::map_ranged_value(o.gradient.middle);
    const float s = states::map_ranged_value(softness);
    const bool no_softness = std::fabs(s) <= epsilon;

    Arguments a;
    // With no softness, the band still gets a small nonzero width, 0.0001 inward and 0.001
    // outward. Otherwise it spans middle minus to middle plus softness; for example, middle 0.6
    // with softness 0.2 gives 0.4 to 0.8.
    a.start = r - (no_softness ? 0.0001f : s);
    a.end = r + (no_softness ? 0.001f : s);
    // Maps a coordinate in -1 .. 1 onto 0 .. 1; for example, x = -0.5 gives 0.25.
    a.center[0] = (o.position.coord.x + 1.0f) * 0.5f;
    a.center[1] = (o.position.coord.y + 1.0f) * 0.5f;
    // Without a viewport, the region keeps its defaults of 0 .. 1 on both axes.
    if (viewport) {
        a.roi_min[0] = viewport->origin.x;
        a.roi_min[1] = viewport->origin.y;
        a.roi_max[0] = viewport->origin.x + viewport->extent.x;
        a.roi_max[1] = viewport->origin.y + viewport->extent.y;
    }
    a.exposure = hard ? -3.0f : o.exposure.value;
    a.opacity = hard ? 1.0f : states::map_ranged_value(o.opacity);
    // Recentres the mapped ratio around zero and doubles it: 0.5 gives 0, and 0.75 gives 0.5.
    a.ratio = (states::map_ranged_value(o.ratio) - 0.5f) * 2.0f;
    // Only the gate's right edge is set, to the source width; the other gate fields stay 0.
    a.gate_right = source_width;
    return a;
}

void bind(CommandEncoder& encoder, const Arguments& a) {
    using Pair = CommandEncoder::float_vector<2>;
    KernelArguments(encoder, Kernel::first_setup_argument)
        .add(Pair{a.center[0], a.center[1]}, a.start, a.end, a.exposure, a.ratio, a.opacity,
             static_cast<std::int32_t>(a.gate_height), static_cast<std::int32_t>(a.gate_offset_y),
             static_cast<std::int32_t>(a.gate_border_y), static_cast<std::int32_t>(a.gate_left),
             static_cast<std::int32_t>(a.gate_right), Pair{a.roi_min[0], a.roi_min[1]},
             Pair{a.roi_max[0], a.roi_max[1]});
}

} // namespace vignette

VignetteKernel::VignetteKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : Kernel(command_queue, "kernel_vignette", source, destination, wait_until_completed, library_path),
      OverscanMask(),
      StateOptions(state) {}

VignetteKernel::~VignetteKernel() = default;

void VignetteKernel::setup(CommandEncoder& encoder) {
    const std::shared_ptr<TextureHolder>& source = get_source();
    // Without a source, the gate's right edge is 0.
    const int width = source ? static_cast<int>(source->get_width()) : 0;
    vignette::bind(encoder, vignette::arguments(options_.vignette_options, get_viewport().get(), width));
}

} // namespace quenatix
