#pragma once
// Catalogue records: the JSON objects that the catalogue rows carry as MessagePack in their `data` column.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenatix::platform {

struct ProfileInfoBase {
    std::string id;
    std::string url;
    std::uint64_t file_size = 0;
    std::int32_t revision = 0;
    std::int64_t updated_at = 0;
    // relative to the user folder, which is put right in front of it
    std::string local_path;
    std::string caption;
    std::string description;
    std::string author;
    std::string maintainer;
    std::string tags;
    bool is_published = false;
    bool is_photo_enabled = true;
    bool is_video_enabled = true;
};

namespace film {

struct ProfileInfo : ProfileInfoBase {
    std::uint32_t download_count = 0;
    std::int64_t datetime = 0;
    std::uint32_t iso_index = 0;
    // below 0 until it has been read from the profile file
    std::int32_t expand_mode = -1;
    float expand_impact = 0.0f;
    std::int32_t color_type = 0;
    std::int32_t film_type = 0;
    std::uint32_t exports_count = 0;
    std::uint32_t exports_files = 0;

    // Throws nlohmann's errors for a missing required key or a value of the wrong type.
    static ProfileInfo from_json(const nlohmann::json& json);
    static nlohmann::json to_json(const ProfileInfo& record);
    // A copy through the JSON form.
    static ProfileInfo assign(const ProfileInfo& record);
};

} // namespace film

namespace camera {

// Every key is optional; a value that is not an object leaves the defaults.
struct ProfileInfo : ProfileInfoBase {
    std::string vendor_id;
    std::string model_id;
    std::string format_id;

    static ProfileInfo from_json(const nlohmann::json& json);
};

struct VendorInfo {
    std::string id;
    std::string name;
    std::string caption;
    std::string description;

    static VendorInfo from_json(const nlohmann::json& json);
    static nlohmann::json to_json(const VendorInfo& record);
};

struct ModelInfo {
    std::string id;
    std::string name;
    std::string caption;
    std::string description;
    std::vector<std::string> formats;
    std::string vendor_id;

    static ModelInfo from_json(const nlohmann::json& json);
    static nlohmann::json to_json(const ModelInfo& record);
};

} // namespace camera

// A record's `local_path` names a file under the user folder, which is put right in front of it: it
// starts with its one separator, and has no ".." component, no NUL byte, no drive letter and no UNC form.
bool is_safe_local_path(const std::string& local_path);

// The largest `data` column a record can fill. Keys, numbers and flags take under 1 KiB in any record (a
// film record has the most: 25 keys of at most 16 bytes, numbers of at most 9 bytes). The rest is texts,
// 11 at most (a camera profile): ids, captions, a URL, a path relative to the user folder (4 KiB at most
// on the systems we run on), a description. Granting each 64 KiB, far more than any caption or
// description a catalogue shows, makes 704 KiB; a model's format list holds a few dozen short ids.
// Rounded up to 1 MiB as the margin: a larger column is no record, and is refused before it is copied
// or decoded.
constexpr std::size_t max_record_bytes = std::size_t(1) << 20;

// Throws the decoder's parse error for a column larger than `max_record_bytes`.
void check_record_size(std::uint64_t bytes);

// A `data` column: exactly one MessagePack value (strict) of at most `max_record_bytes`, errors thrown.
nlohmann::json decode_record(const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> encode_record(const nlohmann::json& json);

} // namespace quenatix::platform
