/*
 * Implements the shared cache folder's file rules for one binary path. BinaryFileLock polls a
 * non-blocking flock on "<binary>.lock" until it gets the lock or a deadline passes, and closing
 * the descriptor releases it. LoadGuard writes "<binary>.loading.<pid>" holding the host name and
 * removes it when destroyed. take_crashed_loaders scans the folder for such markers from this host
 * whose process no longer exists, and deletes them. Temporaries named "<path>.tmp.<pid>.<n>" carry
 * atomic writes and are swept once their writer is gone; a process-wide counter keeps the names of
 * concurrent writers apart.
 */
#include "gpu/binary_cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "gpu/base/regular_file.h"
#include "gpu/base/utils.h"

namespace quenatix::impl {

namespace {

std::string host_name() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer leaves the final byte 0, so a truncated name
    // still ends in a terminator; a failure gives an empty name.
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// Every entry is collected, "." and ".." included, in the order readdir returns them; a folder
// that cannot be opened gives an empty list.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// "a/b/x.bin" gives "a/b", and a bare "x.bin" gives ".", so that folder + "/" + name still names
// the file.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

long whole_number(const std::string& text) {
    // Eighteen digits stay below 10^18, which a 64-bit long holds without overflow. "0042" gives
    // 42, while "", "4a" and "-1" give -1.
    if (text.empty() || text.size() > 18) return -1;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool process_is_gone(long pid) {
    if (pid <= 0) return false;
    // Signal 0 only checks that the target exists. ESRCH alone counts as gone: EPERM means the
    // process exists under another user. An id of 0 or below would address process groups, so it
    // is refused.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

BinaryFileLock::BinaryFileLock(const std::string& binary_path, int wait_seconds) {
    fd_ = ::open((binary_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
    // EWOULDBLOCK (lock held elsewhere) and EINTR are retried every 20 ms, so 600 s allows about
    // 30000 tries. Any other error, or the deadline, returns with held_ false.
    while (!(held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0)) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

BinaryFileLock::~BinaryFileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

std::string load_marker_path(const std::string& binary_path, long pid) {
    return binary_path + ".loading." + std::to_string(pid);
}

LoadGuard::LoadGuard(const std::string& binary_path) : marker_(load_marker_path(binary_path, ::getpid())) {
    // Written in full before the load starts: flushed and closed, not renamed (it is never read half).
    if (std::FILE* file = open_file(marker_, "wb")) {
        std::fputs((host_name() + "\n").c_str(), file);
        std::fclose(file);
    }
}

// A crash skips the destructor, and that leftover file is what take_crashed_loaders looks for.
LoadGuard::~LoadGuard() { std::remove(marker_.c_str()); }

std::vector<long> take_crashed_loaders(const std::string& binary_path) {
    const std::string prefix = name_of(binary_path) + ".loading.";
    const std::string folder = folder_of(binary_path);
    const std::string here = host_name();
    std::vector<long> gone;
    for (const std::string& name : folder_entries(folder)) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = whole_number(name.substr(prefix.size()));
        if (pid <= 0) continue;
        const std::string marker = folder + "/" + name;
        std::vector<unsigned char> text;
        // Reads at most 4096 bytes, and only from a regular file; a marker that cannot be read is
        // left alone.
        if (!read_whole_file(marker, text, 4096)) continue;
        // A marker of another host (a shared network folder) cannot be judged from here.
        if (std::string(text.begin(), text.end()) != here + "\n") continue;
        // This process's own marker counts as crashed, because a caller loads nothing while it
        // asks.
        if (pid != ::getpid() && !process_is_gone(pid)) continue;
        std::remove(marker.c_str());
        gone.push_back(pid);
    }
    return gone;
}

std::string temporary_path(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    // The pid keeps processes apart and the atomic counter keeps threads apart: "/c/x.bin" gives
    // "/c/x.bin.tmp.1234.0", then "…1234.1".
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

long temporary_writer(const std::string& name) {
    // <name>.tmp.<pid>.<n>
    const std::size_t last_dot = name.rfind('.');
    // "x.bin.tmp.1234.7": the last dot must be followed by digits (7), the dot before it must end
    // ".tmp", and the digits between (1234) are the pid.
    if (last_dot == std::string::npos || whole_number(name.substr(last_dot + 1)) < 0) return -1;
    const std::size_t pid_dot = name.rfind('.', last_dot - 1);
    if (pid_dot == std::string::npos || pid_dot < 4 || name.compare(pid_dot - 4, 4, ".tmp") != 0) return -1;
    const long pid = whole_number(name.substr(pid_dot + 1, last_dot - pid_dot - 1));
    return pid > 0 ? pid : -1;
}

std::size_t remove_stale_temporaries(const std::string& folder, OwnTemporaries own, TemporaryWriter writer_of) {
    std::size_t removed = 0;
    for (const std::string& name : folder_entries(folder)) {
        const long pid = writer_of(name);
        if (pid <= 0) continue;
        // A live process's temporary may still be in use. Only a removal that succeeds is counted,
        // and names that are not temporaries (including "." and "..") yield -1 and are skipped.
        const bool stale = pid == ::getpid() ? own == OwnTemporaries::remove : process_is_gone(pid);
        if (stale && std::remove((folder + "/" + name).c_str()) == 0) ++removed;
    }
    return removed;
}

bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit) {
    // a FIFO or device in the shared folder must not hold the process
    Result<std::vector<std::uint8_t>> read = read_regular_file_bytes(path, limit);
    if (!read) return false;
    // On failure `bytes` keeps its earlier contents.
    bytes = std::move(*read);
    return true;
}

bool write_file_atomically(const std::string& path, const void* data, std::size_t size) {
    const std::string tmp = temporary_path(path);
    std::FILE* file = open_file(tmp, "wb");
    if (!file) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    // fflush and fclose are evaluated before `ok`, so they run even after a short write and the
    // file is always closed. Any failure removes the temporary and leaves `path` untouched.
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
}

} // namespace quenatix::impl
