#pragma once
// Process-wide constants and the switches that the plug-in's load action sets once.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/math/vector.h"

namespace quenatix {

// Looked up in the film store when the film page has no profile id of its own.
extern const std::string default_film_profile_id;
// One colour per false-colour zone, zone 0 first.
extern const std::vector<math::float3> false_color_palette;
// Key of the profile payload cipher; always 32 bytes.
extern const std::vector<std::uint8_t> profile_payload_key;
// Initialisation vector of the same cipher, for profile payloads and disk-cache files alike; 8 bytes.
extern const std::vector<std::uint8_t> profile_payload_iv;

// r, g, b of every zone in zone order: 48 floats.
std::vector<float> false_color_palette_values();

// Which working space heads the input colour-space list.
namespace color_space_modes {
constexpr std::int32_t none = 0;               // not set yet: the standard list
constexpr std::int32_t zero_matrix_gamma = 1;  // the standard list, with the zero-matrix gamma function
constexpr std::int32_t aces_linear = 2;        // one ACES linear entry only
constexpr std::int32_t aces_cct = 3;           // one ACEScct entry only
constexpr std::int32_t standard = 4;           // what the load action sets: Rec.709, Rec.2020, Apple gamma
} // namespace color_space_modes
std::int32_t color_space_mode();
void set_color_space_mode(std::int32_t mode);
// Whether the input list offers the camera entry.
bool camera_input_enabled();
void set_camera_input_enabled(bool enabled);
// The false-colour kernel's overlay flags: its overlays are flipped horizontally in one mode and
// vertically in the other, and drawn as they are in any other.
namespace false_color_modes {
constexpr std::int32_t none = 0;
constexpr std::int32_t flip_horizontal = 999;
constexpr std::int32_t flip_vertical = 1000;  // what the load action sets
} // namespace false_color_modes
std::int32_t false_color_mode();
void set_false_color_mode(std::int32_t mode);
// Whether the input list offers the further input spaces.
bool extended_input_spaces_enabled();
void set_extended_input_spaces_enabled(bool enabled);

} // namespace quenatix
