/*
 * Answers camera and film profile requests through one replaceable source per kind, each held in a
 * function-local static and guarded by one shared mutex. The default sources ask the process
 * caches and wrap what they return with its owner, so the LUT textures stay alive as long as the
 * answer does. An answer with no usable transform is empty. find copies the installed source under
 * the lock and calls the copy unlocked, so a source swapped in during a call only affects later
 * requests.
 */
#include "processor/kernels/profile_lookup.h"

#include <mutex>

#include "gpu/base/log.h"
#include "profiles/profile_caches.h"

namespace quenatix {

namespace {

// A request without a key gets a reference to one static empty vector, so the cache always
// receives a valid reference.
const std::vector<std::uint8_t>& key_of(const ProfileRequest& request) {
    static const std::vector<std::uint8_t> none;
    return request.key ? *request.key : none;
}

// The process caches answer by default; a test may put a source of its own in their place.
std::shared_ptr<const CameraProfileLuts> from_camera_cache(const ProfileRequest& r) {
    std::shared_ptr<CameraProfile> profile =
        get_camera_profile_cache().get(r.command_queue, r.path, r.cache_dir, key_of(r), r.space, r.direction);
    // A profile that loaded without a transform counts as missing, and the kernel then passes its
    // picture through.
    if (!profile || !profile->get_transform()) return nullptr;
    auto luts = std::make_shared<CameraProfileLuts>();
    luts->transform = profile->get_transform();
    // The transform is read before the profile is moved into owner, because after the move profile
    // is null.
    luts->owner = std::move(profile);
    return luts;
}

std::shared_ptr<const FilmProfileLuts> from_film_cache(const ProfileRequest& r) {
    std::shared_ptr<FilmProfile> profile =
        get_film_profile_cache().get(r.command_queue, r.path, r.cache_dir, key_of(r), r.space, r.direction);
    if (!profile) return nullptr;
    auto luts = std::make_shared<FilmProfileLuts>();
    bool any = false;
    // All four slots are asked. The answer is empty only when every slot comes back null.
    for (std::size_t i = 0; i < luts->transforms.size(); ++i) {
        luts->transforms[i] = profile->get_transform(i);
        any = any || luts->transforms[i];
    }
    if (!any) return nullptr;
    luts->owner = std::move(profile);
    return luts;
}

std::mutex& sources_mutex() {
    static std::mutex mutex;
    return mutex;
}
CameraProfileSource& camera_source() {
    static CameraProfileSource source = from_camera_cache;
    return source;
}
FilmProfileSource& film_source() {
    static FilmProfileSource source = from_film_cache;
    return source;
}

// Swaps the new source into the slot under the lock. After the swap, source holds the previous
// value, which is returned.
template <class Source>
Source exchange(Source& slot, Source source) {
    std::lock_guard<std::mutex> lock(sources_mutex());
    std::swap(slot, source);
    return source;
}

// The source is called outside the lock: a cache holds its own lock across a whole load.
template <class Luts, class Source>
std::shared_ptr<const Luts> find(Source& slot, const ProfileRequest& request, const char* what) {
    if (request.path.empty()) return nullptr;
    // The source is copied under the lock and called from the copy, so a concurrent exchange
    // cannot change it mid-call.
    Source source;
    {
        std::lock_guard<std::mutex> lock(sources_mutex());
        source = slot;
    }
    if (!source) {
        log_error(true, "%s profile %s: no profile cache in this build; the picture passes through", what,
                  request.path.c_str());
        return nullptr;
    }
    return source(request);
}

} // namespace

CameraProfileSource set_camera_profile_source(CameraProfileSource source) {
    return exchange(camera_source(), std::move(source));
}

FilmProfileSource set_film_profile_source(FilmProfileSource source) {
    return exchange(film_source(), std::move(source));
}

std::shared_ptr<const CameraProfileLuts> find_camera_profile(const ProfileRequest& request) {
    return find<CameraProfileLuts>(camera_source(), request, "Camera");
}

std::shared_ptr<const FilmProfileLuts> find_film_profile(const ProfileRequest& request) {
    return find<FilmProfileLuts>(film_source(), request, "Film");
}

} // namespace quenatix
