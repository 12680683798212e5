#pragma once
// Camera profile files: an XMP packet with descriptive attributes and one LUT item, base64 text of an
// enciphered image (a square CLUT). The disk cache is asked first and filled after a fresh read.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/base/error.h"
#include "profiles/xmp_attributes.h"

namespace quenatix {

struct CLutXmpFile {
    // the XMP path as the caller gave it; also what names the cache entry
    std::string path;
    // the disk cache folder; empty for none
    std::string cache_dir;
    XmpAttributeMap attributes;
    // the deciphered bytes of one encoded image; empty without LUT item or key
    std::vector<std::uint8_t> clut;
};

// 602 when the file cannot be opened or is no regular file (or anything throws), 604 when the packet
// cannot be parsed or the file is too large to hold a profile.
// A cache entry is used only while it is whole and the file's size and modification time are those it
// was made from; otherwise the file is read and the entry rewritten. An empty key skips the cache.
Result<CLutXmpFile> load_clut_xmp(const std::string& path, const std::vector<std::uint8_t>& key,
                                  const std::string& cache_dir);
// `packet` is the whole file text. A cache write that fails is logged; the record is still returned.
Result<CLutXmpFile> parse_clut_xmp(const std::string& packet, const std::vector<std::uint8_t>& key,
                                   const std::string& path, const std::string& cache_dir);

} // namespace quenatix
