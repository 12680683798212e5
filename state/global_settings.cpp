/*
 * Defines the process-wide constants declared in the header and keeps the four load-time switches
 * in atomics, so each switch can be read and written from any thread without a data race.
 * false_color_palette_values flattens the sixteen zone colours into one float array.
 */
#include "state/global_settings.h"

#include <atomic>

namespace quenatix {

const std::string default_film_profile_id = "kodak-vision3-250d";

// Sixteen entries, four per row, so false_color_palette_values returns 48 floats; adding a zone
// here changes that count.
const std::vector<math::float3> false_color_palette = {
    {0.28f, 0.16f, 0.31f}, {0.16f, 0.36f, 0.53f}, {0.22f, 0.48f, 0.61f}, {0.30f, 0.59f, 0.65f},
    {0.42f, 0.60f, 0.63f}, {0.51f, 0.55f, 0.48f}, {0.48f, 0.70f, 0.35f}, {0.59f, 0.64f, 0.59f},
    {0.84f, 0.53f, 0.50f}, {0.87f, 0.66f, 0.64f}, {0.85f, 0.86f, 0.78f}, {0.95f, 0.93f, 0.52f},
    {1.00f, 0.97f, 0.33f}, {0.95f, 0.65f, 0.23f}, {0.93f, 0.27f, 0.18f}, {0.80f, 0.10f, 0.05f},
};

namespace {
// 32 bytes, no terminator.
constexpr char payload_key_text[] = "quenatix-tolvenmark-profile-key!";
// sizeof counts the string literal's terminating zero, hence the minus one; profile_payload_key
// below copies exactly the first 32 bytes and leaves the terminator out.
static_assert(sizeof(payload_key_text) - 1 == 32, "the payload key is 32 bytes");
constexpr std::uint8_t payload_iv_bytes[8] = {0x51, 0x75, 0x65, 0x6e, 0x61, 0x74, 0x69, 0x78};

// These start at the defaults that the getters report until the setters below change them.
std::atomic<std::int32_t> color_space_mode_value{color_space_modes::none};
std::atomic<bool> camera_input_enabled_value{true};
std::atomic<std::int32_t> false_color_mode_value{false_color_modes::none};
std::atomic<bool> extended_input_spaces_enabled_value{false};
} // namespace

const std::vector<std::uint8_t> profile_payload_key(payload_key_text, payload_key_text + 32);
const std::vector<std::uint8_t> profile_payload_iv(payload_iv_bytes, payload_iv_bytes + 8);

// Appends each zone's r, g and b in zone order; reserve sizes the buffer once, for example 16
// zones times 3 gives 48 floats.
std::vector<float> false_color_palette_values() {
    std::vector<float> values;
    values.reserve(false_color_palette.size() * 3);
    for (const math::float3& colour : false_color_palette) {
        values.push_back(colour[0]);
        values.push_back(colour[1]);
        values.push_back(colour[2]);
    }
    return values;
}

std::int32_t color_space_mode() { return color_space_mode_value.load(); }
// The stores use relaxed order: each switch is written atomically, but a store orders no other
// memory writes around it.
void set_color_space_mode(std::int32_t mode) { color_space_mode_value.store(mode, std::memory_order_relaxed); }

bool camera_input_enabled() { return camera_input_enabled_value.load(); }
void set_camera_input_enabled(bool enabled) { camera_input_enabled_value.store(enabled, std::memory_order_relaxed); }

std::int32_t false_color_mode() { return false_color_mode_value.load(std::memory_order_relaxed); }
void set_false_color_mode(std::int32_t mode) { false_color_mode_value.store(mode, std::memory_order_relaxed); }

bool extended_input_spaces_enabled() { return extended_input_spaces_enabled_value.load(); }
void set_extended_input_spaces_enabled(bool enabled) {
    extended_input_spaces_enabled_value.store(enabled, std::memory_order_relaxed);
}

} // namespace quenatix
