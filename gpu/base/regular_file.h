#pragma once
// Reading files that must be regular files. A FIFO put in place of one would block the reader until a
// writer came, and a device may never end, so such a file is refused like one that cannot be read. A
// size bound refuses a file before any of it is read.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gpu/base/error.h"

namespace quenatix {

constexpr std::uint64_t no_size_limit = std::numeric_limits<std::uint64_t>::max();

// The whole content of the regular file at `path` (links followed). Otherwise the reason: the system's
// error (ENOENT, EACCES, ENOTDIR, ELOOP, ...; EISDIR for a folder, EFBIG for a file of more than `limit`
// bytes, refused unread), whose message is the system's text, or for a FIFO, a device or a socket code
// 605 with a text naming what the file is. Never waits on a FIFO, even one put in place while the file
// is being opened.
Result<std::string> read_regular_file(const std::string& path, std::uint64_t limit = no_size_limit);
Result<std::vector<std::uint8_t>> read_regular_file_bytes(const std::string& path,
                                                          std::uint64_t limit = no_size_limit);

// Whether a failure of the reads means that nothing is at the path: no such file, or a link to nothing.
bool is_missing_file(const Error& error);
// Whether a failure of the reads is a file over the limit.
bool is_too_large_file(const Error& error);

} // namespace quenatix
