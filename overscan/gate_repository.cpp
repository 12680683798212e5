/*
 * Indexes film format definitions by the FNV-1a hash of their ids, keeping a list of hashes in
 * first-seen order beside a map from hash to definition. Construction fills both through index.
 * After that, list, find and size only read, so get_gate_repository's single repository, built on
 * first use, can be read from any thread. The static get resolves an id string through that
 * repository.
 */
#include "overscan/gate_repository.h"

#include <algorithm>
#include <unordered_map>

#include "gpu/base/hash.h"
#include "overscan/gate_formats.h"

namespace quenatix {

namespace impl {
// ids fixes the order that list reports, which the unordered map cannot give; bundles owns one
// immutable copy of each definition.
class gate_repo_impl {
public:
    std::vector<std::uint64_t> ids;
    std::unordered_map<std::uint64_t, std::shared_ptr<const OverscanBundleDefinition>> bundles;
};
} // namespace impl

// Delegates to the indexing constructor with the built-in table, which is built first if it is not
// yet.
gate_repo::gate_repo() : gate_repo(gate_bundle_definitions()) {}

gate_repo::gate_repo(const std::vector<OverscanBundleDefinition>& definitions)
    : impl_(std::make_shared<impl::gate_repo_impl>()) {
    index(definitions);
}

void gate_repo::index(const std::vector<OverscanBundleDefinition>& definitions) {
    impl_->ids.clear();
    impl_->bundles.clear();
    for (const auto& definition : definitions) {
        // Two ids with the same hash count as one format here.
        const std::uint64_t hash = fnv1a(definition.id);
        // A repeated id replaces the earlier format but keeps its place in the list.
        const bool known = impl_->bundles.count(hash) != 0;
        impl_->bundles[hash] = std::make_shared<const OverscanBundleDefinition>(definition);
        if (!known) impl_->ids.push_back(hash);
    }
}

// With an empty filter every hash comes back in order. Otherwise a format is appended once for
// each filter tag it carries, so the filter {0, 1} lists a built-in format, tagged {0, 1}, twice.
std::vector<std::uint64_t> gate_repo::list(const std::vector<std::int32_t>& filter) const {
    if (filter.empty()) return impl_->ids;
    std::vector<std::uint64_t> result;
    for (const std::uint64_t hash : impl_->ids) {
        const auto found = impl_->bundles.find(hash);
        if (found == impl_->bundles.end() || !found->second) continue;
        const auto& tags = found->second->tags;
        for (const std::int32_t tag : filter) {
            if (std::find(tags.begin(), tags.end(), tag) != tags.end()) result.push_back(hash);
        }
    }
    return result;
}

std::shared_ptr<const OverscanBundleDefinition> gate_repo::find(std::uint64_t hash) const {
    // Render threads look formats up concurrently: a lookup must never write to the map.
    const auto found = impl_->bundles.find(hash);
    return found == impl_->bundles.end() ? nullptr : found->second;
}

std::size_t gate_repo::size() const { return impl_->bundles.size(); }

std::shared_ptr<const OverscanBundleDefinition> gate_repo::get(const std::string& id) {
    return get_gate_repository().find(fnv1a(id));
}

const gate_repo& get_gate_repository() {
    // A function-local static, so C++11 initialises it exactly once, on the first call, even with
    // concurrent callers.
    static const gate_repo repository;
    return repository;
}

std::uint64_t default_gate_id_hash() { return fnv1a(gate_formats::formats[gate_formats::default_format].id); }

} // namespace quenatix
