#pragma once
// The process-wide index of the film formats, keyed by the FNV-1a hash of their ids.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "overscan/gate_table.h"

namespace quenatix {

namespace impl {
class gate_repo_impl;
}

class gate_repo {
public:
    // Indexes the built-in formats.
    gate_repo();
    explicit gate_repo(const std::vector<OverscanBundleDefinition>& definitions);

    // Format hashes in table order; with tags, a format is listed once per filter tag it carries.
    std::vector<std::uint64_t> list(const std::vector<std::int32_t>& filter = {}) const;
    // An empty pointer for a hash that no format has; never changes the repository.
    std::shared_ptr<const OverscanBundleDefinition> find(std::uint64_t hash) const;
    std::size_t size() const;

    // get_gate_repository().find(hash of id).
    static std::shared_ptr<const OverscanBundleDefinition> get(const std::string& id);

private:
    void index(const std::vector<OverscanBundleDefinition>& definitions);

    std::shared_ptr<impl::gate_repo_impl> impl_;
};

// Built on the first call; shared by all threads.
const gate_repo& get_gate_repository();

// Hash of "film_gates_academy_super_35mm_137", the default format.
std::uint64_t default_gate_id_hash();

} // namespace quenatix
