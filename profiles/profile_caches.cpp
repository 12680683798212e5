/*
 * Implements the process-wide camera and film profile caches. get_profile is the shared path: it
 * rejects an empty or missing file before locking, then under the cache's mutex builds the full
 * key and returns a stored profile on a hit. On a miss it reads the record, makes and loads the
 * profile, and stores it beside a retained queue. operator== and ProfileCacheKeyHash let the
 * unordered map compare whole keys rather than trusting hashes. Each entry's RetainedQueue holds
 * one OpenCL reference, which is dropped when clear empties the map.
 */
#include "profiles/profile_caches.h"

#include <stdexcept>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "gpu/opencl/context.h"

namespace quenatix {

// Every field is compared, so two requests whose hashes collide still get separate entries.
bool ProfileCacheKey::operator==(const ProfileCacheKey& other) const {
    return queue == other.queue && context == other.context && space_type == other.space_type &&
           direction == other.direction && path == other.path && space_id == other.space_id;
}

std::size_t ProfileCacheKeyHash::operator()(const ProfileCacheKey& key) const {
    // Texts are length-prefixed so that the same bytes split differently hash differently.
    std::uint64_t hash = fnv1a_offset_basis;
    // Each call seeds fnv1a with the running hash, chaining all fields into one value.
    auto mix = [&hash](const void* data, std::size_t size) { hash = fnv1a(data, size, hash); };
    auto mix_text = [&](const std::string& text) {
        // A fixed 64-bit length prefix: path "ab" with space id "c" mixes 2,"ab",1,"c", whereas
        // "a" with "bc" mixes 1,"a",2,"bc". Without it both would hash the bytes "abc".
        const std::uint64_t length = text.size();
        mix(&length, sizeof(length));
        mix(text.data(), text.size());
    };
    // The handle values themselves are hashed, not the objects they point to.
    mix(&key.queue, sizeof(key.queue));
    mix(&key.context, sizeof(key.context));
    mix_text(key.path);
    mix_text(key.space_id);
    mix(&key.space_type, sizeof(key.space_type));
    mix(&key.direction, sizeof(key.direction));
    return static_cast<std::size_t>(hash);
}

ProfileCacheKey make_profile_cache_key(const void* command_queue, const std::string& path, const StreamSpace& space,
                                       std::int32_t direction) {
    // Queried from the raw queue; a failure throws while the caller holds the lock, and the
    // lock_guard still releases it.
    const opencl::Context queue(command_queue);
    ProfileCacheKey key;
    key.queue = queue.get_command_queue();
    key.context = queue.get_context();
    key.path = path;
    key.space_id = space.id;
    key.space_type = space.type;
    key.direction = direction;
    return key;
}

namespace impl {

RetainedQueue::RetainedQueue(cl_command_queue queue) : queue_(queue) {
    // A null queue is kept without a retain; a failed retain throws, so no entry ever releases a
    // queue it did not retain.
    if (queue_ && clRetainCommandQueue(queue_) != CL_SUCCESS)
        throw std::runtime_error("Unable to retain the OpenCL command queue of a profile");
}

RetainedQueue::~RetainedQueue() {
    if (queue_) clReleaseCommandQueue(queue_);
}

// The source is left null so that its destructor does not release the queue a second time.
RetainedQueue::RetainedQueue(RetainedQueue&& other) noexcept : queue_(other.queue_) { other.queue_ = nullptr; }

RetainedQueue& RetainedQueue::operator=(RetainedQueue&& other) noexcept {
    // Without the self-move guard the queue would be released and then kept.
    if (this != &other) {
        if (queue_) clReleaseCommandQueue(queue_);
        queue_ = other.queue_;
        other.queue_ = nullptr;
    }
    return *this;
}

} // namespace impl

template <class Profile>
void ProfileCache<Profile>::clear() {
    // The profiles are released after the lock: a last reference may free GPU memory.
    std::unordered_map<ProfileCacheKey, Entry, ProfileCacheKeyHash> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swap leaves entries_ empty; removed is destroyed after the lock scope ends,
        // releasing queues and profile references outside the mutex.
        removed.swap(entries_);
    }
}

