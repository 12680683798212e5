/*
 * Keeps the camera catalogue in SQLite. Each query opens its own connection through make_storage,
 * which, for a writable store, brings the schema in line with catalogue_schema once per database
 * path per process. The list queries share one template that binds the test-mode flag as parameter
 * 1. Single profiles are found by the fnv1a hash of their id, which rehash_rows fills in for
 * zero-hash rows when a writable store is built. The public queries run under mutex_, and failures
 * are logged and returned as empty lists or Error results rather than thrown.
 */
#include "profiles/camera_storage.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <exception>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"

namespace quenatix::platform::camera {

namespace {

using schema::blob;
using schema::Column;
using schema::integer;
using schema::text;

// A primary-key text column with no default: synchronise_table rebuilds the table rather than
// adding such a column.
Column key_text(const char* name) {
    Column column = text(name);
    column.primary_key = true;
    return column;
}
// The default is the build time as decimal text, so 1000 gives "1000". time_default lets
// same_column accept any existing default, so a new build time alone never forces a rebuild.
Column time_column(std::time_t build_time) {
    Column column = integer("updated_at");
    column.default_value = std::to_string(static_cast<long long>(build_time));
    column.time_default = true;
    return column;
}

// Separate from the film and print map.
schema::OncePerFile& schema_synchronised() {
    // A single instance for the process, so each catalogue path is synchronised at most once.
    static schema::OncePerFile once;
    return once;
}

// The query must come from select_record: record_of reads column 0 as the data length and column 1
// as the data.
template <class Record>
Record decode(const SQLite::Statement& query) {
    return Record::from_json(schema::record_of(query));
}

} // namespace

// named_rows gives formats and models the same six columns. create_table_sql later makes every
// column NOT NULL; only the columns given "0" or the build time have a default.
schema::Schema catalogue_schema(std::time_t build_time) {
    const auto named_rows = [&](const char* table) {
        return schema::Table{table,
                             {key_text("id"), text("name"), text("vendor_id"), integer("is_published", "0"),
                              time_column(build_time), blob("data")}};
    };
    return schema::Schema{
        {
            {"profiles",
             {key_text("id"), integer("hash", "0"), text("caption"), integer("is_published", "0"),
              integer("is_video_enabled", "0"), integer("is_photo_enabled", "0"), integer("db_version", "0"),
              time_column(build_time), text("vendor_id"), text("model_id"), text("format_id"), integer("revision"),
              blob("data")}},
            named_rows("formats"),
            named_rows("models"),
            {"vendors",
             {key_text("id"), text("name"), integer("is_published", "0"), time_column(build_time), blob("data")}},
        },
        {
            {"idx_profiles_table_hash", "profiles", {"hash"}},
            {"idx_profile_caption", "profiles", {"caption"}},
            {"idx_profile_id", "profiles", {"vendor_id", "model_id", "format_id"}},
            {"idx_format_vendor_id", "formats", {"vendor_id"}},
            {"idx_format_name", "formats", {"name"}},
            {"idx_model_vendor_id", "models", {"vendor_id"}},
            {"idx_model_name", "models", {"name"}},
            {"idx_vendor_name", "vendors", {"name"}},
        }};
}

// path_ always ends in the fixed database file name, and the test-mode flag is read from the
// environment once. A folder that fails the read check is only logged, so construction goes on.
ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : read_only_(read_only), folder_(folder), path_(folder + "/camera_profile_1_4.db"),
      test_mode_(env_is_set("QUENATIX_TEST_MODE_PROFILES")) {
    if (check_access(folder_, access_mode::read))
        log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", "storage container dir is not created",
                  folder_.c_str(), __FILE__, __LINE__);
    // Only a writable store fills in hashes; a read-only store uses the rows as written.
    if (!read_only_) rehash_rows();
}

ProfileStorage::~ProfileStorage() = default;

SQLite::Database ProfileStorage::make_storage() {
    // Every call opens a new connection. The exception is caught inside the task, so call_once
    // counts a failed sync as done, does not retry it in this process, and the connection is
    // returned either way.
    SQLite::Database db = schema::open_catalogue(path_, read_only_);
    if (!read_only_)
        schema_synchronised().run(path_, [&] {
            try {
                schema::synchronise(db, catalogue_schema(current_time()));
            } catch (const std::exception& e) {
                log_error(true, " **** camera::ProfileStorage sync schema error: %s", e.what());
            }
        });
    return db;
}

