#pragma once
// What profile binding needs of the per-user profile container: its folders and the film and camera
// profile lookups. The profile stores implement it (platform::User), below which the state cannot see.
#include <string>

#include "gpu/base/error.h"

namespace quenatix::states {

// A profile-store record as far as a binding reads it.
struct StoredProfile {
    std::string id;
    // relative to the user folder
    std::string local_path;
};

class ProfileContainer {
public:
    virtual const std::string& get_user_folder() const = 0;
    virtual std::string get_film_cache_folder() const = 0;
    virtual std::string get_camera_cache_folder() const = 0;
    virtual std::string get_print_cache_folder() const = 0;
    // The newest record of the id of any version, or the store's error (602 when it holds none).
    virtual Result<StoredProfile> find_film_profile(const std::string& id) const = 0;
    virtual Result<StoredProfile> find_camera_profile(const std::string& id) const = 0;
    virtual ~ProfileContainer() = default;
};

} // namespace quenatix::states
