/*
 * Runs the camera profile's 3D LUT pass when the profile cache yields a LUT texture, and otherwise
 * copies the source to the destination with a pass-through kernel. The profile is looked up on
 * construction and on every update, using the state's profile path, cache directory and input
 * space.
 */
#include "processor/kernels/camera_profile.h"

#include "state/global_settings.h"

namespace quenatix {

namespace {
constexpr std::int32_t profile_direction = 2;  // QNTX_None
} // namespace

CameraProfileKernel::CameraProfileKernel(const void* command_queue, const State& state,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                         const std::string& library_path)
    : StateKernel(command_queue, "kernel_quenatix_camera_profile", State(), source, destination,
                  wait_until_completed, library_path) {
    update(state);
}

void CameraProfileKernel::update(const State& state) {
    options_ = state;
    ProfileRequest request;
    request.command_queue = get_command_queue();
    request.path = state.input.camera.profile.get_path();
    request.cache_dir = state.input.camera.profile.get_cache_dir_path();
    request.key = &profile_payload_key;
    request.space = state.input.space;
    request.direction = profile_direction;
    profile_ = find_camera_profile(request);
}

bool CameraProfileKernel::has_lut() const {
    // False when any link is missing: no profile, no transform or no texture.
    return profile_ && profile_->transform && profile_->transform->get_texture();
}

void CameraProfileKernel::setup(CommandEncoder& encoder) {
    if (has_lut()) encoder.set_texture(profile_->transform->get_texture(), 2);
}

void CameraProfileKernel::process() {
    if (has_lut()) {
        Kernel::process();
        return;
    }
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed()).process();
}

} // namespace quenatix
