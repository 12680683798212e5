#pragma once
// Reading files that must be regular files. A FIFO put in place of one would block the reader until a
// writer came, and a device may never end, so such a file is refused like one that cannot be read.
#include <string>

#include "gpu/base/error.h"

namespace quenatix {

// A descriptor open for reading on the regular file at `path` (links followed); the caller closes it.
// Otherwise the reason: the system's error (ENOENT, EACCES, ENOTDIR, ELOOP, ...; EISDIR for a folder),
// whose message is the system's text, or for a FIFO, a device or a socket code 605 with a text naming
// what the file is. Never waits on a FIFO, even one put in place while the file is being opened.
Result<int> open_regular_file(const std::string& path);

// The whole content of the regular file at `path`, with the reasons of `open_regular_file`, or the
// system's error of a failed read.
Result<std::string> read_regular_file(const std::string& path);

// Whether a failure of the two means that nothing is at the path: no such file, or a link to nothing.
bool is_missing_file(const Error& error);

} // namespace quenatix
