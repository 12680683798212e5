#pragma once
// Film profile files: XMP packets like camera profile files, with up to three LUT items that form one
// cipher chain, and the attributes that the catalogue and the film tools read.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/xmp_attributes.h"

namespace quenatix {

struct MLutXmpFile {
    std::string path;
    std::string cache_dir;
    XmpAttributeMap attributes;
    // the deciphered image of each LUT item, in packet order (not by item number)
    std::vector<std::vector<std::uint8_t>> clut_list;

    // By short name under the attribute prefix; null when absent.
    XmpValuePtr get_attribute(const std::string& short_name) const;
    // 0 when absent.
    std::int32_t get_expand_blending_mode() const;
    // 1.0 when absent.
    float get_expand_impact() const;
    // Empty when absent.
    std::string get_caption() const;
    // The id attribute (even when empty), else the caption, else the file name without extension.
    std::string get_id() const;
};

// The errors of load_clut_xmp; a film file's size bound leaves room for its three LUT items.
Result<MLutXmpFile> load_mlut_xmp(const std::string& path, const std::vector<std::uint8_t>& key,
                                  const std::string& cache_dir);
Result<MLutXmpFile> parse_mlut_xmp(const std::string& packet, const std::vector<std::uint8_t>& key,
                                   const std::string& path, const std::string& cache_dir);
// Attributes only: no key, no cache; the LUT items' base64 texts stay among the attributes.
Result<MLutXmpFile> read_mlut_xmp_attributes(const std::string& path);

} // namespace quenatix