void ProfileStorage::rehash_rows() {
    try {
        SQLite::Database db = make_storage();
        // read under the write lock: another writer cannot change the rows in between
        schema::WriteTransaction transaction(db, "rehash");
        std::vector<std::string> ids;
        {
            // Picks rows still at hash 0 with db_version at most 1101, ordered by caption. The
            // statement lives in its own block, so it is finalised before the updates start.
            SQLite::Statement query(db, "SELECT id FROM profiles WHERE hash = 0 AND db_version <= ?1 ORDER BY caption ASC");
            query.bind(1, 1101);
            while (query.executeStep()) ids.push_back(query.getColumn(0).getString());
        }
        SQLite::Statement update(db, "UPDATE profiles SET hash = ?1 WHERE id = ?2");
        for (const std::string& id : ids) {
            // SQLite integers are signed, so the 64-bit hash is cast. Values above INT64_MAX are
            // stored as negatives, and get_profile_by_hash binds with the same cast, so they still
            // match.
            update.bind(1, static_cast<std::int64_t>(fnv1a(id)));
            update.bind(2, id);
            update.exec();
            // reset lets the same prepared statement run again with the next id's bindings.
            update.reset();
        }
        // If anything throws before this line, the transaction's destructor rolls back and no row
        // is left half-updated. The handlers below log and swallow the error, so the constructor
        // always finishes.
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", e.what(), path_.c_str(), __FILE__, __LINE__);
    } catch (const std::exception& e) {
        log_error(true, " **** camera::ProfileStorage Error: %s %s %s:%i", path_.c_str(), e.what(), __FILE__, __LINE__);
    } catch (...) {
        log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
    }
}

// A failure anywhere (query or decoding of any row) empties the whole list.
template <class Record, class Bind>
std::vector<Record> ProfileStorage::list(const std::string& sql, Bind bind) {
    // The lock is held across opening, querying and decoding, so list queries of one store never
    // overlap.
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Record> records;
    try {
        SQLite::Database db = make_storage();
        SQLite::Statement query(db, sql);
        // Each list query has "?1 = 1" in its WHERE clause, so test mode also returns unpublished
        // rows.
        query.bind(1, test_mode_ ? 1 : 0);
        bind(query);
        while (query.executeStep()) records.push_back(decode<Record>(query));
    } catch (const std::exception& e) {
        log_error(true, " **** camera::ProfileStorage Error: %s %s:%i", e.what(), __FILE__, __LINE__);
        records.clear();
    } catch (...) {
        log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
        records.clear();
    }
    return records;
}

// Vendors need no parameter beyond the test-mode flag, so the bind step is empty.
std::vector<VendorInfo> ProfileStorage::get_vendors() {
    return list<VendorInfo>(schema::select_record(" FROM vendors WHERE (is_published = 1 OR ?1 = 1) ORDER BY name ASC"),
                            [](SQLite::Statement&) {});
}

std::vector<ModelInfo> ProfileStorage::get_models(const std::string& vendor_id) {
    return list<ModelInfo>(schema::select_record(" FROM models WHERE (is_published = 1 OR ?1 = 1) AND vendor_id = ?2"
                                                 " ORDER BY name ASC"),
                           [&](SQLite::Statement& q) { q.bind(2, vendor_id); });
}

// Only video-enabled profiles of the vendor and model at or above minimum_version are listed,
// ordered by caption.
std::vector<ProfileInfo> ProfileStorage::get_profiles(const std::string& vendor_id, const std::string& model_id,
                                                      std::int32_t minimum_version) {
    return list<ProfileInfo>(schema::select_record(" FROM profiles WHERE (is_published = 1 OR ?1 = 1)"
                                                   " AND vendor_id = ?2 AND model_id = ?3 AND is_video_enabled = 1"
                                                   " AND db_version >= ?4 ORDER BY caption ASC"),
                             [&](SQLite::Statement& q) {
                                 q.bind(2, vendor_id);
                                 q.bind(3, model_id);
                                 q.bind(4, minimum_version);
                             });
}

// Searches by the hash of the id, not by the id column. A failure to open or synchronise the
// connection becomes operation_failed.
Result<ProfileInfo> ProfileStorage::get_profile(const std::string& id, std::int32_t minimum_version) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        SQLite::Database db = make_storage();
        return get_profile_by_hash(db, fnv1a(id), minimum_version);
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    }
}

Result<ProfileInfo> ProfileStorage::get_profile_by_hash(SQLite::Database& db, std::uint64_t hash,
                                                        std::int32_t minimum_version) {
    try {
        // Columns 0 and 1 come from select_record. Only the first matching row is read.
        SQLite::Statement query(db, schema::select_record(" FROM profiles WHERE hash = ?1"
                                                          " AND (is_published = 1 OR ?2 = 1) AND db_version >= ?3"));
        query.bind(1, static_cast<std::int64_t>(hash));
        query.bind(2, test_mode_ ? 1 : 0);
        query.bind(3, minimum_version);
        if (!query.executeStep())
            return make_unexpected(Error(error_codes::not_found, "Camera profile has not been found..."));
        ProfileInfo record = decode<ProfileInfo>(query);
        // A record whose local_path fails is_safe_local_path is logged and refused, even though
        // the row matched.
        if (!is_safe_local_path(record.local_path)) {
            log_error(true, " **** camera::ProfileStorage Error: profile %s has an unsafe local path", record.id.c_str());
            return make_unexpected(Error(error_codes::operation_failed,
                                         format_error_message("profile %s has an unsafe local path", record.id.c_str())));
        }
        return record;
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    } catch (...) {
        log_error(true, " **** camera::ProfileStorage Error: %s", "unknown");
        return make_unexpected(Error(error_codes::operation_failed, "unknown"));
    }
}

} // namespace quenatix::platform::camera
