// Profile binding: the profile ids of a state resolved against the user container and the
// print-media list.
#include <exception>

#include "gpu/base/utils.h"
#include "state/print_media.h"
#include "state/profile_container.h"
#include "state/state.h"
#include "state/stream_input.h"

namespace quenatix {

namespace {

// A reference whose id the store or list does not hold names no file at all, so that nothing reads
// the previous profile's LUT under the new id.
void unbind(states::CLutFile& profile) {
    // Keeps the id but empties the local path and the storage folder. The cache folder is left as
    // it was.
    profile.set(profile.id, std::string());
    profile.set_storage_dir_path(std::string());
    profile.is_exist = false;
}

// Looks the reference's id up; on success the reference points at the record's file.
template <class Find>
Error bind_stored(states::CLutFile& profile, const std::string& cache_folder, const std::string& user_folder,
                  Find find) {
    // The folders are set before the lookup, so the cache folder stays in place even when the
    // lookup misses and unbind runs.
    profile.set_cache_dir_path(cache_folder);
    profile.set_storage_dir_path(user_folder);
    Result<states::StoredProfile> record = find(profile.id);
    if (!record) {
        unbind(profile);
        return record.error();
    }
    profile.assign_record(record.value());
    // Checked against the file system at bind time. A record whose file cannot be read binds
    // without error but leaves is_exist false.
    profile.is_exist = path_accessible(profile.get_path(), access_mode::read);
    return {};
}

void apply_media_flags(State& state, const PrintMediaItem& item) {
    state.film.compensate_paper = item.compensate_paper;
    state.film.profile.normalize = item.normalize;
    state.print_options.cineon_print_space = item.cineon_print_space;
}

} // namespace

Error State::bind_film_profile(const std::string& id, const states::ProfileContainer& user) {
    film.profile.id = id;
    return bind_stored(film.profile, user.get_film_cache_folder(), user.get_user_folder(),
                       [&](const std::string& key) { return user.find_film_profile(key); });
}

Error State::bind_print_profile(const std::string& id, const states::ProfileContainer& user) {
    states::CLutFile& profile = print_options.print_media.profile;
    profile.id = id;
    const std::vector<PrintMediaItem> media = get_print_media_list().items();
    // With print disabled, the id is stored but not resolved, and the reference's paths stay as
    // they were. The flags come from the first medium in the list, which is "linear" for the
    // built-in list.
    if (!print_options.enabled) {
        if (!media.empty()) apply_media_flags(*this, media.front());
        return {};
    }
    const PrintMediaItem* match = nullptr;
    for (const PrintMediaItem& item : media) {
        if (item.id == id) {
            match = &item;
            break;
        }
    }
    // An unknown print id is not an error. The reference is unbound, and apply_media_flags is
    // skipped, so the state's media flags keep their earlier values.
    if (!match) {
        unbind(profile);
        return {};
    }
    if (match->is_builtin || match->local_path.empty()) {
        // The whole reference is replaced by a default-constructed one, so no earlier path, folder
        // or normalize value survives; only the id is set again.
        profile = states::CLutFile();
        profile.id = match->id;
        profile.is_exist = false;
    } else {
        profile.set_cache_dir_path(user.get_print_cache_folder());
        // When use_storage_dir is false, the storage folder stays empty. Unlike bind_stored,
        // is_exist is set true without checking the file.
        profile.set_storage_dir_path(match->use_storage_dir ? user.get_user_folder() : std::string());
        profile.set(match->id, match->local_path);
        profile.is_exist = true;
    }
    apply_media_flags(*this, *match);
    return {};
}

Error State::bind_camera_profile(const std::string& id, const states::ProfileContainer& user,
                                 const std::shared_ptr<processor::StreamInput>& list) {
    input.camera.profile.id = id;
    // Only a camera input space looks the profile up. On success it turns the camera on and film
    // compression off. For any other space, a given list replaces input.space with the entry it
    // finds by the space's id.
    if (input.space.type == QNTX_Camera) {
        if (Error error = bind_stored(input.camera.profile, user.get_camera_cache_folder(), user.get_user_folder(),
                                      [&](const std::string& key) { return user.find_camera_profile(key); }))
            return error;
        input.camera.enabled = true;
        film.compression_enabled = false;
        return {};
    }
    if (list) input.space = list->get(list->find_by_id(input.space.id));
    return {};
}

Error State::bind_profiles(const states::ProfileContainer& user, const std::shared_ptr<processor::StreamInput>& list) {
    try {
        // Print binding never returns an error itself, so only a film or camera miss ends the
        // chain early. A film miss skips the print and camera binding entirely.
        if (Error error = bind_film_profile(film.profile.id, user)) return error;
        if (Error error = bind_print_profile(print_options.print_media.profile.id, user)) return error;
        if (Error error = bind_camera_profile(input.camera.profile.id, user, list)) return error;
        return {};
    } catch (const std::exception& e) {
        return Error(error_codes::operation_failed, e.what());
    }
}

} // namespace quenatix
