#pragma once
// The two process-wide caches of the damage patches: the GPU textures of the damage images, one per
// image and command queue, and the choices of frozen layers (image index and patch record per slot),
// so that a frozen layer looks the same in every frame.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "gpu/texture.h"
#include "overscan/kernels/patch_params.h"
#include "overscan/patch_repository.h"
#include "state/patch_state.h"

namespace quenatix::impl {

class patch_cache {
public:
    // Whole tuples: sums of the parts would let two images (or two queues) share a key.
    // (context, queue, kind hash, index, byte count, width, height)
    using Key = std::tuple<std::uintptr_t, std::uintptr_t, std::uint64_t, std::uint64_t, std::uint64_t,
                           std::uint64_t, std::uint64_t>;
    static Key key(const void* command_queue, const states::PatchImage& image, std::uint64_t index);

    // The float RGBA texture of the image on that queue, decoded on first use; empty for an empty
    // image or one that does not decode (logged, nothing stored).
    std::shared_ptr<TextureHolder> get(const void* command_queue, const PatchBundle::ImageHandle& image,
                                       std::uint64_t index);
    // Held textures stay valid for their holders.
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<Key, std::shared_ptr<TextureHolder>> textures_;
};

class patch_params_cache {
public:
    // (kind hash of the id, slot, scale, size balance, negative balance), the sliders truncated.
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t, std::int64_t>;
    static Key key(const states::PatchState& state, std::uint64_t slot);

    // The value stored for (state, slot); the given one is stored first when there is none.
    std::uint64_t get_index(std::uint64_t index, const states::PatchState& state, std::uint64_t slot);
    patch_params_t get_params(const patch_params_t& params, const states::PatchState& state, std::uint64_t slot);

private:
    std::mutex mutex_;
    std::map<Key, std::uint64_t> indices_;
    std::map<Key, patch_params_t> params_;
};

std::shared_ptr<patch_cache> get_patch_cache();
std::shared_ptr<patch_params_cache> get_patch_params_cache();

} // namespace quenatix::impl
