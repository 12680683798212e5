#pragma once
// The state file: the whole effect state as JSON ({"state": ...}), handed to the LUT-export
// application.
#include <ostream>

#include "gpu/base/error.h"
#include "state/profile_container.h"
#include "state/state.h"

namespace quenatix {

// Writes a copy of `state` whose profiles are bound against `user` (a profile that cannot be bound is
// written as the binding left it). Code 0; 400 with the text of the failure when the writer throws
// or the stream does not take the text, in which case `out` may hold an incomplete file.
Error save_state_json(const State& state, std::ostream& out, const states::ProfileContainer& user);

} // namespace quenatix
