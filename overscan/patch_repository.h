#pragma once
// Damage image sets grouped by pixel area, and the process-wide repository of the damage kinds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quenatix {

namespace states {
struct PatchState;

// One image of a damage set: the encoded PNG and the size learned by decoding it once.
struct PatchImage {
    std::uint64_t kind_hash = 0;
    std::vector<std::uint8_t> data;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t channels = 0;
};
} // namespace states

using EncodedImage = std::vector<std::uint8_t>;
using EncodedImageList = std::vector<EncodedImage>;

struct DamageKindDefinition;

namespace impl {
class PatchBundleImpl;
class patch_repo_impl;
} // namespace impl

// The images of one damage kind, grouped by pixel area; immutable after construction.
class PatchBundle {
public:
    using ImageHandle = std::shared_ptr<const states::PatchImage>;

    // Images that do not decode are logged and left out; every group is filled up to the size of
    // the largest one (at most `limit`) with repeats of its own images, then shuffled.
    PatchBundle(const states::PatchState& state, const EncodedImageList& images, std::vector<std::int32_t> tags,
                std::uint64_t limit);

    const states::PatchState& get_state() const;
    std::vector<std::int32_t> get_tags() const;
    // Ascending.
    std::vector<std::uint64_t> get_areas() const;
    std::uint64_t count(std::uint64_t area) const;
    std::uint64_t group_limit() const;
    // The image at index modulo the group size; an empty handle for an absent area or empty group.
    const ImageHandle& get(std::uint64_t area, std::uint64_t index) const;

private:
    std::shared_ptr<const impl::PatchBundleImpl> impl_;
};

class patch_repo {
public:
    // The built-in damage kinds (dust, hairs, scratches).
    patch_repo();
    explicit patch_repo(const std::vector<DamageKindDefinition>& definitions);

    // Kind hashes in definition order; with tags, a kind is listed once per filter tag it carries.
    std::vector<std::uint64_t> list(const std::vector<std::int32_t>& filter = {}) const;
    // An empty handle for a hash that no kind has; never changes the repository.
    std::shared_ptr<const PatchBundle> find(std::uint64_t hash) const;
    std::size_t size() const;

private:
    void index(const std::vector<DamageKindDefinition>& definitions);

    std::shared_ptr<impl::patch_repo_impl> impl_;
};

// Built on the first call (decoding every built-in damage image once); shared by all threads.
const patch_repo& get_patch_repository();

} // namespace quenatix
