/*
 * Two process-wide caches for patch images, each guarded by its own mutex and reached through a
 * function-local static. patch_cache decodes a patch image into an rgba32float texture once per
 * key of context, queue, kind hash, index, byte count, width and height. patch_params_cache keeps
 * the first index and the first parameter record seen for each key of state id hash, slot and
 * three truncated slider values.
 */
#include "overscan/kernels/patch_cache.h"

#include <CL/cl.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/texture_input.h"

namespace quenatix::impl {

namespace {

// A null queue gives the key 0 as its context.
std::uintptr_t queue_context(const void* command_queue) {
    cl_context context = nullptr;
    if (command_queue)
        clGetCommandQueueInfo(static_cast<cl_command_queue>(const_cast<void*>(command_queue)), CL_QUEUE_CONTEXT,
                              sizeof context, &context, nullptr);
    return reinterpret_cast<std::uintptr_t>(context);
}

// NaN and values at or below -1e15 give 0, values above 1e15 give 1e15, and all others are
// truncated toward zero. For example, 2.7 gives 2 and -2.7 gives -2, so 2.0 and 2.9 share a key.
std::int64_t slider_key(float value) {
    // Out-of-range values (an edited preset) all share the end of the range.
    if (!(value > -1e15f)) return 0;
    if (value > 1e15f) return static_cast<std::int64_t>(1e15);
    return static_cast<std::int64_t>(value);
}

} // namespace

// The key holds the image's size and dimensions, not its bytes, so two images with the same kind,
// index, byte count, width and height share one entry.
patch_cache::Key patch_cache::key(const void* command_queue, const states::PatchImage& image, std::uint64_t index) {
    return Key{queue_context(command_queue), reinterpret_cast<std::uintptr_t>(command_queue),
               fnv1a(&image.kind_hash, sizeof image.kind_hash), index, image.data.size(), image.width, image.height};
}

std::shared_ptr<TextureHolder> patch_cache::get(const void* command_queue, const PatchBundle::ImageHandle& image,
                                                std::uint64_t index) {
    // A null handle or empty image data returns null without touching the map.
    if (!image || image.get()->data.empty()) return nullptr;
    try {
        const Key k = key(command_queue, *image, index);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto found = textures_.find(k);
            if (found != textures_.end()) return found->second;
        }
        // The lock is not held while decoding, so two threads may decode the same key; the later
        // store replaces the earlier one.
        quenatix::TextureInput input(command_queue, TextureDesc::rgba32float);
        const Error error = input.load_image(image->data);
        std::shared_ptr<TextureHolder> texture = input.get_texture();
        if (error || !texture) {
            log_error(true, " **** patch_cache PATCH cache error: image buffer is not VALID. message = %s",
                      error.message().c_str());
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        textures_[k] = texture;
        return texture;
    } catch (const std::runtime_error& e) {
        log_error(true, " **** patch_cache PATCH cache exception: %s", e.what());
    } catch (...) {
        log_error(true, " **** patch_cache PATCH cache exception: %s", "unknown error");
    }
    return nullptr;
}

void patch_cache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    textures_.clear();
}

std::size_t patch_cache::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return textures_.size();
}

patch_params_cache::Key patch_params_cache::key(const states::PatchState& state, std::uint64_t slot) {
    return Key{fnv1a(state.id), slot, slider_key(state.scale.value), slider_key(state.size_balance.value),
               slider_key(state.negative_balance.value)};
}

std::uint64_t patch_params_cache::get_index(std::uint64_t index, const states::PatchState& state,
                                            std::uint64_t slot) {
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        // emplace keeps the first value stored under a key, so later calls get that cached index,
        // not the one passed in. If an exception is thrown, the index passed in is returned.
        return indices_.emplace(key(state, slot), index).first->second;
    } catch (const std::exception&) {
        return index;
    }
}

patch_params_t patch_params_cache::get_params(const patch_params_t& params, const states::PatchState& state,
                                              std::uint64_t slot) {
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        // As with indices, the first record stored for a key wins; a failure is logged and gives
        // an all-zero record.
        return params_.emplace(key(state, slot), params).first->second;
    } catch (const std::exception& e) {
        log_error(true, " **** patch_params_cache PATCH cache exception: %s", e.what());
        patch_params_t zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof zero);
        return zero;
    }
}

std::shared_ptr<patch_cache> get_patch_cache() {
    // Initialisation is thread-safe since C++11, and every caller shares the one instance for the
    // life of the process.
    static const std::shared_ptr<patch_cache> cache = std::make_shared<patch_cache>();
    return cache;
}

std::shared_ptr<patch_params_cache> get_patch_params_cache() {
    static const std::shared_ptr<patch_params_cache> cache = std::make_shared<patch_params_cache>();
    return cache;
}

} // namespace quenatix::impl
