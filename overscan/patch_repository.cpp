/*
 * Builds the damage image bundles and the repository that indexes them. Each definition's encoded
 * images are decoded once to learn their size, on several threads for large sets. The bundle
 * groups them by pixel area, caps each group and tops it up to the size of the largest, then
 * shuffles each group. patch_repo keys bundles by the FNV-1a hash of the preset id and lists them
 * in first-seen order. The built-in definitions are forced into existence during static
 * initialisation.
 */
#include "overscan/patch_repository.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <thread>
#include <unordered_map>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "overscan/damage_kinds.h"
#include "overscan/image_probe.h"
#include "state/patch_state.h"

namespace quenatix {

namespace impl {
namespace {

// Decoding is the whole cost of building the repository, on the thread of the first default
// state; the images are independent, so a large set is decoded on a few threads at once.
std::vector<Result<ImageInfo>> probe_all(const EncodedImageList& images) {
    // Each slot starts as an error and is overwritten by its own probe, so the results keep the
    // input order whichever thread decoded them.
    std::vector<Result<ImageInfo>> infos(images.size(), make_unexpected(Error(error_codes::operation_failed)));
    // Below 64 images only the calling thread works. Otherwise the count is clamped to 1..8, and
    // the max with 1 covers hardware_concurrency() returning 0. For example, 100 images on 16
    // cores use 8 threads.
    const std::size_t threads =
        images.size() < 64 ? 1 : std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands out each index exactly once, and threads only ever write
        // distinct slots.
        for (std::size_t i = next++; i < images.size(); i = next++) infos[i] = probe_image(images[i]);
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    // The calling thread also works, which is why only threads-1 helpers are started.
    work();
    for (auto& helper : helpers) helper.join();
    return infos;
}

} // namespace

class PatchBundleImpl {
public:
    states::PatchState state;
    std::vector<std::int32_t> tags;
    // Keyed by width*height, so a 100x50 image and a 50x100 image share group 5000.
    std::map<std::uint64_t, std::vector<PatchBundle::ImageHandle>> groups;
    std::vector<std::uint64_t> areas;
    // Set from the constructor's limit, then lowered to the largest group's size after the first
    // pass.
    std::uint64_t group_limit = 0;

    // One pass over the list: every image is decoded for its size and joins its area group while
    // the group is below the limit.
    void load(const EncodedImageList& images) {
        // Every image carries the hash of its kind's id, which is the same key patch_repo uses for
        // the bundle.
        const std::uint64_t kind_hash = fnv1a(state.id);
        const auto infos = probe_all(images);
        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto& bytes = images[i];
            const auto& info = infos[i];
            if (!info) {
                log_error(true, "PatchControllerImpl error: %s", info.error().message().c_str());
                continue;
            }
            auto image = std::make_shared<states::PatchImage>();
            image->kind_hash = kind_hash;
            image->data = bytes;
            image->width = info->width;
            image->height = info->height;
            image->channels = info->channels;
            // operator[] creates the group even when the image is not kept, for example when the
            // limit is 0.
            auto& group = groups[info->width * info->height];
            // Images beyond the limit are dropped. On later passes the same bytes are added again
            // as repeats.
            if (group.size() < group_limit) group.push_back(std::move(image));
        }
    }

    // True while any group is below the limit; this drives the refill loop in the constructor.
    bool has_short_group() const {
        return std::any_of(groups.begin(), groups.end(),
                           [this](const auto& group) { return group.second.size() < group_limit; });
    }
};

class patch_repo_impl {
public:
    std::vector<std::uint64_t> ids;
    std::unordered_map<std::uint64_t, std::shared_ptr<const PatchBundle>> bundles;
};

} // namespace impl

PatchBundle::PatchBundle(const states::PatchState& state, const EncodedImageList& images,
                         std::vector<std::int32_t> tags, std::uint64_t limit) {
    auto impl = std::make_shared<impl::PatchBundleImpl>();
    impl->state = state;
    impl->tags = std::move(tags);
    impl->group_limit = limit;
    impl->load(images);

    std::uint64_t largest = 0;
    for (const auto& group : impl->groups) largest = std::max<std::uint64_t>(largest, group.second.size());
    // Example: limit 8 with groups of 5 and 2 gives a limit of 5. The next pass leaves the first
    // group alone and brings the second to 4, and the pass after that brings it to 5. Every kept
    // group already holds an image, so each pass grows every short group and the loop ends.
    impl->group_limit = std::min(impl->group_limit, largest);
    // Smaller groups are filled up with repeats of their own images, so that every size class
    // offers as many choices as the largest.
    while (impl->has_short_group()) impl->load(images);

    for (auto& [area, group] : impl->groups) {
        // A fresh random_device seed per group makes the order differ between groups and between
        // runs.
        std::mt19937 engine(std::random_device{}());
        std::shuffle(group.begin(), group.end(), engine);
        // std::map iterates keys in ascending order, which is why get_areas() is ascending.
        impl->areas.push_back(area);
    }
    impl_ = std::move(impl);
}

