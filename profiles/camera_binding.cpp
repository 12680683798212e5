/*
 * Points the state's camera profile at a catalogue entry and always stores the id. For a camera
 * input space, get_profile with minimum version -1 supplies the record that fills the LUT file.
 * is_exist is true when check_access returns zero for the profile path.
 */
#include "profiles/camera_binding.h"

#include "gpu/base/utils.h"

namespace quenatix {

Error bind_camera_profile(State& state, const std::string& id, const platform::User& user) {
    states::CLutFile& profile = state.input.camera.profile;
    profile.id = id;
    if (state.input.space.type != QNTX_Camera) return {};
    profile.set_cache_dir_path(user.get_camera_cache_folder());
    profile.set_storage_dir_path(user.get_user_folder());
    Result<platform::camera::ProfileInfo> record = user.get_camera_storage()->get_profile(id, -1);
    if (!record) return record.error();
    profile.assign_record(record.value());
    state.input.camera.enabled = true;
    profile.is_exist = !check_access(profile.get_path(), 4);
    state.film.compression_enabled = false;
    return {};
}

} // namespace quenatix
