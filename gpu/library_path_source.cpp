/*
 * Keeps one installable path accessor in an atomic and calls it on demand; with none installed the
 * path is empty.
 */
#include "gpu/library_path_source.h"

#include <atomic>

namespace quenatix {

namespace {
std::atomic<LibraryPathSource> installed_source{nullptr};
} // namespace

void set_library_path_source(LibraryPathSource source) { installed_source.store(source); }

std::string default_library_path() {
    const LibraryPathSource source = installed_source.load();
    return source ? source() : std::string();
}

} // namespace quenatix