template <class Profile>
std::size_t ProfileCache<Profile>::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

// The members are defined in this file, so these explicit instantiations pair with the extern
// declarations in the header.
template class ProfileCache<CameraProfile>;
template class ProfileCache<FilmProfile>;

namespace {

// What the two caches share: the existence test before the lock, then lookup, read, load and store
// under it. `kind` is "Camera" or "Film".
template <class Profile, class Entries, class Read, class Make>
std::shared_ptr<Profile> get_profile(std::mutex& mutex, Entries& entries, const char* kind, const void* command_queue,
                                     const std::string& path, const StreamSpace& space, std::int32_t direction,
                                     Read read, Make make) {
    // An empty path gives null without a log line.
    if (path.empty()) return nullptr;
    // A true result from check_access is taken as the file being absent; this is logged, returns
    // null, and happens before the lock is taken.
    if (check_access(path, access_mode::exists)) {
        log_error(true, " **********  %s Profile Cache error: file %s not found", kind, path.c_str());
        return nullptr;
    }
    // Held through read and load, so a second request for the same key waits and then hits the
    // stored entry.
    std::lock_guard<std::mutex> lock(mutex);
    ProfileCacheKey key = make_profile_cache_key(command_queue, path, space, direction);
    if (auto found = entries.find(key); found != entries.end()) return found->second.profile;

    // A failed read or load stores nothing, so the next request tries again from the start.
    auto record = read();
    if (!record) {
        log_error(true, " **********  %s Profile Cache error: %s", kind, record.error().message().c_str());
        return nullptr;
    }
    std::shared_ptr<Profile> profile = make(*record);
    if (Error error = profile->load(*record)) {
        log_error(true, " **********  %s Profile Cache error: %s", kind, error.message().c_str());
        return nullptr;
    }
    // The queue is retained only after a successful load; if the retain throws, the loaded profile
    // is dropped unstored.
    impl::RetainedQueue retained(key.queue);
    // The key cannot have appeared since find, because the lock has been held throughout.
    entries.emplace(std::move(key), typename Entries::mapped_type{std::move(retained), profile});
    return profile;
}

} // namespace

std::shared_ptr<CameraProfile> CameraProfileCache::get(const void* command_queue, const std::string& path,
                                                       const std::string& cache_dir,
                                                       const std::vector<std::uint8_t>& key, const StreamSpace& space,
                                                       std::int32_t direction) {
    return get_profile<CameraProfile>(
        mutex_, entries_, "Camera", command_queue, path, space, direction,
        [&] { return load_clut_xmp(path, key, cache_dir); },
        [&](const CLutXmpFile&) {
            // The camera profile ignores the record here; its LUT comes in through load.
            return std::make_shared<CameraProfile>(command_queue, space, direction, profile_wait_until_completed);
        });
}

std::shared_ptr<FilmProfile> FilmProfileCache::get(const void* command_queue, const std::string& path,
                                                   const std::string& cache_dir, const std::vector<std::uint8_t>& key,
                                                   const StreamSpace& space, std::int32_t direction) {
    return get_profile<FilmProfile>(
        mutex_, entries_, "Film", command_queue, path, space, direction,
        [&] { return load_mlut_xmp(path, key, cache_dir); },
        [&](const MLutXmpFile& record) {
            // get_id falls back to the caption or the file name, so the log line always has some
            // name unless all are empty.
            log_info(" **********  Film Profile Cache load: %s: %s from cache dir: %s", record.get_id().c_str(),
                     path.c_str(), cache_dir.c_str());
            return std::make_shared<FilmProfile>(command_queue, CLut::lut_3d, space, direction,
                                                 profile_wait_until_completed);
        });
}

CameraProfileCache& get_camera_profile_cache() {
    // Function-local static, initialised once even under concurrent first calls.
    static CameraProfileCache cache;
    return cache;
}

FilmProfileCache& get_film_profile_cache() {
    static FilmProfileCache cache;
    return cache;
}

void clear_profile_caches() {
    get_camera_profile_cache().clear();
    get_film_profile_cache().clear();
}

} // namespace quenatix
