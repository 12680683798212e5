#pragma once
// The per-user profile container: the user folder, the LUT folders of the three profile kinds with
// their cache folders, and the film, print and camera catalogues.
#include <cstdint>
#include <memory>
#include <string>

#include "profiles/camera_storage.h"
#include "profiles/film_storage.h"
#include "state/profile_container.h"

namespace quenatix::platform {

namespace posix {
// The user folder is worked out once: <local data folder>/quenatix/<container name>, created with
// its parents (a failure is only logged).
class UserHolder {
public:
    explicit UserHolder(const std::string& container_name);
    virtual const std::string& get_container_name() const;
    virtual const std::string& get_user_folder() const;
    virtual ~UserHolder();

private:
    void init_container();

    std::string container_name_;
    std::string user_folder_;
};
} // namespace posix

namespace impl {
class UserHolder : public posix::UserHolder {
public:
    using posix::UserHolder::UserHolder;
};
} // namespace impl

namespace user_flags {
// the film and print catalogues are read-only
constexpr std::int32_t film_read_only = 4;
// the camera catalogue is read-only
constexpr std::int32_t camera_read_only = 8;
} // namespace user_flags

class UserHolder {
public:
    UserHolder(const std::string& container_name, std::int32_t flags);
    virtual const std::string& get_container_name() const;
    virtual const std::string& get_user_folder() const;
    virtual ~UserHolder();

    std::int32_t get_flags() const { return flags_; }

private:
    std::int32_t flags_;
    std::shared_ptr<impl::UserHolder> impl_;
};

// Folder texts only compose paths; nothing here creates the LUT folders. The container is what the
// state's profile bindings resolve ids against.
class User : public UserHolder, public states::ProfileContainer {
public:
    User(const std::string& container_name, std::int32_t flags);
    ~User() override;

    const std::string& get_user_folder() const override { return UserHolder::get_user_folder(); }
    virtual std::string get_camera_lut_folder(bool suffix_only) const;
    std::string get_camera_cache_folder() const override;
    virtual std::string get_film_lut_folder(bool suffix_only) const;
    std::string get_film_cache_folder() const override;
    virtual std::string get_print_lut_folder(bool suffix_only) const;
    std::string get_print_cache_folder() const override;

    // Through the stores, any database version.
    Result<states::StoredProfile> find_film_profile(const std::string& id) const override;
    Result<states::StoredProfile> find_camera_profile(const std::string& id) const override;

    // Never null after construction; valid while the container lives.
    camera::ProfileStorage* get_camera_storage() const { return camera_.get(); }
    film::ProfileStorage* get_film_storage() const { return film_.get(); }
    print::ProfileStorage* get_print_storage() const { return print_.get(); }

private:
    void create_storages();

    std::shared_ptr<film::ProfileStorage> film_;
    std::shared_ptr<print::ProfileStorage> print_;
    std::shared_ptr<camera::ProfileStorage> camera_;
};

} // namespace quenatix::platform
