#include "profiles/camera_storage.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <exception>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"

namespace quenatix::platform::camera {

namespace {

SQLite::Database open_database(const std::string& path) {
    return SQLite::Database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

nlohmann::json data_of(const SQLite::Statement& query) {
    const SQLite::Column column = query.getColumn(0);
    const auto* bytes = static_cast<const std::uint8_t*>(column.getBlob());
    return decode_record(std::vector<std::uint8_t>(bytes, bytes + column.getBytes()));
}

// Runs a list query; a failure anywhere (query or decoding) empties the whole list.
template <class Record, class Bind>
std::vector<Record> list(const std::string& path, const char* sql, Bind bind) {
    std::vector<Record> records;
    try {
        SQLite::Database db = open_database(path);
        SQLite::Statement query(db, sql);
        bind(query);
        while (query.executeStep()) records.push_back(Record::from_json(data_of(query)));
    } catch (const std::exception& e) {
        log_error(true, " **** camera::ProfileStorage Error: %s %s:%i", e.what(), __FILE__, __LINE__);
        records.clear();
    } catch (...) {
        log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
        records.clear();
    }
    return records;
}

} // namespace

ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : read_only_(read_only), folder_(folder), path_(folder + "/camera_profile_1_4.db"),
      test_mode_(!get_env("QUENATIX_TEST_MODE_PROFILES").empty()) {
    if (check_access(folder_, 4))
        log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", "storage container dir is not created",
                  folder_.c_str(), __FILE__, __LINE__);
}

ProfileStorage::~ProfileStorage() = default;

std::vector<VendorInfo> ProfileStorage::get_vendors() {
    std::lock_guard<std::mutex> lock(mutex_);
    return list<VendorInfo>(path_, "SELECT data FROM vendors WHERE (is_published = 1 OR ?1 = 1) ORDER BY name ASC",
                            [&](SQLite::Statement& q) { q.bind(1, test_mode_ ? 1 : 0); });
}

std::vector<ModelInfo> ProfileStorage::get_models(const std::string& vendor_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    return list<ModelInfo>(path_,
                           "SELECT data FROM models WHERE (is_published = 1 OR ?1 = 1) AND vendor_id = ?2"
                           " ORDER BY name ASC",
                           [&](SQLite::Statement& q) {
                               q.bind(1, test_mode_ ? 1 : 0);
                               q.bind(2, vendor_id);
                           });
}

std::vector<ProfileInfo> ProfileStorage::get_profiles(const std::string& vendor_id, const std::string& model_id,
                                                      std::int32_t minimum_version) {
    std::lock_guard<std::mutex> lock(mutex_);
    return list<ProfileInfo>(path_,
                             "SELECT data FROM profiles WHERE (is_published = 1 OR ?1 = 1) AND vendor_id = ?2"
                             " AND model_id = ?3 AND is_video_enabled = 1 AND db_version >= ?4 ORDER BY caption ASC",
                             [&](SQLite::Statement& q) {
                                 q.bind(1, test_mode_ ? 1 : 0);
                                 q.bind(2, vendor_id);
                                 q.bind(3, model_id);
                                 q.bind(4, minimum_version);
                             });
}

Result<ProfileInfo> ProfileStorage::get_profile(const std::string& id, std::int32_t minimum_version) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        SQLite::Database db = open_database(path_);
        SQLite::Statement query(db,
                                "SELECT data FROM profiles WHERE hash = ?1 AND (is_published = 1 OR ?2 = 1)"
                                " AND db_version >= ?3");
        query.bind(1, static_cast<std::int64_t>(fnv1a(id)));
        query.bind(2, test_mode_ ? 1 : 0);
        query.bind(3, minimum_version);
        if (!query.executeStep())
            return make_unexpected(Error(error_codes::not_found, "Camera profile has not been found..."));
        return ProfileInfo::from_json(data_of(query));
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    } catch (...) {
        log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
        return make_unexpected(Error(error_codes::operation_failed, "unknown"));
    }
}

} // namespace quenatix::platform::camera
