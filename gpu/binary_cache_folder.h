#pragma once
// Files of the program-binary cache folder, which every process of the user shares: the lock of one
// binary, the marker that guards a binary while it is loaded, atomic writes, and the removal of what
// killed processes leave behind. The profile disk cache writes and sweeps its temporaries the same way.
#include <cstddef>
#include <string>
#include <vector>

namespace quenatix::impl {

// An exclusive lock on "<binary>.lock" (flock) for the object's lifetime: processes sharing the folder
// build, store and load one binary at a time. A folder that cannot take the lock file gives no lock
// (and takes no binaries either); a holder that does not let go within `wait_seconds` is passed by.
class BinaryFileLock {
public:
    explicit BinaryFileLock(const std::string& binary_path, int wait_seconds = 600);
    ~BinaryFileLock();
    BinaryFileLock(const BinaryFileLock&) = delete;
    BinaryFileLock& operator=(const BinaryFileLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

// "<binary>.loading.<pid>", holding the host name, exists while this process loads the binary. A
// driver that crashes inside the load leaves it behind.
class LoadGuard {
public:
    explicit LoadGuard(const std::string& binary_path);
    ~LoadGuard();
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

private:
    std::string marker_;
};

std::string load_marker_path(const std::string& binary_path, long pid);

// Processes of this host that left a load marker of the binary and are gone (this process included:
// it loads nothing while it asks). Their markers are removed.
std::vector<long> take_crashed_loaders(const std::string& binary_path);

// "<path>.tmp.<pid>.<n>": a name beside `path` that no other thread or process writes at the same time.
std::string temporary_path(const std::string& path);

// The process id in a file name of the form above; -1 for any other name.
long temporary_writer(const std::string& file_name);

// Whether a sweep also takes this process's own temporaries: only a folder that no other thread of the
// process writes while it is swept may let them go.
enum class OwnTemporaries { remove, keep };

// Reads the writer's process id out of a temporary's file name; -1 for a name that is none.
using TemporaryWriter = long (*)(const std::string& file_name);

// Removes the temporary files of processes that are gone (and of this process, unless kept), as
// `writer_of` recognises them. Returns how many were removed.
std::size_t remove_stale_temporaries(const std::string& folder, OwnTemporaries own = OwnTemporaries::remove,
                                     TemporaryWriter writer_of = temporary_writer);

// The number that `text` is made of (at most 18 digits); -1 when it is empty or holds anything else.
long whole_number(const std::string& text);

// True when no process of that id exists on this host.
bool process_is_gone(long pid);

bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit);
// Writes temporary_path(path) and renames it into place, so that a reader never sees half a file.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size);

} // namespace quenatix::impl
