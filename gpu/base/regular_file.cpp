#include "gpu/base/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quenatix {

namespace {

Error system_error(int code) { return Error(std::error_code(code, std::generic_category())); }

// What makes the file no regular file, empty for a regular one.
Error not_regular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return Error();
    if (S_ISDIR(info.st_mode)) return system_error(EISDIR);
    const char* kind = S_ISFIFO(info.st_mode)  ? "a FIFO"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                       : S_ISCHR(info.st_mode)  ? "a character device"
                       : S_ISBLK(info.st_mode)  ? "a block device"
                                                : "of an unknown type";
    return Error(error_codes::file_access, std::string("Not a regular file (") + kind + ")");
}

void close_descriptor(int fd) {
    // closing is not retried on EINTR: on Linux the descriptor is gone either way
    ::close(fd);
}

// The descriptor with the status of the open file, which the read sizes itself by.
Result<int> open_regular(const std::string& path, struct stat& info) {
    // Looking first spares opening a device at all; the path may still be swapped before the open, so
    // the open never waits (O_NONBLOCK) and the descriptor itself is checked again.
    if (::stat(path.c_str(), &info) != 0) return make_unexpected(system_error(errno));
    if (Error error = not_regular(info)) return make_unexpected(error);
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return make_unexpected(system_error(errno));
    Error error;
    if (::fstat(fd, &info) != 0)
        error = system_error(errno);
    else
        error = not_regular(info);
    if (!error) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) error = system_error(errno);
    }
    if (error) {
        close_descriptor(fd);
        return make_unexpected(error);
    }
    return fd;
}

template <class Buffer>
Result<Buffer> read_whole(const std::string& path, std::uint64_t limit) {
    struct stat info {};
    const Result<int> opened = open_regular(path, info);
    if (!opened) return make_unexpected(opened.error());
    const int fd = *opened;
    struct Closer {
        int fd;
        ~Closer() { close_descriptor(fd); }
    } closer{fd};
    if (static_cast<std::uint64_t>(info.st_size) > limit) return make_unexpected(system_error(EFBIG));
    Buffer content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return make_unexpected(system_error(errno));
        }
        // a file that grows while it is read is held to the bound too
        if (content.size() + static_cast<std::uint64_t>(count) > limit) return make_unexpected(system_error(EFBIG));
        content.insert(content.end(), chunk, chunk + count);
    }
    return content;
}

} // namespace

Result<std::string> read_regular_file(const std::string& path, std::uint64_t limit) {
    return read_whole<std::string>(path, limit);
}

Result<std::vector<std::uint8_t>> read_regular_file_bytes(const std::string& path, std::uint64_t limit) {
    return read_whole<std::vector<std::uint8_t>>(path, limit);
}

bool is_missing_file(const Error& error) {
    return error.code() == std::error_code(ENOENT, std::generic_category());
}

bool is_too_large_file(const Error& error) { return error.code() == std::error_code(EFBIG, std::generic_category()); }

} // namespace quenatix
