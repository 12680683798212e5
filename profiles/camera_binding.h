#pragma once
// Binds a camera profile id of the state to its LUT file through the user container.
#include <string>

#include "gpu/base/error.h"
#include "profiles/user.h"
#include "state/state.h"

namespace quenatix {

// Stores the id; for a camera input space looks it up in the camera catalogue and fills the LUT
// file reference (enabling the camera record and switching film compression off). A lookup failure is
// returned unchanged; other input spaces only keep the id.
Error bind_camera_profile(State& state, const std::string& id, const platform::User& user);

} // namespace quenatix