const states::PatchState& PatchBundle::get_state() const { return impl_->state; }

std::vector<std::int32_t> PatchBundle::get_tags() const { return impl_->tags; }

std::vector<std::uint64_t> PatchBundle::get_areas() const { return impl_->areas; }

std::uint64_t PatchBundle::count(std::uint64_t area) const {
    const auto found = impl_->groups.find(area);
    return found == impl_->groups.end() ? 0 : found->second.size();
}

std::uint64_t PatchBundle::group_limit() const { return impl_->group_limit; }

const PatchBundle::ImageHandle& PatchBundle::get(std::uint64_t area, std::uint64_t index) const {
    static const ImageHandle empty;
    const auto found = impl_->groups.find(area);
    if (found == impl_->groups.end() || found->second.empty()) return empty;
    // The modulo lets callers use any running index. For example, index 7 in a group of 5 gives
    // the element at index 2.
    return found->second[index % found->second.size()];
}

patch_repo::patch_repo() : patch_repo(damage_kind_definitions()) {}

patch_repo::patch_repo(const std::vector<DamageKindDefinition>& definitions)
    : impl_(std::make_shared<impl::patch_repo_impl>()) {
    index(definitions);
}

// Rebuilds from scratch. A later definition whose id hashes the same replaces the earlier bundle
// but keeps the earlier position in ids.
void patch_repo::index(const std::vector<DamageKindDefinition>& definitions) {
    impl_->ids.clear();
    impl_->bundles.clear();
    // A definition without an image list yields a bundle with no groups.
    static const EncodedImageList no_images;
    for (const auto& definition : definitions) {
        auto bundle = std::make_shared<const PatchBundle>(
            definition.preset, definition.images ? *definition.images : no_images, definition.tags, patch_group_limit);
        const std::uint64_t hash = fnv1a(definition.preset.id);
        const bool known = impl_->bundles.count(hash) != 0;
        impl_->bundles[hash] = std::move(bundle);
        if (!known) impl_->ids.push_back(hash);
    }
}

// Example: a kind tagged {0,1} with filter {0,1} appears twice in the result.
std::vector<std::uint64_t> patch_repo::list(const std::vector<std::int32_t>& filter) const {
    if (filter.empty()) return impl_->ids;
    std::vector<std::uint64_t> result;
    for (const std::uint64_t hash : impl_->ids) {
        const auto found = impl_->bundles.find(hash);
        if (found == impl_->bundles.end() || !found->second) continue;
        const auto tags = found->second->get_tags();
        for (const std::int32_t tag : filter) {
            if (std::find(tags.begin(), tags.end(), tag) != tags.end()) result.push_back(hash);
        }
    }
    return result;
}

std::shared_ptr<const PatchBundle> patch_repo::find(std::uint64_t hash) const {
    // Shared by every render thread: a lookup must never write to the map.
    const auto found = impl_->bundles.find(hash);
    return found == impl_->bundles.end() ? nullptr : found->second;
}

std::size_t patch_repo::size() const { return impl_->bundles.size(); }

// A function-local static is constructed once, on first call, and C++ makes that initialisation
// thread-safe.
const patch_repo& get_patch_repository() {
    static const patch_repo repository;
    return repository;
}

namespace {

states::PatchState preset(const char* name, const char* id) {
    states::PatchState state;
    state.name = name;
    state.id = id;
    return state;
}

std::vector<states::PatchState> build_presets() {
    states::PatchState dust = preset("Dust", "dust");
    states::PatchState hairs = preset("Hairs", "hairs");
    states::PatchState scratches = preset("Scratches", "scratches");
    // Scratches run along the film: they are neither warped nor turned.
    scratches.transform_flags.vary_warp = false;
    scratches.transform_flags.vary_rotation = false;
    scratches.amount = {2.0f, 0.0f, 128.0f, 0.0f, 128.0f};
    scratches.size_balance = {25.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    scratches.scale = {20.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    return {dust, hairs, scratches};
}

std::vector<DamageKindDefinition> build_definitions() {
    // Presets are taken by position, so their order in build_presets() must stay dust, hairs,
    // scratches to pair each one with its image list.
    const auto& presets = damage_presets();
    return {
        {presets[0], &dust_images(), {0, 1}},
        {presets[1], &hairs_images(), {0, 1}},
        {presets[2], &scratches_images(), {0, 1}},
    };
}

} // namespace

const std::vector<states::PatchState>& damage_presets() {
    static const std::vector<states::PatchState> presets = build_presets();
    return presets;
}

const std::vector<DamageKindDefinition>& damage_kind_definitions() {
    static const std::vector<DamageKindDefinition> definitions = build_definitions();
    return definitions;
}

namespace {
// Initialising this namespace-scope flag calls damage_kind_definitions(), so the presets and
// definitions are built during static initialisation rather than on first use.
[[maybe_unused]] const bool kinds_built = (damage_kind_definitions(), true);
} // namespace

} // namespace quenatix
