#include "profiles/film_storage.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <exception>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"

namespace quenatix::platform::film {

namespace {

// The file is opened (and created when missing) for every call: no connection is kept.
SQLite::Database open_database(const std::string& path) {
    return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

bool test_mode() { return !get_env("QUENATIX_TEST_MODE_PROFILES").empty(); }

std::vector<std::uint8_t> blob_of(const SQLite::Column& column) {
    const auto* bytes = static_cast<const std::uint8_t*>(column.getBlob());
    return std::vector<std::uint8_t>(bytes, bytes + column.getBytes());
}

} // namespace

ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : ProfileStorage(folder, "film_profiles_1_4.db", read_only) {}

ProfileStorage::ProfileStorage(const std::string& folder, const std::string& file_name, bool read_only)
    : read_only_(read_only), folder_(folder), file_name_(file_name), path_(folder + "/" + file_name) {
    try {
        if (check_access(folder_, 4))
            log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(),
                      "storage container dir is not created", folder_.c_str(), __FILE__, __LINE__);
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
    }
}

ProfileStorage::~ProfileStorage() = default;

std::vector<std::string> ProfileStorage::get_profile_ids() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> ids;
    try {
        SQLite::Database db = open_database(path_);
        SQLite::Statement query(db,
                                "SELECT id FROM profiles WHERE is_actual = 1 AND db_version >= -1"
                                " AND (is_video_enabled = 1 OR ?1 = 0) AND (is_published = 1 OR ?2 = 1)"
                                " ORDER BY id ASC");
        query.bind(1, video_only_ ? 1 : 0);
        query.bind(2, test_mode() ? 1 : 0);
        while (query.executeStep()) ids.push_back(query.getColumn(0).getString());
    } catch (...) {
        log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
    }
    return ids;
}

std::int32_t ProfileStorage::get_ordered_index(const ProfileInfo& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        SQLite::Database db = open_database(path_);
        SQLite::Statement query(db, "SELECT ordered_index FROM profiles WHERE hash = ?1 AND is_actual = 1");
        query.bind(1, static_cast<std::int64_t>(fnv1a(record.id)));
        if (query.executeStep()) return query.getColumn(0).getInt();
    } catch (const std::exception&) {
    }
    return -1;
}

Result<ProfileInfo> ProfileStorage::get_profile(const std::string& id, std::int32_t minimum_version) {
    std::lock_guard<std::mutex> lock(mutex_);
    return get_profile_by_hash(fnv1a(id), minimum_version);
}

Result<ProfileInfo> ProfileStorage::get_profile_by_hash(std::uint64_t hash, std::int32_t minimum_version) {
    try {
        SQLite::Database db = open_database(path_);
        SQLite::Statement query(db,
                                "SELECT data FROM profiles WHERE hash = ?1 AND is_actual = 1 AND db_version >= ?2"
                                " ORDER BY revision DESC");
        query.bind(1, static_cast<std::int64_t>(hash));
        query.bind(2, minimum_version);
        if (!query.executeStep())
            return make_unexpected(Error(error_codes::not_found, "Film profile has not been found..."));
        return ProfileInfo::from_json(decode_record(blob_of(query.getColumn(0))));
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    } catch (...) {
        log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
        return make_unexpected(Error(error_codes::operation_failed, "unknown"));
    }
}

} // namespace quenatix::platform::film

namespace quenatix::platform::print {

ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : film::ProfileStorage(folder, "print_profiles_1_4.db", read_only) {}

} // namespace quenatix::platform::print
