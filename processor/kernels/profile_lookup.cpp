#include "processor/kernels/profile_lookup.h"

#include <mutex>

#include "gpu/base/log.h"

namespace quenatix {

namespace {

std::mutex& sources_mutex() {
    static std::mutex mutex;
    return mutex;
}
CameraProfileSource& camera_source() {
    static CameraProfileSource source;
    return source;
}
FilmProfileSource& film_source() {
    static FilmProfileSource source;
    return source;
}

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
