#pragma once
// What the camera and film profile readers share: the XMP keys, the walk over a decoded packet that
// deciphers the LUT items with one cipher chain, the bounded reads of profile and cache files, and the
// road from the cache to the file.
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

// Size bounds, so that a damaged or hostile file is refused before a byte is read. The largest LUT we
// take is the 256-entry cube: a square image of 4096 x 4096 texels. Stored without compression at 4
// channels of 32 bits (the float texture it is loaded into keeps no more), plus 1/16 for the headers and
// row overhead of its image format, it stays below:
constexpr std::uint64_t max_lut_image_bytes = std::uint64_t(4096) * 4096 * 4 * 4 / 16 * 17;  // 272 MiB
// A LUT file of the disk cache: that image enciphered, which pads it by one 8-byte block at most.
constexpr std::uint64_t max_cached_lut_bytes = max_lut_image_bytes + 8;
// A LUT item of a profile file: the enciphered image in base64 (4 characters for every 3 bytes), in
// lines of 76 characters that each end in CR LF.
constexpr std::uint64_t max_lut_item_bytes = (max_cached_lut_bytes + 2) / 3 * 4 / 76 * 78 + 78;
// The packet's markup and attributes around its items.
constexpr std::uint64_t max_packet_markup_bytes = std::uint64_t(1) << 20;
// A camera profile file holds one LUT item, a film profile file up to three.
constexpr std::uint64_t max_camera_file_bytes = max_lut_item_bytes + max_packet_markup_bytes;
constexpr std::uint64_t max_film_file_bytes = 3 * max_lut_item_bytes + max_packet_markup_bytes;

enum class FileRead { read, unreadable, too_large };

// The whole of a regular file. Anything else (missing, a folder, a FIFO, a device) is unreadable and
// is never waited on; a file larger than `limit` bytes is refused before it is read.
FileRead read_text_file(const std::string& path, std::uint64_t limit, std::string& text);
FileRead read_binary_file(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes);

// Whether a fresh read should write the cache.
inline bool cache_wanted(const std::string& cache_dir, const std::vector<std::uint8_t>& key) {
    return !cache_dir.empty() && !key.empty();
}

Error not_parsed(const char* kind, const std::string& path);
// A failed cache write: logged, never fatal to the read.
void log_cache_write_error(const char* kind, const std::string& path, const char* what);

// Cache first (only for a file that exists, a key and a usable folder), then the file. `kind` is "clut"
// or "mlut"; a file above `size_limit` bytes cannot hold a profile and is not parsed; anything thrown
// becomes Error 602 with its text.
template <class Record, class ReadCache, class Parse>
Result<Record> load(const char* kind, const std::string& path, std::uint64_t size_limit,
                    const std::vector<std::uint8_t>& key, const std::string& cache_dir, ReadCache read_cache,
                    Parse parse) {
    try {
        const std::optional<SourceStamp> stamp = stamp_of(path);
        if (stamp && cache_wanted(cache_dir, key) && path_accessible(cache_dir, access_mode::read_write))
            if (std::optional<Record> hit = read_cache(path, cache_dir, key, *stamp)) return std::move(*hit);
        std::string text;
        switch (read_text_file(path, size_limit, text)) {
        case FileRead::read:
            return parse(text, stamp);
        case FileRead::too_large:
            return make_unexpected(not_parsed(kind, path));
        case FileRead::unreadable:
            break;
        }
        return make_unexpected(Error(error_codes::not_found,
                                     format_error_message("%s xmp file %s could not be opened or found", kind,
                                                          path.c_str())));
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::not_found, format_error_message("%s", e.what())));
    }
}

} // namespace quenatix::xmp_profile
