#pragma once
// The process-wide caches of camera and film profile commands: each profile file is read, decoded and
// converted once per command queue, input colour space and direction, and handed out shared.
//
// An entry is keyed by the whole request: the queue with its context, the file path, the colour
// space's id and type, and the direction, compared in full (no sum of hashes that two requests can
// share). While an entry exists it holds a reference on its queue, so a host that frees its own queue
// cannot get the same handle back for a new queue and be served another queue's LUTs.
#include <CL/cl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/stream_space.h"
#include "profiles/profile_commands.h"

namespace quenatix {

struct ProfileCacheKey {
    cl_command_queue queue = nullptr;
    cl_context context = nullptr;
    std::string path;
    std::string space_id;
    std::int32_t space_type = 0;
    std::int32_t direction = 0;

    bool operator==(const ProfileCacheKey& other) const;
};

struct ProfileCacheKeyHash {
    std::size_t operator()(const ProfileCacheKey& key) const;
};

// Reads the queue's context; throws std::runtime_error when the queue cannot be queried.
ProfileCacheKey make_profile_cache_key(const void* command_queue, const std::string& path, const StreamSpace& space,
                                       std::int32_t direction);

namespace impl {
// A reference on a command queue, dropped with the object.
class RetainedQueue {
public:
    explicit RetainedQueue(cl_command_queue queue);
    ~RetainedQueue();
    RetainedQueue(RetainedQueue&& other) noexcept;
    RetainedQueue& operator=(RetainedQueue&& other) noexcept;
    RetainedQueue(const RetainedQueue&) = delete;
    RetainedQueue& operator=(const RetainedQueue&) = delete;

private:
    cl_command_queue queue_ = nullptr;
};
} // namespace impl

template <class Profile>
class ProfileCache {
public:
    // Every entry goes; profiles that kernels still hold live on until those references go.
    void clear();
    std::size_t size() const;

protected:
    struct Entry {
        impl::RetainedQueue queue;
        std::shared_ptr<Profile> profile;
    };

    // The lock is held across the lookup and the whole load, so one profile is loaded once.
    mutable std::mutex mutex_;
    std::unordered_map<ProfileCacheKey, Entry, ProfileCacheKeyHash> entries_;
};

extern template class ProfileCache<CameraProfile>;
extern template class ProfileCache<FilmProfile>;

class CameraProfileCache : public ProfileCache<CameraProfile> {
public:
    // Empty for an empty path, a missing or unreadable file or a LUT that cannot be decoded (each
    // logged, nothing kept, so the next request tries again). GPU failures throw.
    std::shared_ptr<CameraProfile> get(const void* command_queue, const std::string& path, const std::string& cache_dir,
                                       const std::vector<std::uint8_t>& key, const StreamSpace& space,
                                       std::int32_t direction);
};

class FilmProfileCache : public ProfileCache<FilmProfile> {
public:
    // As the camera cache; every LUT is converted to a 3D LUT.
    std::shared_ptr<FilmProfile> get(const void* command_queue, const std::string& path, const std::string& cache_dir,
                                     const std::vector<std::uint8_t>& key, const StreamSpace& space,
                                     std::int32_t direction);
};

CameraProfileCache& get_camera_profile_cache();
FilmProfileCache& get_film_profile_cache();

// The camera cache, then the film cache: downloaded or updated profiles are read afresh.
void clear_profile_caches();

} // namespace quenatix
