#pragma once
// The disk cache of profile files: per XMP path a ".meta" JSON file with the attributes and one
// enciphered ".clut" file per LUT image, named from the FNV-1a hash of the path. Entries are written
// under temporary names and renamed, and record the size and modification time of the file they were
// made from, so a replaced profile is read again. The first use of a folder in a process removes the
// temporaries that killed writers left there.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profiles/clut_xmp_file.h"
#include "profiles/mlut_xmp_file.h"

namespace quenatix {

// The most LUT files an entry may name; a larger count marks a damaged entry.
constexpr std::uint64_t max_cached_luts = 16;

// What an entry remembers of its source file.
struct SourceStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const SourceStamp& other) const { return size == other.size && modified == other.modified; }
};
// Empty when the file cannot be examined.
std::optional<SourceStamp> stamp_of(const std::string& path);

// dir + "/" (unless dir ends in "/") + "clut_" or "mlut_" + the FNV-1a hash of the path in decimal.
std::string clut_cache_file_base(const std::string& cache_dir, const std::string& path);
std::string mlut_cache_file_base(const std::string& cache_dir, const std::string& path);

// A hit, or nothing when the entry is missing, damaged or made from another version of the file.
std::optional<CLutXmpFile> read_clut_cache(const std::string& path, const std::string& cache_dir,
                                           const std::vector<std::uint8_t>& key, const SourceStamp& source);
std::optional<MLutXmpFile> read_mlut_cache(const std::string& path, const std::string& cache_dir,
                                           const std::vector<std::uint8_t>& key, const SourceStamp& source);

// Nothing is written for an empty key or a folder that cannot take files; other failures are logged
// and leave no partial entry of this write.
void write_clut_cache(const CLutXmpFile& record, const std::vector<std::uint8_t>& key, const SourceStamp& source);
void write_mlut_cache(const MLutXmpFile& record, const std::vector<std::uint8_t>& key, const SourceStamp& source);

} // namespace quenatix
