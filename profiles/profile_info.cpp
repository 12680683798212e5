/*
 * Converts catalogue records between nlohmann JSON and the record structs, checks their local
 * paths, and turns records to and from MessagePack columns. Film records are strict: the required
 * keys are read first and throw when absent or of the wrong type, then the optional ones fill in.
 * Camera, vendor and model records start from defaults and only overwrite what is present. Film
 * to_json writes every field that from_json reads, including the nested exports object, so its
 * output always parses back.
 */
#include "profiles/profile_info.h"

namespace quenatix::platform {

namespace {

using nlohmann::json;

// Texts must be strings and flags booleans; numbers come from any JSON number (reals truncated).
template <class T>
void read_number(const json& object, const char* key, T& field) {
    // at throws out_of_range for a missing key, so a required number must be present; a present
    // null is not a number and throws type_error.
    const json& value = object.at(key);
    if (!value.is_number()) throw json::type_error::create(302, std::string("type must be number for ") + key, &value);
    // A float is truncated toward zero, e.g. 2.9 becomes 2 and -2.9 becomes -2. Unsigned is tested
    // before signed so that values above the int64 range are read whole before narrowing.
    if (value.is_number_float())
        field = static_cast<T>(value.get<double>());
    else if (value.is_number_unsigned())
        field = static_cast<T>(value.get<std::uint64_t>());
    else
        field = static_cast<T>(value.get<std::int64_t>());
}

// get throws type_error unless the value is a JSON string.
void read_text(const json& object, const char* key, std::string& field) { field = object.at(key).get<std::string>(); }

// Only a real JSON boolean is taken; 0, 1 or "true" throw.
void read_flag(const json& object, const char* key, bool& field) {
    const json& value = object.at(key);
    if (!value.is_boolean()) throw json::type_error::create(302, std::string("type must be boolean for ") + key, &value);
    field = value.get<bool>();
}

// An absent key keeps the field's current value, which is its default in a fresh record. A present
// key, even with a null value, is read strictly and can throw.
template <class T>
void optional_number(const json& object, const char* key, T& field) {
    if (object.contains(key)) read_number(object, key, field);
}
void optional_text(const json& object, const char* key, std::string& field) {
    if (object.contains(key)) read_text(object, key, field);
}
void optional_flag(const json& object, const char* key, bool& field) {
    if (object.contains(key)) read_flag(object, key, field);
}

// tags is written as one string, not an array, to match how read_optional_base reads it back.
void write_base(json& out, const ProfileInfoBase& r) {
    out["id"] = r.id;
    out["url"] = r.url;
    out["file_size"] = r.file_size;
    out["revision"] = r.revision;
    out["updated_at"] = r.updated_at;
    out["local_path"] = r.local_path;
    out["caption"] = r.caption;
    out["description"] = r.description;
    out["author"] = r.author;
    out["maintainer"] = r.maintainer;
    out["tags"] = r.tags;
    out["is_published"] = r.is_published;
    out["is_photo_enabled"] = r.is_photo_enabled;
    out["is_video_enabled"] = r.is_video_enabled;
}

// No base key is required here, unlike the film reader, which demands id, url, file_size,
// revision, author, caption and maintainer.
void read_optional_base(const json& j, ProfileInfoBase& r) {
    optional_text(j, "id", r.id);
    optional_text(j, "url", r.url);
    optional_number(j, "file_size", r.file_size);
    optional_number(j, "revision", r.revision);
    optional_number(j, "updated_at", r.updated_at);
    optional_text(j, "local_path", r.local_path);
    optional_text(j, "caption", r.caption);
    optional_text(j, "description", r.description);
    optional_text(j, "author", r.author);
    optional_text(j, "maintainer", r.maintainer);
    optional_text(j, "tags", r.tags);
    optional_flag(j, "is_published", r.is_published);
    optional_flag(j, "is_photo_enabled", r.is_photo_enabled);
    optional_flag(j, "is_video_enabled", r.is_video_enabled);
}

} // namespace

namespace film {

ProfileInfo ProfileInfo::from_json(const json& j) {
    // The error has the same type and id 302 that nlohmann raises itself, so callers catch one
    // kind of failure.
    if (!j.is_object()) throw json::type_error::create(302, "type must be object, but is " + std::string(j.type_name()), &j);
    ProfileInfo r;
    read_text(j, "id", r.id);
    read_text(j, "author", r.author);
    read_text(j, "caption", r.caption);
    read_text(j, "maintainer", r.maintainer);
    read_number(j, "revision", r.revision);
    read_text(j, "url", r.url);
    read_number(j, "file_size", r.file_size);
    read_number(j, "datetime", r.datetime);
    optional_number(j, "download_count", r.download_count);
    // When exports is present, count and files are both required. A non-object exports throws from
    // at.
    if (j.contains("exports")) {
        const json& exports = j.at("exports");
        read_number(exports, "count", r.exports_count);
        read_number(exports, "files", r.exports_files);
    }
    optional_number(j, "updated_at", r.updated_at);
    optional_text(j, "description", r.description);
    optional_text(j, "tags", r.tags);
    optional_text(j, "local_path", r.local_path);
    optional_flag(j, "is_published", r.is_published);
    optional_flag(j, "is_photo_enabled", r.is_photo_enabled);
    optional_flag(j, "is_video_enabled", r.is_video_enabled);
    optional_number(j, "ISO_index", r.iso_index);
    optional_number(j, "expand_mode", r.expand_mode);
    optional_number(j, "expand_impact", r.expand_impact);
    optional_number(j, "color_type", r.color_type);
    optional_number(j, "film_type", r.film_type);
    return r;
}

// Keys must match those read in from_json, including the case of "ISO_index", or a round trip
// would drop the value.
json ProfileInfo::to_json(const ProfileInfo& r) {
    json out = json::object();
    write_base(out, r);
    out["download_count"] = r.download_count;
    out["datetime"] = r.datetime;
    out["ISO_index"] = r.iso_index;
    out["expand_mode"] = r.expand_mode;
    out["expand_impact"] = r.expand_impact;
    out["color_type"] = r.color_type;
    out["film_type"] = r.film_type;
    out["exports"] = json{{"count", r.exports_count}, {"files", r.exports_files}};
    return out;
}

// Both steps apply the same rules as storage, so the copy holds exactly what a stored and reloaded
// record would.
ProfileInfo ProfileInfo::assign(const ProfileInfo& record) { return from_json(to_json(record)); }

} // namespace film

namespace camera {

// Lenient only about absence and the outer type: a present key of the wrong type still throws.
ProfileInfo ProfileInfo::from_json(const json& j) {
    ProfileInfo r;
    if (!j.is_object()) return r;
    read_optional_base(j, r);
    optional_text(j, "vendor_id", r.vendor_id);
    optional_text(j, "model_id", r.model_id);
    optional_text(j, "format_id", r.format_id);
    return r;
}

VendorInfo VendorInfo::from_json(const json& j) {
    VendorInfo r;
    if (!j.is_object()) return r;
    optional_text(j, "id", r.id);
    optional_text(j, "name", r.name);
    optional_text(j, "caption", r.caption);
    optional_text(j, "description", r.description);
    return r;
}

json VendorInfo::to_json(const VendorInfo& r) {
    return json{{"id", r.id}, {"name", r.name}, {"caption", r.caption}, {"description", r.description}};
}

ModelInfo ModelInfo::from_json(const json& j) {
    ModelInfo r;
    if (!j.is_object()) return r;
    optional_text(j, "id", r.id);
    optional_text(j, "name", r.name);
    optional_text(j, "caption", r.caption);
    optional_text(j, "description", r.description);
    // formats must be an array of strings, otherwise get throws.
    if (j.contains("formats")) r.formats = j.at("formats").get<std::vector<std::string>>();
    optional_text(j, "vendor_id", r.vendor_id);
    return r;
}

json ModelInfo::to_json(const ModelInfo& r) {
    return json{{"id", r.id},     {"name", r.name},       {"caption", r.caption}, {"description", r.description},
                {"formats", r.formats}, {"vendor_id", r.vendor_id}};
}

} // namespace camera

bool is_safe_local_path(const std::string& local_path) {
    const auto separator = [](char c) { return c == '/' || c == '\\'; };
    // Rejects paths shorter than two characters, paths without a leading separator and a leading
    // pair of separators (the UNC form). For example "/a" passes, while "//srv/x" and "a/b" fail.
    if (local_path.size() < 2 || !separator(local_path[0]) || separator(local_path[1])) return false;
    // ':' only ever appears in a drive letter or a stream name
    if (local_path.find('\0') != std::string::npos || local_path.find(':') != std::string::npos) return false;
    // Walks the components after the leading separator, splitting on either separator. The loop
    // runs while start <= size so that the empty component after a trailing separator is also
    // checked. "/a/../b" fails at "..", while "/a..b" passes because its one component is "a..b".
    std::size_t start = 1;
    while (start <= local_path.size()) {
        std::size_t end = start;
        while (end < local_path.size() && !separator(local_path[end])) ++end;
        if (local_path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

void check_record_size(std::uint64_t bytes) {
    // The error is thrown as a parse error at byte 0, the same type as the decoder's own failures.
    // It takes a 64-bit size so a column can be checked before it is copied.
    if (bytes > max_record_bytes)
        throw nlohmann::json::parse_error::create(
            112, 0,
            "record of " + std::to_string(bytes) + " bytes is larger than any record (" +
                std::to_string(max_record_bytes) + " bytes at most)",
            nullptr);
}

nlohmann::json decode_record(const std::vector<std::uint8_t>& data) {
    check_record_size(data.size());
    // The first flag is strict, so trailing bytes after the one value fail. The second makes
    // malformed input throw rather than return a discarded value.
    return nlohmann::json::from_msgpack(data, true, true);
}

std::vector<std::uint8_t> encode_record(const nlohmann::json& json) { return nlohmann::json::to_msgpack(json); }

} // namespace quenatix::platform
