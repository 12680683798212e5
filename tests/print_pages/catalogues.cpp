/*
 * Turns test rows into film profile records, writes them into a writable store, and backs
 * TableProfiles, which answers listing, lookup and ordering from its own vector and map instead of
 * a database.
 */
#include "catalogues.h"

#include <gtest/gtest.h>

namespace quenatix::test {

platform::film::ProfileInfo record_of(const StoredRow& row) {
    platform::film::ProfileInfo record;
    record.id = row.id;
    record.caption = row.caption;
    record.local_path = row.local_path;
    // Every record gets revision 1, whatever the row.
    record.revision = 1;
    record.is_published = row.published;
    return record;
}

void add_rows(platform::film::ProfileStorage& store, const std::vector<StoredRow>& rows) {
    for (const StoredRow& row : rows) {
        const Error error = store.update_profile(record_of(row), false);
        // ASSERT_FALSE only returns from add_rows, so rows after a failing one are not written.
        ASSERT_FALSE(error) << row.id << ": " << error.message();
    }
}

TableProfiles::TableProfiles(const std::vector<StoredRow>& rows) {
    for (const StoredRow& row : rows) {
        listed.push_back(row.id);
        // A duplicate id is listed twice, but the map keeps its last record.
        records[row.id] = record_of(row);
    }
}

Result<platform::film::ProfileInfo> TableProfiles::find(const std::string& id) {
    const auto found = records.find(id);
    if (found == records.end()) return make_unexpected(Error(error_codes::not_found, "no profile " + id));
    return found->second;
}

std::int32_t TableProfiles::ordered_index(const platform::film::ProfileInfo& record) {
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (listed[i] == record.id) return static_cast<std::int32_t>(i);
    return -1;
}

} // namespace quenatix::test
