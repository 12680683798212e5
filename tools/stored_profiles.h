#pragma once
// What the profile pages ask of a film or print profile store: its listed ids, a profile by id and a
// profile's list position. The catalogues answer through CatalogueProfiles; tests may answer with a
// table of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/film_storage.h"
#include "profiles/profile_info.h"

namespace quenatix::ofx {

class StoredProfiles {
public:
    virtual ~StoredProfiles() = default;
    // In the store's order; empty when the store lists nothing or its query failed.
    virtual std::vector<std::string> ids() = 0;
    // Any database version.
    virtual Result<platform::film::ProfileInfo> find(const std::string& id) = 0;
    // Below 0 when the record is not listed.
    virtual std::int32_t ordered_index(const platform::film::ProfileInfo& record) = 0;
};

// A film or print catalogue of the user container, queried with minimum version -1.
class CatalogueProfiles : public StoredProfiles {
public:
    explicit CatalogueProfiles(platform::film::ProfileStorage& store) : store_(store) {}
    std::vector<std::string> ids() override { return store_.get_profile_ids(); }
    Result<platform::film::ProfileInfo> find(const std::string& id) override { return store_.get_profile(id, -1); }
    std::int32_t ordered_index(const platform::film::ProfileInfo& record) override {
        return store_.get_ordered_index(record);
    }

private:
    platform::film::ProfileStorage& store_;
};

} // namespace quenatix::ofx
