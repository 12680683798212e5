/*
 * Reads film profile XMP packets into MLutXmpFile records and answers attribute queries on them.
 * parse runs the shared packet reader with three LUT items and moves the parsed attributes and LUT
 * images into a record. It then writes a disk cache entry, but only when a source stamp is present
 * and the folder and key want caching. load_mlut_xmp hands parse to the shared loader with
 * read_mlut_cache as its cache reader, while parse_mlut_xmp takes the packet text directly and
 * stamps the path itself. Every getter goes through get_attribute, so each applies the attribute
 * prefix and falls back to a fixed default when the attribute is absent.
 */
#include "profiles/mlut_xmp_file.h"

#include "profiles/profile_disk_cache.h"
#include "profiles/xmp_profile_reader.h"

namespace quenatix {

namespace {

// Label passed to not_parsed and to the shared loader, so errors and cache logs name the film
// kind.
constexpr const char* kind = "mlut";
// items 1 to 3 are LUTs; item 4 and later stay attributes
constexpr int film_lut_items = 3;

Result<MLutXmpFile> parse(const std::string& packet, const std::vector<std::uint8_t>& key, const std::string& path,
                          const std::string& cache_dir, const std::optional<SourceStamp>& stamp) {
    xmp_profile::Packet parsed;
    // On a failed parse nothing is cached and the error carries the kind and the path.
    if (!xmp_profile::parse_packet(packet, key, film_lut_items, parsed))
        return make_unexpected(xmp_profile::not_parsed(kind, path));
    MLutXmpFile record{path, cache_dir, std::move(parsed.attributes), std::move(parsed.luts)};
    // parse_mlut_xmp passes stamp_of(path), which is empty when the path is not a regular file, so
    // such packets are never cached.
    if (stamp && xmp_profile::cache_wanted(cache_dir, key)) write_mlut_cache(record, key, *stamp);
    return record;
}

} // namespace

XmpValuePtr MLutXmpFile::get_attribute(const std::string& short_name) const {
    const auto found = attributes.find(xmp_profile::attribute_prefix() + short_name);
    // A key that is present but holds a null value counts as absent.
    if (found == attributes.end() || !found->second) return nullptr;
    return clone_value(*found->second);
}

std::int32_t MLutXmpFile::get_expand_blending_mode() const {
    const XmpValuePtr value = get_attribute("nsexpandBlendingMode");
    // Component 0 of the value; a missing attribute gives mode 0.
    return value ? static_cast<std::int32_t>(value->toLong(0)) : 0;
}

float MLutXmpFile::get_expand_impact() const {
    const XmpValuePtr value = get_attribute("nsexpandImpact");
    return value ? value->toFloat(0) : 1.0f;
}

std::string MLutXmpFile::get_caption() const {
    const XmpValuePtr value = get_attribute("nscaption");
    return value ? value->toString() : std::string();
}

std::string MLutXmpFile::get_id() const {
    // An id attribute wins even when its text is empty; only a missing one falls through to the
    // caption.
    if (const XmpValuePtr id = get_attribute("nsid")) return id->toString();
    std::string caption = get_caption();
    if (!caption.empty()) return caption;
    // profile paths may use either separator
    const std::size_t separator = path.find_last_of("\\/");
    // Everything after the last slash or backslash, for example "dir\\sub/film.xmp" gives
    // "film.xmp"; a path with no separator is used whole.
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // A path ending in a separator leaves an empty name, so the id is empty and remove_extension
    // is not called.
    return name.empty() ? std::string() : remove_extension(name);
}

Result<MLutXmpFile> load_mlut_xmp(const std::string& path, const std::vector<std::uint8_t>& key,
                                  const std::string& cache_dir) {
    // The lambda captures key, path and cache_dir by reference; it is valid because load calls it
    // before this function returns.
    return xmp_profile::load<MLutXmpFile>(kind, path, xmp_profile::max_film_file_bytes, key, cache_dir,
                                          read_mlut_cache,
                                          [&](const std::string& text, const std::optional<SourceStamp>& stamp) {
                                              return parse(text, key, path, cache_dir, stamp);
                                          });
}

Result<MLutXmpFile> parse_mlut_xmp(const std::string& packet, const std::vector<std::uint8_t>& key,
                                   const std::string& path, const std::string& cache_dir) {
    try {
        // Any std::exception thrown while parsing becomes a not_found error instead of escaping.
        return parse(packet, key, path, cache_dir, stamp_of(path));
    } catch (const std::exception& e) {
        return make_unexpected(Error(error_codes::not_found, format_error_message("%s", e.what())));
    }
}

// With an empty key, read_mlut_cache returns nothing at once and write_mlut_cache writes nothing,
// so the disk cache is never used.
Result<MLutXmpFile> read_mlut_xmp_attributes(const std::string& path) { return load_mlut_xmp(path, {}, {}); }

} // namespace quenatix
