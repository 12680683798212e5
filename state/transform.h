#pragma once
// Records of the geometry tools (transform, warp and their parts). No tool page of this effect fills
// them yet and nothing writes them; they exist so that their class versions (state/serialization.h)
// are registered like those of every other record.
namespace quenatix::states {

struct Angle {};
struct Crop {};
struct Point {};
struct Position {};
struct Translate {};
struct Warp {};
struct Transform {};

} // namespace quenatix::states
