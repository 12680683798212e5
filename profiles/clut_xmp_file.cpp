/*
 * Loads a camera profile file. load_clut_xmp hands xmp_profile::load the size bound, the cache
 * reader and a callback into parse, while parse_clut_xmp parses text the caller already has. parse
 * decodes the packet with the key, keeps the attributes and one LUT, and fills the disk cache when
 * the file's stamp is known.
 */
#include "profiles/clut_xmp_file.h"

#include "profiles/profile_disk_cache.h"
#include "profiles/xmp_profile_reader.h"

namespace quenatix {

namespace {

constexpr const char* kind = "clut";

Result<CLutXmpFile> parse(const std::string& packet, const std::vector<std::uint8_t>& key, const std::string& path,
                          const std::string& cache_dir, const std::optional<SourceStamp>& stamp) {
    xmp_profile::Packet parsed;
    // a camera file's LUT is item 1; item 2 and later are attributes
    if (!xmp_profile::parse_packet(packet, key, 1, parsed)) return make_unexpected(xmp_profile::not_parsed(kind, path));
    CLutXmpFile record{path, cache_dir, std::move(parsed.attributes), {}};
    // When the packet holds more than one LUT the last is kept; with none the field stays empty.
    if (!parsed.luts.empty()) record.clut = std::move(parsed.luts.back());
    // Without a stamp nothing is cached, because an entry is checked against the size and time it
    // was made from.
    if (stamp && xmp_profile::cache_wanted(cache_dir, key)) write_clut_cache(record, key, *stamp);
    return record;
}

} // namespace

Result<CLutXmpFile> load_clut_xmp(const std::string& path, const std::vector<std::uint8_t>& key,
                                  const std::string& cache_dir) {
    return xmp_profile::load<CLutXmpFile>(kind, path, xmp_profile::max_camera_file_bytes, key, cache_dir,
                                          read_clut_cache,
                                          [&](const std::string& text, const std::optional<SourceStamp>& stamp) {
                                              return parse(text, key, path, cache_dir, stamp);
                                          });
}

Result<CLutXmpFile> parse_clut_xmp(const std::string& packet, const std::vector<std::uint8_t>& key,
                                   const std::string& path, const std::string& cache_dir) {
    // Any exception, stamp_of's included, becomes a not_found error instead of escaping.
    try {
        return parse(packet, key, path, cache_dir, stamp_of(path));
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::not_found, format_error_message("%s", e.what())));
    }
}

} // namespace quenatix
