#include "profiles/profile_disk_cache.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <streambuf>

#include <nlohmann/json.hpp>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "gpu/binary_cache_folder.h"
#include "profiles/blowfish.h"
#include "profiles/xmp_profile_reader.h"

namespace quenatix {

namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Members beside "meta" and "lut_count": readers that do not know them ignore them.
constexpr const char* source_size_member = "source_size";
constexpr const char* source_time_member = "source_modified";

std::string cache_file_base(const std::string& cache_dir, const char* prefix, const std::string& path) {
    std::string base = cache_dir;
    if (base.empty() || base.back() != '/') base += '/';
    return base + prefix + std::to_string(fnv1a(path));
}

// --- reading ----------------------------------------------------------------------------------------

// A ".meta" file holds the attributes of one profile file, which is no larger than this; a larger one is
// taken for damage (a miss: the profile file is read again).
constexpr std::uint64_t max_meta_bytes = xmp_profile::max_film_file_bytes;

// Reads a text in place, without a copy of it.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

// One JSON value from the start of the file (what follows it is ignored); nothing when the file cannot
// be read or does not start with a whole value.
std::optional<json> read_meta(const std::string& file) {
    std::string text;
    if (xmp_profile::read_text_file(file, max_meta_bytes, text) != xmp_profile::FileRead::read) return std::nullopt;
    TextBuffer buffer(text);
    std::istream stream(&buffer);
    json meta;
    try {
        stream >> meta;
    } catch (const std::exception&) {
        // a cut or garbled file
        return std::nullopt;
    }
    if (!meta.is_object()) return std::nullopt;
    return meta;
}

// A non-negative whole number below 2^63, from any JSON number.
std::optional<std::uint64_t> count_member(const json& meta, const char* name) {
    const auto found = meta.find(name);
    if (found == meta.end() || !found->is_number()) return std::nullopt;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    if (found->is_number_integer()) {
        const std::int64_t value = found->get<std::int64_t>();
        return value < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(value));
    }
    const double value = std::trunc(found->get<double>());
    if (!(value >= 0.0 && value < 9.2e18)) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

bool made_from(const json& meta, const SourceStamp& source) {
    const auto size = meta.find(source_size_member);
    const auto time = meta.find(source_time_member);
    if (size == meta.end() || time == meta.end() || !size->is_number_integer() || !time->is_number_integer())
        return false;
    return size->get<std::uint64_t>() == source.size && time->get<std::int64_t>() == source.modified;
}

// Every element must carry text "key" and "value"; later keys replace earlier ones.
std::optional<XmpAttributeMap> attributes_of(const json& meta) {
    const auto list = meta.find("meta");
    if (list == meta.end() || !list->is_array()) return std::nullopt;
    XmpAttributeMap attributes;
    for (const json& element : *list) {
        if (!element.is_object()) return std::nullopt;
        const auto key = element.find("key");
        const auto value = element.find("value");
        if (key == element.end() || value == element.end() || !key->is_string() || !value->is_string())
            return std::nullopt;
        attributes[key->get<std::string>()] = std::make_unique<Exiv2::XmpTextValue>(value->get<std::string>());
    }
    return attributes;
}

// The deciphered image of one LUT file; nothing when the file is missing, cut or not ours.
std::optional<Bytes> read_lut_file(const std::string& file, const Bytes& key) {
    Bytes enciphered;
    if (xmp_profile::read_binary_file(file, xmp_profile::max_cached_lut_bytes, enciphered) != xmp_profile::FileRead::read)
        return std::nullopt;
    Bytes image;
    Blowfish cipher(key);
    if (!cipher.decrypt_strict(enciphered, image)) return std::nullopt;
    return image;
}

// --- the folder ------------------------------------------------------------------------------------

// Earlier builds named an entry's temporaries "<entry file>.tmp<pid>_<n>"; this process writes none.
long earlier_temporary_writer(const std::string& name) {
    if (name.rfind("clut_", 0) != 0 && name.rfind("mlut_", 0) != 0) return -1;
    const std::size_t tmp = name.rfind(".tmp");
    const std::size_t underscore = name.rfind('_');
    if (tmp == std::string::npos || underscore == std::string::npos || underscore < tmp ||
        impl::whole_number(name.substr(underscore + 1)) < 0)
        return -1;
    const long pid = impl::whole_number(name.substr(tmp + 4, underscore - tmp - 4));
    return pid > 0 ? pid : -1;
}

// Once per folder and process: the temporary files of writers that were killed before they renamed
// them go. This process's own stay, for other threads may be writing them.
void sweep_folder(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (swept.count(folder)) return;
        std::error_code error;
        // a folder made later is swept then
        if (!std::filesystem::is_directory(folder, error)) return;
        swept.insert(folder);
    }
    if (const std::size_t removed =
            impl::remove_stale_temporaries(folder, impl::OwnTemporaries::keep) +
            impl::remove_stale_temporaries(folder, impl::OwnTemporaries::remove, earlier_temporary_writer))
        log_info("Profile disk cache %s: %zu temporary files of ended processes removed", folder.c_str(), removed);
}

// --- writing ----------------------------------------------------------------------------------------

class EntryWriter {
public:
    explicit EntryWriter(const Bytes& key) : key_(key) {}
    ~EntryWriter() {
        for (const std::string& file : pending_) std::remove(file.c_str());
    }

