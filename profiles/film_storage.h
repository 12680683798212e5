#pragma once
// The film and print profile catalogues: SQLite files in the user folder listing the film profiles of
// the user, one row per profile revision. The plug-in opens them read-only; a writable catalogue keeps
// its schema in step, re-validates its rows when it is opened and stores records.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/catalogue_schema.h"
#include "profiles/profile_info.h"

namespace quenatix::platform::film {

// Rows written by the current schema carry this version.
constexpr std::int32_t current_row_version = 1101;

// One row of the `profiles` table, without its record (`data`): rows are listed and rewritten in bulk,
// while a record is read, bounded, only where it is decoded.
struct ProfileRow {
    std::int32_t index = 0;
    std::int32_t ordered_index = 0;
    std::int64_t updated_at = 0;
    std::string id;
    std::string caption;
    std::uint64_t hash = 0;
    std::uint16_t revision = 0;
    bool is_actual = true;
    std::int32_t db_version = 0;
    bool is_published = false;
    bool is_video_enabled = true;
    bool is_photo_enabled = true;
    std::int32_t color_type = 0;
    std::int32_t film_type = 0;
};

// The tables `profiles`, `time_keys` and `instance` with their eight indexes.
const schema::Schema& catalogue_schema();

class ProfileStorage {
public:
    ProfileStorage(const std::string& folder, bool read_only);
    virtual ~ProfileStorage();

    // Ids of the listed rows (actual, video-enabled, published or test mode), ascending; empty on errors.
    std::vector<std::string> get_profile_ids();
    // The list position of the record's id; -1 when it is not listed or on errors.
    std::int32_t get_ordered_index(const ProfileInfo& record);
    // The newest actual revision of the id: 602 when there is none, 400 for database or decoding errors
    // and for a record whose local path leaves the user folder.
    Result<ProfileInfo> get_profile(const std::string& id, std::int32_t minimum_version);
    // Stores the record unless an actual row of it is up to date (force writes anyway): 604 for a
    // read-only catalogue, 400 on errors, when nothing of the old rows is lost.
    Error update_profile(const ProfileInfo& record, bool force);

    const std::string& get_database_path() const { return path_; }
    const std::string& get_file_name() const { return file_name_; }
    bool is_read_only() const { return read_only_; }

protected:
    ProfileStorage(const std::string& folder, const std::string& file_name, bool read_only);

private:
    // A fresh connection for every call; read-only catalogues open the file read-only.
    SQLite::Database make_storage(bool synchronise);
    void sync_schema(SQLite::Database& db);
    Result<ProfileInfo> get_profile_by_hash(SQLite::Database& db, std::uint64_t hash, std::int32_t minimum_version);
    std::vector<ProfileRow> list_query(SQLite::Database& db, bool video_only);
    void update_row(SQLite::Database& db, const ProfileRow& row);
    Error update_profile(SQLite::Database& db, const ProfileInfo& record, bool force);
    void renumber(SQLite::Database& db);
    void init();

    bool read_only_;
    std::string folder_;
    std::string file_name_;
    std::string path_;
    bool video_only_ = true;
    std::mutex mutex_;
};

} // namespace quenatix::platform::film

namespace quenatix::platform::print {

class ProfileStorage : public film::ProfileStorage {
public:
    ProfileStorage(const std::string& folder, bool read_only);
};

} // namespace quenatix::platform::print
