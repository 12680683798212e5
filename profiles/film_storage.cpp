/*
 * Keeps the film and print profile catalogues in SQLite, one row per revision, and finds a profile
 * by the fnv1a hash of its id. Each public call takes the object's mutex and opens a fresh
 * connection through make_storage. A writable catalogue runs init when it is built: it
 * synchronises the schema once per path per process, re-validates every row against the files in
 * the folder, and renumbers the list positions. update_profile checks and writes inside one
 * WriteTransaction. It replaces the older revisions of the id and then renumbers. The print
 * catalogue differs only in its file name.
 */
#include "profiles/film_storage.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <exception>
#include <optional>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "profiles/mlut_xmp_file.h"

namespace quenatix::platform::film {

namespace {

using schema::blob;
using schema::Column;
using schema::integer;
using schema::text;

// Set to anything, an empty value included.
bool test_mode() { return env_is_set("QUENATIX_TEST_MODE_PROFILES"); }

// The "index" column is the INTEGER autoincrement primary key. The SQL in this file quotes it as
// "index" because INDEX is an SQL keyword.
Column row_key() {
    Column column = integer("index");
    column.primary_key = true;
    column.autoincrement = true;
    return column;
}

// The film and print files share one map: a file's schema is synchronised once per process.
schema::OncePerFile& schema_synchronised() {
    // Film and print instances share this object, and it is keyed by path, so two storages opened
    // on one file still synchronise it only once.
    static schema::OncePerFile once;
    return once;
}

// Every column but the record, which only a lookup reads.
constexpr const char* profile_columns =
    "\"index\", ordered_index, updated_at, id, caption, hash, revision, is_actual, db_version, is_published, "
    "is_video_enabled, is_photo_enabled, color_type, film_type";

// The positions follow profile_columns, so the two must change together. The hash is stored as a
// signed 64-bit integer and cast back bit for bit: 2^64-1 is stored as -1 and read back as 2^64-1.
ProfileRow row_of(const SQLite::Statement& query) {
    ProfileRow row;
    row.index = query.getColumn(0).getInt();
    row.ordered_index = query.getColumn(1).getInt();
    row.updated_at = query.getColumn(2).getInt64();
    row.id = query.getColumn(3).getString();
    row.caption = query.getColumn(4).getString();
    row.hash = static_cast<std::uint64_t>(query.getColumn(5).getInt64());
    row.revision = static_cast<std::uint16_t>(query.getColumn(6).getInt());
    row.is_actual = query.getColumn(7).getInt() != 0;
    row.db_version = query.getColumn(8).getInt();
    row.is_published = query.getColumn(9).getInt() != 0;
    row.is_video_enabled = query.getColumn(10).getInt() != 0;
    row.is_photo_enabled = query.getColumn(11).getInt() != 0;
    row.color_type = query.getColumn(12).getInt();
    row.film_type = query.getColumn(13).getInt();
    return row;
}

// The newest revision of a hash, actual or not, with its record: what the start-up re-validation compares
// every row with (so a profile whose file comes back becomes actual again).
std::optional<ProfileInfo> newest_record(SQLite::Database& db, std::uint64_t hash) {
    // Orders by highest revision first and, among equal revisions, puts an actual row ahead of one
    // that is not actual. A missing row or a record that cannot be decoded both give nullopt,
    // which init treats as "no readable file".
    SQLite::Statement query(
        db, schema::select_record(" FROM profiles WHERE hash = ?1 ORDER BY revision DESC, is_actual DESC"));
    query.bind(1, static_cast<std::int64_t>(hash));
    if (!query.executeStep()) return std::nullopt;
    try {
        return ProfileInfo::from_json(schema::record_of(query));
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

// Built on the first call. Integer defaults are given as SQL text, for example "1" for is_actual,
// so rows added without those columns are listed and video-enabled.
const schema::Schema& catalogue_schema() {
    static const schema::Schema instance{
        {
            {"profiles",
             {row_key(), integer("ordered_index"), integer("updated_at"), text("id"), text("caption"), integer("hash"),
              integer("revision"), integer("is_actual", "1"), blob("data"), integer("db_version", "0"),
              integer("is_published", "0"), integer("is_video_enabled", "1"), integer("is_photo_enabled", "1"),
              integer("color_type", "0"), integer("film_type", "0")}},
            {"time_keys", {row_key(), integer("instance_id"), integer("updated_at"), integer("hash"), integer("time")}},
            {"instance", {row_key(), integer("instance_id"), integer("updated_at"), integer("hash")}},
        },
        {
            {"idx_profiles_table_id", "profiles", {"id", "revision"}},
            {"idx_profiles_table_ordered_index", "profiles", {"ordered_index"}},
            {"idx_profiles_table_hash", "profiles", {"hash"}},
            {"idx_profiles_table_db_version", "profiles", {"db_version"}},
            {"idx_profiles_actual", "profiles", {"hash", "is_actual", "db_version"}},
            {"idx_time_keys_time", "time_keys", {"instance_id", "time"}},
            {"idx_instance", "instance", {"index"}},
            {"idx_instance_hash", "instance", {"hash"}},
        }};
    return instance;
}

// Delegates with the film file name; print::ProfileStorage passes its own name to the protected
// constructor.
ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : ProfileStorage(folder, "film_profiles_1_4.db", read_only) {}

// Errors inside the try are only logged, so the object is still built. A read-only catalogue never
// runs init, so it never writes, synchronises or renumbers.
ProfileStorage::ProfileStorage(const std::string& folder, const std::string& file_name, bool read_only)
    : read_only_(read_only), folder_(folder), file_name_(file_name), path_(folder + "/" + file_name) {
    try {
        if (check_access(folder_, access_mode::read))
            log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(),
                      "storage container dir is not created", folder_.c_str(), __FILE__, __LINE__);
        if (!read_only_) {
            std::lock_guard<std::mutex> lock(mutex_);
            init();
        }
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
    }
}

ProfileStorage::~ProfileStorage() = default;

// Only init asks for synchronisation. Even then OncePerFile runs it at most once per path, and a
// read-only connection never runs it.
SQLite::Database ProfileStorage::make_storage(bool synchronise) {
    SQLite::Database db = schema::open_catalogue(path_, read_only_);
    if (!read_only_ && synchronise) schema_synchronised().run(path_, [&] { sync_schema(db); });
    return db;
}

// A failed synchronisation is logged and swallowed; the caller goes on with the file as it is.
void ProfileStorage::sync_schema(SQLite::Database& db) {
    log_info(" **** ProfileStorage sync schema: %s", path_.c_str());
    try {
        schema::synchronise(db, catalogue_schema());
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage sync schema error: %s", e.what());
    }
}

// ?1 set to 1 keeps only video-enabled rows, and ?2 set to 1 (test mode) admits unpublished rows.
// For example, with video_only true and test mode off, only rows that are actual, video-enabled
// and published, with db_version of at least -1, are returned. Ordering by id defines the
// positions renumber assigns.
std::vector<ProfileRow> ProfileStorage::list_query(SQLite::Database& db, bool video_only) {
    SQLite::Statement query(db, std::string("SELECT ") + profile_columns +
                                    " FROM profiles WHERE is_actual = 1 AND db_version >= -1"
                                    " AND (is_video_enabled = 1 OR ?1 = 0) AND (is_published = 1 OR ?2 = 1)"
                                    " ORDER BY id ASC");
    query.bind(1, video_only ? 1 : 0);
    query.bind(2, test_mode() ? 1 : 0);
    std::vector<ProfileRow> rows;
    while (query.executeStep()) rows.push_back(row_of(query));
    return rows;
}

// Rewrites every column except the record blob, matching the row by its "index" key; the hash is
// stored with the same signed cast row_of reverses.
void ProfileStorage::update_row(SQLite::Database& db, const ProfileRow& row) {
    SQLite::Statement query(db,
                            "UPDATE profiles SET ordered_index = ?2, updated_at = ?3, id = ?4, caption = ?5, hash = ?6,"
                            " revision = ?7, is_actual = ?8, db_version = ?9, is_published = ?10,"
                            " is_video_enabled = ?11, is_photo_enabled = ?12, color_type = ?13, film_type = ?14"
                            " WHERE \"index\" = ?1");
    query.bind(1, row.index);
    query.bind(2, row.ordered_index);
    query.bind(3, static_cast<std::int64_t>(row.updated_at));
    query.bind(4, row.id);
    query.bind(5, row.caption);
    query.bind(6, static_cast<std::int64_t>(row.hash));
    query.bind(7, static_cast<int>(row.revision));
    query.bind(8, row.is_actual ? 1 : 0);
    query.bind(9, row.db_version);
    query.bind(10, row.is_published ? 1 : 0);
    query.bind(11, row.is_video_enabled ? 1 : 0);
    query.bind(12, row.is_photo_enabled ? 1 : 0);
    query.bind(13, row.color_type);
    query.bind(14, row.film_type);
    query.exec();
}

// Each listed row gets its position in id order: ids "b", "a", "c" become a=0, b=1, c=2. Rows that
// are not listed keep their old ordered_index. Callers run this inside a WriteTransaction so the
// whole renumbering lands together.
void ProfileStorage::renumber(SQLite::Database& db) {
    std::vector<ProfileRow> rows = list_query(db, video_only_);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].ordered_index = static_cast<std::int32_t>(i);
        update_row(db, rows[i]);
    }
}

std::vector<std::string> ProfileStorage::get_profile_ids() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> ids;
    try {
        SQLite::Database db = make_storage(false);
        for (const ProfileRow& row : list_query(db, video_only_)) ids.push_back(row.id);
    } catch (...) {
        log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
    }
    return ids;
}

