#pragma once
// The camera profile catalogue: vendors, their models and the camera profiles (input LUTs) of the
// user, in a SQLite file of the user folder. The plug-in opens it read-only.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/profile_info.h"

namespace quenatix::platform::camera {

class ProfileStorage {
public:
    ProfileStorage(const std::string& folder, bool read_only);
    virtual ~ProfileStorage();

    // Each list is complete or, after any error, empty; published rows only unless in test mode.
    std::vector<VendorInfo> get_vendors();
    std::vector<ModelInfo> get_models(const std::string& vendor_id);
    std::vector<ProfileInfo> get_profiles(const std::string& vendor_id, const std::string& model_id,
                                          std::int32_t minimum_version);
    // 602 when no row has the id, 400 for database or decoding errors.
    Result<ProfileInfo> get_profile(const std::string& id, std::int32_t minimum_version);

    const std::string& get_database_path() const { return path_; }
    bool is_read_only() const { return read_only_; }

private:
    bool read_only_;
    std::string folder_;
    std::string path_;
    // read once, at construction
    bool test_mode_;
    std::mutex mutex_;
};

} // namespace quenatix::platform::camera
