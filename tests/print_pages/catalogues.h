#pragma once
// Film and print catalogues filled here for the profile pages' tests, and a store answering from a
// table, for the cases a catalogue cannot show (ids it lists but cannot return).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "profiles/film_storage.h"
#include "tools/stored_profiles.h"

namespace quenatix::test {

struct StoredRow {
    std::string id;
    std::string caption;
    std::string local_path;
    bool published = true;
};

// Writes the rows into a writable catalogue; fails the test on a store error.
void add_rows(platform::film::ProfileStorage& store, const std::vector<StoredRow>& rows);

// Lists `listed` in that order; `find` answers from `records` (602 for the others); a record is
// listed at its position in `listed`, else at -1.
class TableProfiles : public ofx::StoredProfiles {
public:
    std::vector<std::string> listed;
    std::map<std::string, platform::film::ProfileInfo> records;

    TableProfiles() = default;
    // every row listed and found
    explicit TableProfiles(const std::vector<StoredRow>& rows);

    std::vector<std::string> ids() override { return listed; }
    Result<platform::film::ProfileInfo> find(const std::string& id) override;
    std::int32_t ordered_index(const platform::film::ProfileInfo& record) override;
};

platform::film::ProfileInfo record_of(const StoredRow& row);

} // namespace quenatix::test
