#pragma once
// The camera profile catalogue: vendors, their models and the camera profiles (input LUTs) of the
// user, in a SQLite file of the user folder. The plug-in opens it read-only; a writable catalogue keeps
// its schema in step and fills missing hashes when it is opened.
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/catalogue_schema.h"
#include "profiles/profile_info.h"

namespace quenatix::platform::camera {

// The tables `profiles`, `formats`, `models` and `vendors` with their eight indexes; `updated_at`
// defaults to `build_time`, written into the table definitions as a number.
schema::Schema catalogue_schema(std::time_t build_time);

class ProfileStorage {
public:
    ProfileStorage(const std::string& folder, bool read_only);
    virtual ~ProfileStorage();

    // Each list is complete or, after any error, empty; published rows only unless in test mode.
    std::vector<VendorInfo> get_vendors();
    std::vector<ModelInfo> get_models(const std::string& vendor_id);
    std::vector<ProfileInfo> get_profiles(const std::string& vendor_id, const std::string& model_id,
                                          std::int32_t minimum_version);
    // 602 when no row has the id, 400 for database or decoding errors and for a record whose local path
    // leaves the user folder.
    Result<ProfileInfo> get_profile(const std::string& id, std::int32_t minimum_version);

    const std::string& get_database_path() const { return path_; }
    bool is_read_only() const { return read_only_; }

private:
    SQLite::Database make_storage();
    // Runs a list query under the store mutex; parameter 1 is the test-mode flag.
    template <class Record, class Bind>
    std::vector<Record> list(const std::string& sql, Bind bind);
    Result<ProfileInfo> get_profile_by_hash(SQLite::Database& db, std::uint64_t hash, std::int32_t minimum_version);
    void rehash_rows();

    bool read_only_;
    std::string folder_;
    std::string path_;
    // read once, at construction
    bool test_mode_;
    std::mutex mutex_;
};

} // namespace quenatix::platform::camera
