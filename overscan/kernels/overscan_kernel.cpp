/*
 * Shows the picture inside a film-gate frame, or falls back to a vignette-only pass or the base
 * pass. draw_frame may enlarge the source into a viewport-sized texture and turns it for rotated
 * film. It then looks up the gate format by the hash of its id, scales and shifts the picture into
 * a work texture, and vignettes it relative to the frame. Next it assembles the gate layer, crops
 * that layer to the work size, and overlays the gate on the picture and the mask on an all-ones
 * texture. Finally it turns the results back, cuts them to the source, and publishes the mask to
 * the listeners.
 */
#include "overscan/kernels/overscan_kernel.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

#include "gpu/base/hash.h"
#include "gpu/function.h"
#include "gpu/kernel_arguments.h"
#include "gpu/program_cache.h"
#include "overscan/gate_repository.h"
#include "overscan/kernels/overscan_assembly.h"
#include "overscan/kernels/placement_kernels.h"
#include "processor/kernels/vignette.h"

namespace quenatix {

namespace {

// A viewport that covers no part of the frame (or more than all of it) is not one.
bool usable(const std::shared_ptr<Viewport>& vp) {
    // A NaN extent fails the comparisons, so it is rejected as well.
    return vp && vp->extent.x > 0.0f && vp->extent.y > 0.0f && vp->extent.x <= 1.0f && vp->extent.y <= 1.0f &&
           std::isfinite(vp->origin.x) && std::isfinite(vp->origin.y);
}

// A quarter turn clockwise from `source` into `destination` (whose sides are the source's swapped).
void rotate_clockwise(const void* queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination) {
    // Rotate90Mode::down gives the clockwise turn that pairs with the Rotate90Mode::up turn
    // draw_frame applies to turned film.
    Function rotate(queue, "kernel_rotate90");
    rotate.execute([&](CommandEncoder& encoder) {
        KernelArguments(encoder).add(source, destination, static_cast<std::int32_t>(Rotate90Mode::down));
        return texture_size(destination);
    });
}

// Every texel set to `value` in all four channels.
void fill(const std::shared_ptr<TextureHolder>& texture, float value) {
    const cl_float4 color = {{value, value, value, value}};
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {static_cast<std::size_t>(texture->get_width()),
                                   static_cast<std::size_t>(texture->get_height()), 1};
    const auto queue = static_cast<cl_command_queue>(const_cast<void*>(texture->get_command_queue()));
    // The fill is enqueued under kernel_mutex; any status other than CL_SUCCESS throws with the
    // OpenCL error code.
    std::lock_guard<std::mutex> guard(impl::kernel_mutex());
    const cl_int status =
        clEnqueueFillImage(queue, texture->get_memory(), &color, origin, region, 0, nullptr, nullptr);
    if (status != CL_SUCCESS) throw std::runtime_error("Overscan: filling a texture failed: " + std::to_string(status));
}

// The width x height texels of `source` from (left, top) on, as a new texture.
std::shared_ptr<TextureHolder> cut(const void* queue, const std::shared_ptr<TextureHolder>& source, std::int32_t left,
                                   std::int32_t top, std::uint64_t width, std::uint64_t height) {
    TextureDesc desc = source->get_desc();
    desc.width = width;
    desc.height = height;
    const auto out = TextureHolder::Make(queue, desc);
    Function crop(queue, "kernel_crop");
    crop.execute([&](CommandEncoder& encoder) {
        // kernel_crop copies from (left, top) of the source into the whole of out.
        KernelArguments(encoder).add(source, out, left, top);
        return texture_size(out);
    });
    return out;
}

} // namespace

OverscanKernel::OverscanKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      OverscanMask(),
      StateOptions(state) {}

OverscanKernel::~OverscanKernel() = default;

float OverscanKernel::centre_correction_share(float fit, float scale) {
    // A picture that fits the window at scale 1 has no range to share out.
    if (std::fabs(fit - 1.0f) < 1e-6f) return 1.0f;
    return (fit - scale) / (fit - 1.0f);
}

void OverscanKernel::process() {
    if (!draw_frame()) fallback();
}

void OverscanKernel::fallback() {
    const State& s = options_;
    // The fallback works from get_source() and get_destination(), not from any enlarged texture
    // draw_frame made.
    if (s.vignette_options.present && s.vignette_options.enabled) {
        VignetteKernel(get_command_queue(), s, get_source(), get_destination(), get_wait_completed(),
                       get_library_path())
            .process();
        return;
    }
    Kernel::process();
}

bool OverscanKernel::draw_frame() {
    const State& s = options_;
    const void* queue = get_command_queue();
    const std::shared_ptr<TextureHolder> source = get_source();
    const std::shared_ptr<TextureHolder> destination = get_destination();
    if (!source || !destination) return false;
    // An unusable viewport counts as no viewport, and the source is then used as it is.
    const std::shared_ptr<Viewport> vp = usable(Kernel::get_viewport()) ? Kernel::get_viewport() : nullptr;

    std::shared_ptr<TextureHolder> src = source;
    TextureDesc d0 = source->get_desc();
    math::float2 placed(0.0f, 0.0f);
    if (vp) {
        // For example, a 1000x500 source with extent 0.5x0.5 gives a 2000x1000 texture; origin
        // (0.25, 0.1) places the source at (500, 100). Sizes are truncated to whole texels.
        const float w = static_cast<float>(source->get_width()) / vp->extent.x;
        const float h = static_cast<float>(source->get_height()) / vp->extent.y;
        d0.width = static_cast<std::uint64_t>(w);
        d0.height = static_cast<std::uint64_t>(h);
        const auto big = TextureHolder::Make(queue, d0);
        placed = math::float2(w * vp->origin.x, h * vp->origin.y);
        ViewportOverlayKernel(queue, big, big, source, placed).process();
        src = big;
    }

    // This check comes after the viewport step, so a disabled tool still ends in the fallback.
    if (!s.overscan.enabled) return false;
    const states::Overscan ov = s.overscan;
    // An id that is not in the repository draws no frame.
    const std::shared_ptr<const OverscanBundleDefinition> bundle = get_gate_repository().find(fnv1a(ov.id));
    if (!bundle) return false;

    const bool turned = ov.film_orientation == 1;
    // Turned film is rotated up, so the gate is laid out along the film's own axes; every result
    // is turned back later.
    if (turned) src = TextureHolder::Rotate90(src, Rotate90Mode::up);

    const TextureDesc d1 = src->get_desc();
    const auto work = TextureHolder::Make(queue, d1);
    TextureDesc d2 = d1;
    const math::float2 window = bundle->geometry.window_size();
    d2.width = static_cast<std::uint64_t>(window.x);
    d2.height = static_cast<std::uint64_t>(window.y);

    const float fit = bundle->fit_scale(FrameSize(d1), d2);
    const float sc = bundle->scale_factor(ov, FrameSize(d1), d2);
    // zoom is computed with the window and picture sizes in the reverse order from fit and scale.
    const float zoom = bundle->zoom_factor(ov, FrameSize(d2), d1);

    float ox = states::map_ranged_value(ov.offset_x);
    float oy = states::map_ranged_value(ov.offset_y);
    // The offsets are swapped because the picture's axes were swapped by the rotation.
    if (turned) std::swap(ox, oy);
    const math::float2 c = bundle->geometry.center();
    float cx = c.x - 0.5f;
    // A flipped gate mirrors the horizontal centre correction.
    if (ov.flip) cx = -cx;
    const float cy = c.y - 0.5f;
    // Only the horizontal centre correction is scaled by the share; the vertical one is always
    // applied in full. For example, centre x 0.55 gives cx 0.05, and with share 0.5 this gives
    // 0.025 + ox.
    const float x = cx * centre_correction_share(fit, sc) + ox;
    const float y = cy + oy;

    TransformKernel::Options placement;
    // The placement is negated so the gate window's centre moves to the middle of the work
    // texture.
    placement.x = -x;
    placement.y = -y;
    placement.scale_x = zoom;
    placement.scale_y = zoom;
    TransformKernel(queue, placement, src, work).process();

    if (s.vignette_options.present && s.vignette_options.enabled) {
        State framed = s;
        // The vignette follows the frame: its middle is scaled by the zoom, its position moves by
        // twice the centre correction without the user offsets, and its ratio is negated for
        // turned film.
        framed.vignette_options.gradient.middle.value *= zoom;
        framed.vignette_options.position.coord.x += 2.0f * (x - ox);
        framed.vignette_options.position.coord.y += 2.0f * (y - oy);
        if (turned) framed.vignette_options.ratio.value = -framed.vignette_options.ratio.value;
        VignetteKernel(queue, framed, work, work, get_wait_completed(), get_library_path()).process();
    }

    // A missing part makes draw_frame return false, so the fallback runs on the original source.
    auto layer = OverscanAssembler(work, bundle, ov).assembly();
    if (!layer) return false;
    std::shared_ptr<TextureHolder> gate = layer->gate;
    std::shared_ptr<TextureHolder> mask = layer->mask;

    const float gw = static_cast<float>(gate->get_width()), gh = static_cast<float>(gate->get_height());
    const float ww = static_cast<float>(work->get_width()), wh = static_cast<float>(work->get_height());
    // Shares are per side. For example, a 2200x1300 gate over 2000x1200 work gives h = 200/2200 *
    // 0.5 ≈ 0.045 and v = 100/1300 * 0.5 ≈ 0.038.
    const float v = wh < gh ? (gh - wh) / gh * 0.5f : 0.0f;
    if (gw > ww) {
        const float h = (gw - ww) / gw * 0.5f;
        gate = TextureHolder::Crop(gate, h, h, v, v);
        mask = TextureHolder::Crop(mask, h, h, v, v);
    } else if (gh > wh) {
        gate = TextureHolder::Crop(gate, 0.0f, 0.0f, v, v);
        mask = TextureHolder::Crop(mask, 0.0f, 0.0f, v, v);
    }

    // When turned or enlarged, the result still needs more steps, so it goes to a temporary
    // texture; otherwise it is written straight to the destination.
    std::shared_ptr<TextureHolder> out = turned || vp ? TextureHolder::Make(queue, src->get_desc()) : destination;
    std::shared_ptr<TextureHolder> mask2;
    {
        OverscanOverlayKernel overlay(queue, nullptr, nullptr, nullptr, OverscanOverlayKernel::Options{});
        overlay.set_source(work);
        overlay.set_destination(out);
        overlay.set_overlay(gate);
        overlay.process();

        // The pass reads the texture it writes: a fresh texture may hold anything, NaNs included.
        mask2 = TextureHolder::Make(queue, out->get_desc());
        fill(mask2, 1.0f);
        // Laying the mask over ones keeps every texel outside the gate mask at 1.
        overlay.set_source(mask2);
        overlay.set_destination(mask2);
        overlay.set_overlay(mask);
        overlay.process();
    }
    // Releases the gate layer's textures before the rotations and cuts allocate more.
    layer.reset();

    if (turned) {
        // d0 is the enlarged size with a viewport and the source size without one, so both results
        // come back in the untruned layout.
        if (vp) {
            const auto turned_back = TextureHolder::Make(queue, d0);
            rotate_clockwise(queue, out, turned_back);
            out = turned_back;
        } else {
            rotate_clockwise(queue, out, destination);
        }
        const auto mask_back = TextureHolder::Make(queue, d0);
        rotate_clockwise(queue, mask2, mask_back);
        mask2 = mask_back;
    }

    if (vp) {
        // Back to the source's own texels where the enlargement put them: cutting by shares of the
        // enlarged size could round to a texel more than the source has.
        const auto left = static_cast<std::int32_t>(placed.x), top = static_cast<std::int32_t>(placed.y);
        out = cut(queue, out, left, top, source->get_width(), source->get_height());
        // Writes the cut picture to the destination at the origin.
        ViewportOverlayKernel(queue, out, destination, out, math::float2(0.0f, 0.0f)).process();
        mask2 = cut(queue, mask2, left, top, source->get_width(), source->get_height());
    }

    // The mask is stored before the listeners run, so each listener sees the new mask.
    OverscanMask::set_mask(mask2);
    for (const auto& listener : OverscanMask::get_mask_listeners()) listener();
    return true;
}

} // namespace quenatix
