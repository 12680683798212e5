#pragma once
// What the camera and film profile readers share: the XMP keys, the walk over a decoded packet that
// deciphers the LUT items with one cipher chain, and the road from the cache to the file.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gpu/base/error.h"
#include "gpu/base/utils.h"
#include "profiles/profile_disk_cache.h"
#include "profiles/xmp_attributes.h"

namespace quenatix::xmp_profile {

// "Xmp.Quenatix.mlutClutList.undo[1]/rdf:"
const std::string& lut_item_prefix();
// "Xmp.Quenatix.mlutAttributes.undo[1]/rdf:"
const std::string& attribute_prefix();
// The LUT item prefix + "clutList[" + number + "]".
std::string lut_item_key(int number);

struct Packet {
    XmpAttributeMap attributes;
    // in decode order
    std::vector<std::vector<std::uint8_t>> luts;
};

// LUT items are those numbered 1 to `lut_items`, and only with a key; every other datum is an
// attribute. False when the packet cannot be decoded.
bool parse_packet(const std::string& text, const std::vector<std::uint8_t>& key, int lut_items, Packet& packet);

// The whole file as text; false when it cannot be opened or read.
bool read_text_file(const std::string& path, std::string& text);
bool read_binary_file(const std::string& path, std::vector<std::uint8_t>& bytes);

// Whether a fresh read should write the cache.
inline bool cache_wanted(const std::string& cache_dir, const std::vector<std::uint8_t>& key) {
    return !cache_dir.empty() && !key.empty();
}

// Cache first (only for a file that exists, a key and a usable folder), then the file. `kind` is "clut"
// or "mlut"; anything thrown becomes Error 602 with its text.
template <class Record, class ReadCache, class Parse>
Result<Record> load(const char* kind, const std::string& path, const std::vector<std::uint8_t>& key,
                    const std::string& cache_dir, ReadCache read_cache, Parse parse) {
    try {
        const std::optional<SourceStamp> stamp = stamp_of(path);
        if (stamp && cache_wanted(cache_dir, key) && path_accessible(cache_dir, access_mode::read_write))
            if (std::optional<Record> hit = read_cache(path, cache_dir, key, *stamp)) return std::move(*hit);
        std::string text;
        if (!read_text_file(path, text))
            return make_unexpected(Error(error_codes::not_found,
                                         format_error_message("%s xmp file %s could not be opened or found", kind,
                                                              path.c_str())));
        return parse(text, stamp);
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::not_found, format_error_message("%s", e.what())));
    }
}

Error not_parsed(const char* kind, const std::string& path);
// A failed cache write: logged, never fatal to the read.
void log_cache_write_error(const char* kind, const std::string& path, const char* what);

} // namespace quenatix::xmp_profile