// Only the id of the record is used, through its hash. Any database error is swallowed and gives
// -1.
std::int32_t ProfileStorage::get_ordered_index(const ProfileInfo& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        SQLite::Database db = make_storage(false);
        SQLite::Statement query(db, "SELECT ordered_index FROM profiles WHERE hash = ?1 AND is_actual = 1");
        query.bind(1, static_cast<std::int64_t>(fnv1a(record.id)));
        if (query.executeStep()) return query.getColumn(0).getInt();
    } catch (const std::exception&) {
    }
    return -1;
}

// Exceptions from opening the file are turned into operation_failed here; errors from the query
// itself are handled in get_profile_by_hash.
Result<ProfileInfo> ProfileStorage::get_profile(const std::string& id, std::int32_t minimum_version) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
        SQLite::Database db = make_storage(false);
        return get_profile_by_hash(db, fnv1a(id), minimum_version);
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    }
}

// Keeps only actual rows whose db_version reaches minimum_version, and takes the highest revision
// among them. Decoding errors from record_of or from_json are caught as std::exception and
// returned as operation_failed.
Result<ProfileInfo> ProfileStorage::get_profile_by_hash(SQLite::Database& db, std::uint64_t hash,
                                                        std::int32_t minimum_version) {
    try {
        SQLite::Statement query(db, schema::select_record(" FROM profiles WHERE hash = ?1 AND is_actual = 1"
                                                           " AND db_version >= ?2 ORDER BY revision DESC"));
        query.bind(1, static_cast<std::int64_t>(hash));
        query.bind(2, minimum_version);
        if (!query.executeStep())
            return make_unexpected(Error(error_codes::not_found, "Film profile has not been found..."));
        ProfileInfo record = ProfileInfo::from_json(schema::record_of(query));
        // A record is refused when its local path does not pass is_safe_local_path, even though
        // its row was found.
        if (!is_safe_local_path(record.local_path)) {
            log_error(true, " **** ProfileStorage[%s] Error: profile %s has an unsafe local path", file_name_.c_str(),
                      record.id.c_str());
            return make_unexpected(Error(error_codes::operation_failed,
                                         format_error_message("profile %s has an unsafe local path", record.id.c_str())));
        }
        return record;
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
        return make_unexpected(Error(error_codes::operation_failed, e.what()));
    } catch (...) {
        log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
        return make_unexpected(Error(error_codes::operation_failed, "unknown"));
    }
}

