#pragma once
// The film and print profile catalogues: SQLite files in the user folder listing the film profiles of
// the user, one row per profile revision. Rows are written by the profile-download application; the
// plug-in opens its catalogues read-only and only ever reads them.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/profile_info.h"

namespace quenatix::platform::film {

// Rows written by the current schema carry this version.
constexpr std::int32_t current_row_version = 1101;

class ProfileStorage {
public:
    ProfileStorage(const std::string& folder, bool read_only);
    virtual ~ProfileStorage();

    // Ids of the listed rows (actual, video-enabled, published or test mode), ascending; empty on errors.
    std::vector<std::string> get_profile_ids();
    // The list position of the record's id; -1 when it is not listed or on errors.
    std::int32_t get_ordered_index(const ProfileInfo& record);
    // The newest actual revision of the id: 602 when there is none, 400 for database or decoding errors.
    Result<ProfileInfo> get_profile(const std::string& id, std::int32_t minimum_version);

    const std::string& get_database_path() const { return path_; }
    const std::string& get_file_name() const { return file_name_; }
    bool is_read_only() const { return read_only_; }

protected:
    ProfileStorage(const std::string& folder, const std::string& file_name, bool read_only);

private:
    Result<ProfileInfo> get_profile_by_hash(std::uint64_t hash, std::int32_t minimum_version);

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
