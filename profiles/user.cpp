/*
 * Builds a user's profile container. posix::UserHolder works out the user folder and creates it
 * under a lock shared by the process. The public UserHolder wraps that with the flags. User then
 * opens the camera, film and print storages on the finished folder and answers id lookups through
 * them. The storages are built only after the folder creation has been attempted, since the base
 * constructors run first.
 */
#include "profiles/user.h"

#include <mutex>

#include "gpu/base/log.h"
#include "gpu/base/utils.h"

namespace quenatix::platform {

namespace {
// Shared by every container of the process: two containers may share a folder.
std::mutex& container_mutex() {
    // A function-local static is built once even when first reached from several threads at once.
    static std::mutex mutex;
    return mutex;
}
} // namespace

namespace posix {

// user_folder_ starts as the local data folder and is only completed by init_container.
UserHolder::UserHolder(const std::string& container_name)
    : container_name_(container_name), user_folder_(get_user_local_folder()) {
    init_container();
}

const std::string& UserHolder::get_container_name() const { return container_name_; }
const std::string& UserHolder::get_user_folder() const { return user_folder_; }
UserHolder::~UserHolder() = default;

void UserHolder::init_container() {
    user_folder_ += "/quenatix/" + container_name_;
    std::lock_guard<std::mutex> lock(container_mutex());
    // A failure is only logged. Construction still succeeds and the folder path stays set, so the
    // storages are later opened on a folder that may not exist.
    if (const Error error = create_directories(user_folder_))
        log_error(true, "UserWin container storage %s could not be created: %s", user_folder_.c_str(),
                  error.message().c_str());
}

} // namespace posix

UserHolder::UserHolder(const std::string& container_name, std::int32_t flags)
    : flags_(flags), impl_(std::make_shared<impl::UserHolder>(container_name)) {}

const std::string& UserHolder::get_container_name() const { return impl_->get_container_name(); }
const std::string& UserHolder::get_user_folder() const { return impl_->get_user_folder(); }
UserHolder::~UserHolder() = default;

User::User(const std::string& container_name, std::int32_t flags) : UserHolder(container_name, flags) {
    create_storages();
}

// Releases the container's references in the same order member destruction would use. A storage
// shared elsewhere lives on.
User::~User() {
    camera_.reset();
    print_.reset();
    film_.reset();
}

void User::create_storages() {
    const std::string& folder = get_user_folder();
    const std::int32_t flags = get_flags();
    camera_ = std::make_shared<camera::ProfileStorage>(folder, (flags & user_flags::camera_read_only) != 0);
    film_ = std::make_shared<film::ProfileStorage>(folder, (flags & user_flags::film_read_only) != 0);
    // Print follows the film flag, which covers both the film and the print catalogues.
    print_ = std::make_shared<print::ProfileStorage>(folder, (flags & user_flags::film_read_only) != 0);
}

std::string User::get_camera_lut_folder(bool suffix_only) const {
    // With suffix_only only the part below the user folder comes back, e.g. "/LUTs/camera".
    return suffix_only ? "/LUTs/camera" : get_user_folder() + "/LUTs/camera";
}
std::string User::get_camera_cache_folder() const { return get_user_folder() + "/LUTs/camera/cache"; }
std::string User::get_film_lut_folder(bool suffix_only) const {
    return suffix_only ? "/LUTs/film" : get_user_folder() + "/LUTs/film";
}
std::string User::get_film_cache_folder() const { return get_user_folder() + "/LUTs/film/cache"; }
std::string User::get_print_lut_folder(bool suffix_only) const {
    return suffix_only ? "/LUTs/print" : get_user_folder() + "/LUTs/print";
}
std::string User::get_print_cache_folder() const { return get_user_folder() + "/LUTs/print/cache"; }

namespace {
template <class Record>
Result<states::StoredProfile> stored(Result<Record> record) {
    // The store's error passes through unchanged; a hit keeps only the id and local path.
    if (!record) return make_unexpected(record.error());
    return states::StoredProfile{record->id, record->local_path};
}
} // namespace

Result<states::StoredProfile> User::find_film_profile(const std::string& id) const {
    return stored(film_->get_profile(id, -1));
}

Result<states::StoredProfile> User::find_camera_profile(const std::string& id) const {
    return stored(camera_->get_profile(id, -1));
}

} // namespace quenatix::platform