Error ProfileStorage::update_profile(const ProfileInfo& record, bool force) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked before opening, so a read-only catalogue never opens a connection here.
    if (read_only_) return Error(error_codes::not_parsed, "Profile db is read only");
    try {
        SQLite::Database db = make_storage(false);
        return update_profile(db, record, force);
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
        return Error(error_codes::operation_failed, e.what());
    }
}

Error ProfileStorage::update_profile(SQLite::Database& db, const ProfileInfo& record, bool force) {
    if (read_only_) return Error(error_codes::not_parsed, "Profile db is read only");
    const std::uint64_t hash = fnv1a(record.id);
    try {
        // the check and the write are one unit: another writer cannot slip in between
        schema::WriteTransaction transaction(db, "update_profile");
        SQLite::Statement newest(db,
                                 "SELECT revision, db_version, is_published FROM profiles WHERE hash = ?1"
                                 " AND is_actual = 1 ORDER BY revision DESC LIMIT 1");
        newest.bind(1, static_cast<std::int64_t>(hash));
        // Skips the write only when the newest actual row has a revision at least as high, a
        // db_version of at least current_row_version, and the same published flag, and force is
        // off. With a stored revision 3 at version 1101 that is published, a published record of
        // revision 2 is skipped, while revision 4 or a change in the published flag is written.
        if (newest.executeStep() && record.revision <= newest.getColumn(0).getInt() &&
            newest.getColumn(1).getInt() >= current_row_version &&
            (newest.getColumn(2).getInt() != 0) == record.is_published && !force) {
            log_info(" **** ProfileStorage[%s] profile %s is actual", file_name_.c_str(), record.id.c_str());
            return {};
        }
        // Resets the lookup so the statement no longer holds its place in the table before the
        // rows are deleted and inserted.
        newest.reset();
        // Encoded before anything is changed, so an encoding failure throws while the old rows are
        // still intact.
        const std::vector<std::uint8_t> data = encode_record(ProfileInfo::to_json(record));
        // delete, insert and renumber stand or fall together
        SQLite::Statement remove(db, "DELETE FROM profiles WHERE id = ?1 AND revision <= ?2");
        remove.bind(1, record.id);
        remove.bind(2, record.revision);
        remove.exec();
        // ordered_index starts at 0 and is set by renumber below; the new row is actual and
        // carries current_row_version.
        SQLite::Statement insert(db,
                                 "INSERT INTO profiles (ordered_index, updated_at, id, caption, hash, revision, is_actual,"
                                 " data, db_version, is_published, is_video_enabled, is_photo_enabled, color_type,"
                                 " film_type) VALUES (0, ?1, ?2, ?3, ?4, ?5, 1, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        insert.bind(1, static_cast<std::int64_t>(current_time()));
        insert.bind(2, record.id);
        insert.bind(3, record.caption);
        insert.bind(4, static_cast<std::int64_t>(hash));
        // The cast through uint16 keeps the stored revision within 0..65535, as ProfileRow holds
        // it; 65537 would be stored as 1.
        insert.bind(5, static_cast<int>(static_cast<std::uint16_t>(record.revision)));
        insert.bind(6, data.data(), static_cast<int>(data.size()));
        insert.bind(7, current_row_version);
        insert.bind(8, record.is_published ? 1 : 0);
        insert.bind(9, record.is_video_enabled ? 1 : 0);
        insert.bind(10, record.is_photo_enabled ? 1 : 0);
        insert.bind(11, record.color_type);
        insert.bind(12, record.film_type);
        insert.exec();
        renumber(db);
        // Any exception before this point leaves the transaction uncommitted, so its destructor
        // rolls back the delete and the insert.
        transaction.commit();
        log_info(" **** ProfileStorage[%s] profile %s is updated", file_name_.c_str(), record.id.c_str());
        return {};
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
        return Error(error_codes::operation_failed, e.what());
    } catch (...) {
        log_error(true, " **** ProfileStorage[%s] Error: %s", file_name_.c_str(), "unknown");
        return Error(error_codes::operation_failed, "unknown");
    }
}

// Pass 1 runs under one write transaction and pass 2 under another, each on its own connection.
void ProfileStorage::init() {
    // Pass 1: each row is actual while the newest record of its profile names a readable file. The rows
    // are read under the write lock, so that no other writer changes them before they are rewritten.
    {
        SQLite::Database db = make_storage(true);
        // Held in an optional so the transaction can begin inside the first try and still cover
        // the second; if BEGIN fails, init returns.
        std::optional<schema::WriteTransaction> transaction;
        std::vector<ProfileRow> rows;
        try {
            transaction.emplace(db, "revalidate");
            SQLite::Statement query(db, std::string("SELECT ") + profile_columns + " FROM profiles ORDER BY id ASC");
            while (query.executeStep()) rows.push_back(row_of(query));
        } catch (const std::exception& e) {
            log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(), e.what(), path_.c_str(),
                      __FILE__, __LINE__);
            return;
        }
        // With no rows there is nothing to re-validate or renumber, so pass 2 is skipped as well.
        if (rows.empty()) return;
        try {
            for (ProfileRow& row : rows) {
                std::optional<ProfileInfo> record = newest_record(db, row.hash);
                // The folder and local_path are joined with no separator added; with no record the
                // file name is empty.
                const std::string file = record ? folder_ + record->local_path : std::string();
                // A row stops being actual when its newest record is missing or undecodable, its
                // path is refused, or its file is unreadable. It becomes actual again once all
                // three hold.
                row.is_actual = record && is_safe_local_path(record->local_path) && path_accessible(file, access_mode::read);
                update_row(db, row);
                // A negative expand_mode means the expand settings were never filled in. They are
                // read from the XMP file and the record is forced back through update_profile on
                // this connection, inside the open transaction. The Error that call returns is not
                // checked.
                if (record && row.is_actual && record->expand_mode < 0) {
                    const Result<MLutXmpFile> attributes = read_mlut_xmp_attributes(file);
                    if (attributes) {
                        record->expand_mode = attributes->get_expand_blending_mode();
                        record->expand_impact = attributes->get_expand_impact();
                        update_profile(db, *record, true);
                    }
                }
            }
            // Committed only after every row; an exception skips this, and leaving the scope rolls
            // back all of pass 1.
            transaction->commit();
        } catch (const SQLite::Exception& e) {
            log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(), e.what(), path_.c_str(),
                      __FILE__, __LINE__);
        } catch (const std::exception& e) {
            log_error(true, " **** ProfileStorage[%s] Error: %s: %s:%i", file_name_.c_str(), e.what(), __FILE__,
                      __LINE__);
        }
    }
    // Pass 2: the list positions.
    try {
        // Runs even when pass 1 failed after its rows were read, because those errors are only
        // logged; only a failed read or an empty table returns early.
        SQLite::Database db = make_storage(false);
        schema::WriteTransaction transaction(db, "renumber");
        renumber(db);
        transaction.commit();
    } catch (const SQLite::Exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s %s %s:%i", file_name_.c_str(), e.what(), path_.c_str(),
                  __FILE__, __LINE__);
    } catch (const std::exception& e) {
        log_error(true, " **** ProfileStorage[%s] Error: %s: %s:%i", file_name_.c_str(), e.what(), __FILE__, __LINE__);
    }
}

} // namespace quenatix::platform::film

namespace quenatix::platform::print {

// Same code and schema as the film catalogue, with only the file name changed; the shared
// OncePerFile map keeps the two paths apart.
ProfileStorage::ProfileStorage(const std::string& folder, bool read_only)
    : film::ProfileStorage(folder, "print_profiles_1_4.db", read_only) {}

} // namespace quenatix::platform::print