    // False when the folder takes no files: nothing is written then, silently.
    bool stage(const std::string& file, const Bytes& bytes) {
        const std::string temporary = impl::temporary_path(file);
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream) return false;
        pending_.push_back(temporary);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stream.close();
        if (!stream) throw std::runtime_error("could not write " + temporary);
        targets_.push_back(file);
        return true;
    }

    bool stage_lut(const std::string& file, const Bytes& image) {
        Bytes enciphered;
        Blowfish cipher(key_);
        cipher.encrypt(image, enciphered);
        return stage(file, enciphered);
    }

    // In staging order, so the ".meta" file, staged last, is the last to appear.
    void commit() {
        for (std::size_t i = 0; i < targets_.size(); ++i)
            if (std::rename(pending_[i].c_str(), targets_[i].c_str()) != 0)
                throw std::runtime_error("could not rename " + pending_[i] + " to " + targets_[i]);
        pending_.clear();
    }

private:
    const Bytes& key_;
    std::vector<std::string> pending_;
    std::vector<std::string> targets_;
};

json meta_of(const XmpAttributeMap& attributes, const SourceStamp& source) {
    json meta = json::object();
    meta["meta"] = json::array();
    for (const auto& [key, value] : attributes) {
        if (!value) continue;
        meta["meta"].push_back({{"key", key}, {"type_id", static_cast<int>(value->typeId())}, {"value", value->toString()}});
    }
    meta[source_size_member] = source.size;
    meta[source_time_member] = source.modified;
    return meta;
}

Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

template <class Stage>
void write_entry(const char* kind, const std::string& folder, const std::string& path, const Bytes& key, Stage stage) {
    if (key.empty()) return;
    try {
        sweep_folder(folder);
        EntryWriter writer(key);
        if (stage(writer)) writer.commit();
    } catch (const std::exception& e) {
        xmp_profile::log_cache_write_error(kind, path, e.what());
    }
}

} // namespace

std::optional<SourceStamp> stamp_of(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    return SourceStamp{static_cast<std::uint64_t>(size),
                       static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

std::string clut_cache_file_base(const std::string& cache_dir, const std::string& path) {
    return cache_file_base(cache_dir, "clut_", path);
}

std::string mlut_cache_file_base(const std::string& cache_dir, const std::string& path) {
    return cache_file_base(cache_dir, "mlut_", path);
}

std::optional<CLutXmpFile> read_clut_cache(const std::string& path, const std::string& cache_dir, const Bytes& key,
                                           const SourceStamp& source) {
    if (key.empty()) return std::nullopt;
    sweep_folder(cache_dir);
    const std::string base = clut_cache_file_base(cache_dir, path);
    const std::optional<json> meta = read_meta(base + ".meta");
    if (!meta || !made_from(*meta, source)) return std::nullopt;
    std::optional<XmpAttributeMap> attributes = attributes_of(*meta);
    if (!attributes) return std::nullopt;
    std::optional<Bytes> clut = read_lut_file(base + ".clut", key);
    // an entry without image sends the reader back to the file, which rewrites it
    if (!clut || clut->empty()) return std::nullopt;
    return CLutXmpFile{path, cache_dir, std::move(*attributes), std::move(*clut)};
}

std::optional<MLutXmpFile> read_mlut_cache(const std::string& path, const std::string& cache_dir, const Bytes& key,
                                           const SourceStamp& source) {
    if (key.empty()) return std::nullopt;
    sweep_folder(cache_dir);
    const std::string base = mlut_cache_file_base(cache_dir, path);
    const std::optional<json> meta = read_meta(base + ".meta");
    if (!meta || !made_from(*meta, source)) return std::nullopt;
    const std::optional<std::uint64_t> count = count_member(*meta, "lut_count");
    if (!count || *count == 0 || *count > max_cached_luts) return std::nullopt;
    std::optional<XmpAttributeMap> attributes = attributes_of(*meta);
    if (!attributes) return std::nullopt;
    MLutXmpFile record{path, cache_dir, std::move(*attributes), {}};
    for (std::uint64_t i = 0; i < *count; ++i) {
        // every LUT the entry names must be there: fewer LUTs would pass the picture through unseen
        std::optional<Bytes> image = read_lut_file(base + ".clut" + std::to_string(i), key);
        if (!image) return std::nullopt;
        record.clut_list.push_back(std::move(*image));
    }
    return record;
}

void write_clut_cache(const CLutXmpFile& record, const Bytes& key, const SourceStamp& source) {
    const std::string base = clut_cache_file_base(record.cache_dir, record.path);
    write_entry("clut", record.cache_dir, record.path, key, [&](EntryWriter& writer) {
        // the text first: the JSON writer refuses attributes that are not UTF-8, before any file is made
        const std::string meta = meta_of(record.attributes, source).dump();
        return writer.stage_lut(base + ".clut", record.clut) && writer.stage(base + ".meta", text_bytes(meta));
    });
}

void write_mlut_cache(const MLutXmpFile& record, const Bytes& key, const SourceStamp& source) {
    const std::string base = mlut_cache_file_base(record.cache_dir, record.path);
    write_entry("mlut", record.cache_dir, record.path, key, [&](EntryWriter& writer) {
        json meta = meta_of(record.attributes, source);
        meta["lut_count"] = record.clut_list.size();
        const std::string text = meta.dump();
        for (std::size_t i = 0; i < record.clut_list.size(); ++i)
            if (!writer.stage_lut(base + ".clut" + std::to_string(i), record.clut_list[i])) return false;
        return writer.stage(base + ".meta", text_bytes(text));
    });
}

} // namespace quenatix
