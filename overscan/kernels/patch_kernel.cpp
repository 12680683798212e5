/*
 * Draws one damage layer. PatchKernel::process picks how many patches to draw, splits them into
 * passes of up to six with plan_patch_passes, and runs one PatchNxKernel per pass. Every pass
 * shares one PatchKernelImpl, which holds the layer's state, the textures gathered from the
 * bundle, the record buffers and the diagnostics. Each pass's constructor adds textures until the
 * layer holds one per patch, so a later pass gathers only when earlier ones fell short. A pass
 * binds source, destination, a texture and record per patch, then the damage mask; records come
 * from the shared engine, or the process-wide caches when frozen, and are fitted to the pass
 * source. The first pass reads the layer source and each later one reads the destination, so
 * patches pile up there.
 */
#include "overscan/kernels/patch_kernel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "gpu/base/log.h"
#include "gpu/kernel_arguments.h"
#include "overscan/kernels/patch_cache.h"
#include "overscan/kernels/patch_random.h"
#include "state/ranged_option.h"

namespace quenatix {

namespace {

// Kernels are named by their patch count: a count of 6 gives kernel_quenatix_patch06_overlay and 2
// gives kernel_quenatix_patch02_overlay.
std::string overlay_kernel_name(int count) { return "kernel_quenatix_patch0" + std::to_string(count) + "_overlay"; }

// A 1 x 1 x 1 RGBA float texture of zeros, used as the placeholder patch and as the default damage
// mask; only the desc's other fields come from the caller.
std::shared_ptr<TextureHolder> zero_texture(const void* queue, TextureDesc desc) {
    // New images hold leftovers: a texture that may be read is filled.
    desc.width = desc.height = desc.depth = 1;
    desc.channels = 4;
    desc.pixel_format = TextureDesc::rgba32float;
    desc.type = TextureDesc::i2d;
    const float zeros[4] = {0, 0, 0, 0};
    return TextureHolder::Make(queue, desc, zeros);
}

} // namespace

std::uint32_t patch_count(const states::PatchState& state, bool freeze) {
    const float product = std::floor(state.amount.value * (freeze ? 1.0f : state.amount_factor));
    // The negated test also catches NaN, which fails every comparison; e.g. amount 50 with factor
    // 1.5 gives 75, amount 50 frozen gives 50, and 300 is cut to 192.
    if (!(product >= 0.0f)) return 0;
    return static_cast<std::uint32_t>(std::min(product, static_cast<float>(max_patch_count)));
}

std::vector<PatchKernel::Pass> plan_patch_passes(std::uint32_t patches) {
    std::vector<PatchKernel::Pass> plan;
    int first = 0;
    // E.g. 14 patches give six at 0 and six at 6 here, then two at 12 on the next line; only a
    // pass starting at patch 0 is marked as reading the layer source, and 0 patches give no
    // passes.
    for (std::uint32_t i = 0; i < patches / 6; ++i, first += 6) plan.push_back({overlay_kernel_name(6), first, 6, i == 0});
    if (const int rest = static_cast<int>(patches % 6)) plan.push_back({overlay_kernel_name(rest), first, rest, first == 0});
    return plan;
}

void fit_patch_params(patch_params_t& p, const Viewport* viewport, std::uint64_t width, std::uint64_t height,
                      float reference_width) {
    float ox = 0, oy = 0, sx = 1, sy = 1;
    // A window without area cannot hold patches: the whole frame instead.
    if (viewport && viewport->extent.x > 0 && viewport->extent.y > 0) {
        ox = viewport->origin.x;
        oy = viewport->origin.y;
        sx = viewport->extent.x;
        sy = viewport->extent.y;
    }
    // The centre becomes a share of the viewport: with origin 0.25 and extent 0.5, a centre at 0.5
    // stays 0.5 and one at 0.25 becomes 0.
    p.position[0] = (p.position[0] - ox) / sx;
    p.position[1] = (p.position[1] - oy) / sy;
    // A reference width that is zero, negative or NaN falls back to 3840.
    const float R = reference_width > 0 ? reference_width : 3840.0f;
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // E.g. a 1920 x 1080 source without a viewport: viewport_scale = 0.5 and frame = 0.5, so both
    // scales halve; with an extent of 0.5 x 0.5 both become 1.
    p.viewport_scale = std::max(W / R, H / R) / std::min(sx, sy);
    const float frame = std::max(W / sx / R, H / sy / R);
    p.scale[0] *= frame;
    p.scale[1] *= frame;
}

namespace impl {

void PatchKernelImpl::set_state(const states::PatchState& layer) {
    state = layer;
    // Textures picked for the old state are dropped so the next pass gathers anew; params_buffers
    // and the placeholder are kept.
    textures.clear();
    texture_areas.clear();
    // E.g. 40 patches at a mapped balance of 0.25 give 10 negative patches; the count is capped at
    // one million.
    const float negative = static_cast<float>(patch_count()) * states::map_ranged_value(state.negative_balance);
    inverse_count = negative > 0 ? static_cast<std::int32_t>(std::min(negative, 1e6f)) : 0;
}

patch_params_t PatchKernelImpl::make_patch_params() {
    PatchRandom& random = patch_random();
    // One lock around all draws of the record, so records made on other threads do not interleave
    // on the shared engine.
    std::lock_guard<std::mutex> lock(random.mutex);
    // Decremented before the test below: a record is inverse while the count after decrementing is
    // above zero. Only set_state refills it, so once it runs out later records are not inverse.
    --inverse_count;
    auto& e = random.engine;
    // Centre in [0, 1) on each axis, an opacity factor q in [0.7, 1) and size factors in [0.4, 1).
    const float x = PatchRandom::uniform(e, 0, 1), y = PatchRandom::uniform(e, 0, 1);
    const float q = PatchRandom::uniform(e, 0.7f, 1);
    const float s1 = PatchRandom::uniform(e, 0.4f, 1), s2 = PatchRandom::uniform(e, 0.4f, 1);
    std::array<float, 8> w{};
    // All eight warp offsets are drawn even when warp is off; make_warp_matrix then ignores them.
    for (float& offset : w) offset = random.warp(e);

    const PatchTransformFlags& flags = state.transform_flags;
    const float scale = states::map_ranged_value(state.scale);
    patch_params_t p;
    p.position[0] = x;
    p.position[1] = y;
    p.scale[0] = flags.vary_scale_x ? s1 * scale : 1.0f;
    p.scale[1] = flags.vary_scale_y ? s2 * scale : 1.0f;
    // Left 0 here; fit_patch_params sets it for each pass source.
    p.viewport_scale = 0;
    p.angle = flags.vary_rotation ? random.angle(e) : 0.0f;
    const std::array<float, 9> warp = make_warp_matrix(w, flags.vary_warp);
    std::copy(warp.begin(), warp.end(), p.warp);
    p.opacity = q * states::map_ranged_value(state.opacity);
    p.chromaticity = states::map_ranged_value(state.chromaticity);
    p.inverse = inverse_count > 0 ? 1 : 0;
    p.overlay = 0;
    p.mask_mode = 0;
    // 0: no flip, 1: horizontal, 2: vertical, 3: both, each with a chance of one in four.
    const auto flip = PatchRandom::uniform_int(e, 0, 3);
    p.flip_horizontal = (flip == 1 || flip == 3) ? 1 : 0;
    p.flip_vertical = (flip == 2 || flip == 3) ? 1 : 0;
    return p;
}

PatchNxKernel::PatchNxKernel(const void* command_queue, const std::string& kernel_name, int first, int count,
                             const std::shared_ptr<PatchKernelImpl>& impl, const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : quenatix::Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      impl_(impl),
      first_(first),
      count_(count) {
    // Gathered at construction, into the impl shared with the layer's other passes.
    fill_patch_textures();
}

PatchNxKernel::~PatchNxKernel() = default;

void PatchNxKernel::fill_patch_textures() {
    PatchKernelImpl& impl = *impl_;
    try {
        const std::uint64_t n = impl.patch_count();
        // Nothing to do without a bundle or when earlier passes already hold a texture per patch.
        if (!impl.bundle || impl.textures.size() >= n) return;
        const PatchBundle& bundle = *impl.bundle;
        const float sb = states::map_ranged_value(impl.state.size_balance);
        const std::vector<std::uint64_t> areas = bundle.get_areas();
        std::vector<float> weights;
        float f = 0;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            // Group i weighs 1 - (1 - sb) i, clamped at 0, so groups later in get_areas' order
            // count less unless sb is 1; e.g. sb 0.5 gives 1, 0.5, 0, and with n 10 f sums
            // floor(weight x n) to 10 + 5 + 0 = 15.
            weights.push_back(std::max(0.0f, 1.0f - (1.0f - sb) * static_cast<float>(i)));
            f += static_cast<float>(static_cast<std::uint64_t>(std::floor(weights[i] * static_cast<float>(n))));
        }
        // f is 0 when n is 0 or there are no groups; the share below divides by it.
        if (!(f > 0)) return;
        const bool jitter = impl.options.amount_jitter && !impl.options.freeze;
        PatchRandom& random = patch_random();
        auto cache = get_patch_cache();
        for (std::size_t i = 0; i < areas.size() && impl.textures.size() < n; ++i) {
            std::uint64_t o = n;
            if (jitter) {
                std::lock_guard<std::mutex> lock(random.mutex);
                o = PatchRandom::uniform_int(random.engine, n / 2, n);
            }
            // Share = floor(weight x o x n / f): without jitter (o = n = 10, f = 15) the groups
            // get 6, 3 and 0; with jitter o is drawn per group from n/2 to n.
            const float share = std::floor(weights[i] * static_cast<float>(o * n) / f);
            const std::uint64_t u = share > 0 ? static_cast<std::uint64_t>(share) : 0;
            const std::uint64_t A = bundle.count(areas[i]);
            // A is the group's image count; the loop runs at most min(share, A) times, so an empty
            // group is skipped and A - 1 cannot wrap.
            for (std::uint64_t j = 0; j < std::min(u, A) && impl.textures.size() < n; ++j) {
                const std::uint64_t slot = impl.textures.size();
                std::uint64_t g;
                {
                    std::lock_guard<std::mutex> lock(random.mutex);
                    g = PatchRandom::uniform_int(random.engine, 0, A - 1);
                }
                // Frozen: the first pick for this (state, slot) is stored and reused, so the slot
                // keeps its image from frame to frame.
                if (impl.options.freeze) g = get_patch_params_cache()->get_index(g, impl.state, slot);
                const PatchBundle::ImageHandle& image = bundle.get(areas[i], g);
                if (!image) {
                    log_error(true, "PatchNxKernel error: patch size: %i with index: %i is null",
                              static_cast<int>(areas[i]), static_cast<int>(g));
                    // A failed pick still counts towards the group's share; its slot stays
                    // unfilled.
                    continue;
                }
                std::shared_ptr<TextureHolder> texture = cache->get(get_command_queue(), image, g);
                if (!texture) {
                    log_error(true, "PatchNxKernel error: patch texture size: %i with index: %i is null",
                              static_cast<int>(areas[i]), static_cast<int>(g));
                    continue;
                }
                impl.textures.push_back(std::move(texture));
                // texture_areas stays parallel to textures, one area group per texture.
                impl.texture_areas.push_back(areas[i]);
            }
        }
    } catch (const std::exception& e) {
        // Textures gathered before the exception stay held.
        log_error(true, " **** PATCH cache error: %s", e.what());
    } catch (...) {
        log_error(true, " **** PATCH cache unknown error...");
    }
}

CommandEncoder::Size PatchNxKernel::encode_arguments(CommandEncoder& encoder) {
    PatchKernelImpl& impl = *impl_;
    const std::shared_ptr<TextureHolder>& source = get_source();
    const std::shared_ptr<TextureHolder>& destination = get_destination();
    try {
        KernelArguments arguments(encoder, 0);
        arguments.add(source, destination);
        const Viewport* viewport = get_mask().get();
        for (int i = 0; i < count_; ++i) {
            const std::size_t held = impl.textures.size();
            // More patches than textures reuse them in turn: with 4 held, patch 6 uses texture 2;
            // with none held every patch gets the placeholder.
            const std::size_t k = held ? static_cast<std::size_t>(first_ + i) % held : 0;
            const std::shared_ptr<TextureHolder>& texture = held ? impl.textures[k] : impl.placeholder;
            // Drawn even when frozen, so the engine and the inverse count advance by one per patch
            // either way.
            patch_params_t record = impl.make_patch_params();
            if (impl.options.freeze) {
                // The frozen record is keyed by texture slot k, so patches that wrap onto one slot
                // share a placement; opacity and chromaticity then follow the current sliders,
                // without the random factor q.
                record = get_patch_params_cache()->get_params(record, impl.state, k);
                record.opacity = states::map_ranged_value(impl.state.opacity);
                record.chromaticity = states::map_ranged_value(impl.state.chromaticity);
            }
            // Fitted to the pass source, which for later passes is the destination.
            fit_patch_params(record, viewport, source->get_width(), source->get_height(),
                             static_cast<float>(impl.state.reference_width));
            auto buffer = MemoryHolder::Make(get_command_queue(), &record, sizeof record, MemFlags::read_only);
            // Held in the layer so the buffer is still owned after this iteration's local is gone.
            impl.params_buffers.push_back(buffer);
            // Binding order: source, destination, a texture and a record per patch, then the
            // damage mask.
            arguments.add(texture, buffer);
        }
        arguments.add(impl.options.damage_mask);
    } catch (const std::runtime_error& e) {
        log_error(true, "PatchNxKernel error: %s", e.what());
    } catch (...) {
        log_error(true, "PatchNxKernel unknown error");
    }
    // The dispatch is sized by the destination even after a logged error.
    return texture_size(destination);
}

void PatchNxKernel::process() {
    PatchKernelImpl& impl = *impl_;
    // Made before binding: the binder runs under the kernel lock.
    if (impl.textures.empty() && !impl.placeholder) impl.placeholder = zero_texture(get_command_queue(), TextureDesc{});
    // Stored into options, so later passes reuse this zero mask; a 1 x 1 mask leaves the patches
    // unmasked.
    if (!impl.options.damage_mask) impl.options.damage_mask = zero_texture(get_command_queue(), get_source()->get_desc());
    execute([this](CommandEncoder& encoder) { return encode_arguments(encoder); });
}

} // namespace impl

PatchKernel::PatchKernel(const void* command_queue, const states::PatchState& state,
                         const std::shared_ptr<const PatchBundle>& bundle, const Options& options,
                         const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                         bool wait_until_completed, const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<impl::PatchKernelImpl>()) {
    impl_->state = state;
    impl_->bundle = bundle;
    impl_->options = options;
    // Options are set first because patch_count() inside set_state reads options.freeze.
    set_state(state);
}

PatchKernel::~PatchKernel() = default;

void PatchKernel::set_state(const states::PatchState& state) { impl_->set_state(state); }

void PatchKernel::process() {
    impl::PatchKernelImpl& impl = *impl_;
    // Diagnostics describe the last process only.
    impl.passes.clear();
    const std::uint32_t n = impl.patch_count();
    std::uint32_t d = n;
    if (impl.options.amount_jitter && !impl.options.freeze) {
        impl::PatchRandom& random = impl::patch_random();
        std::lock_guard<std::mutex> lock(random.mutex);
        // The jittered count comes from count_engine, apart from the image and record draws: e.g.
        // n 25 gives 15 to 25, n 4 gives 0 to 4.
        d = static_cast<std::uint32_t>(impl::PatchRandom::uniform_int(random.count_engine, n > 10 ? n - 10 : 0, n));
    }
    impl.drawn = d;
    // Nothing to draw: PassKernel::process handles the layer and drawn_count reports 0.
    if (d == 0 || n == 0 || !impl.bundle || impl.bundle->get_areas().empty()) {
        impl.drawn = 0;
        PassKernel::process();
        return;
    }
    std::shared_ptr<TextureHolder> pass_source = get_source();
    int first = 0;
    // d sets the passes, while fill_patch_textures gathers up to n textures.
    for (PatchKernel::Pass pass : plan_patch_passes(d)) {
        pass.first = first;
        // Recomputed from the source this pass actually reads, not taken from the plan.
        pass.reads_layer_source = pass_source == get_source();
        try {
            impl::PatchNxKernel kernel(get_command_queue(), pass.kernel_name, first, pass.count, impl_, pass_source,
                                       get_destination(), get_wait_completed(), get_library_path());
            kernel.set_mask(get_mask());
            kernel.process();
            impl.passes.push_back(pass);
            // The chain advances only after success: later passes read the destination to add to
            // what is drawn, while a failed pass leaves first and the source unchanged, so the
            // next pass starts from the same point and the failed one is not listed.
            pass_source = get_destination();
            first += pass.count;
        } catch (const std::runtime_error& e) {
            if (pass.count == 6)
                log_error(true, "PatchKernel one_stage_kernel_name: %s, error: %s", pass.kernel_name.c_str(), e.what());
            else
                log_error(true, "PatchKernel kernel_name: %s kernel_number = %i error: %s", pass.kernel_name.c_str(),
                          pass.count, e.what());
        } catch (...) {
            log_error(true, "PatchNxKernel unknown error on: %s", pass.kernel_name.c_str());
        }
    }
}

std::uint32_t PatchKernel::drawn_count() const { return impl_->drawn; }
const std::vector<PatchKernel::Pass>& PatchKernel::passes() const { return impl_->passes; }
const std::vector<std::uint64_t>& PatchKernel::texture_areas() const { return impl_->texture_areas; }

} // namespace quenatix
