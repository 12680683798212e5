#pragma once
// Catalogue records: the JSON objects that the catalogue rows carry as MessagePack in their `data` column.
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

// A `data` column: exactly one MessagePack value (strict), errors thrown.
nlohmann::json decode_record(const std::vector<std::uint8_t>& data);
std::vector<std::uint8_t> encode_record(const nlohmann::json& json);

} // namespace quenatix::platform
