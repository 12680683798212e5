#pragma once
// Where the profile kernels get a profile's LUTs: the process-wide camera and film profile caches.
// A request names the profile file, its disk-cache folder, the payload key and the input colour
// space, on the kernel's command queue; the answer holds the profile's 3D LUT textures, or is empty
// (the kernel then copies its picture through). The caches log why a profile is missing.
//
// The process caches answer unless another source is installed with set_camera_profile_source /
// set_film_profile_source; with an empty source installed, every request for a named file is answered
// empty with a line in the plug-in log.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/clut.h"
#include "gpu/stream_space.h"

namespace quenatix {

struct ProfileRequest {
    const void* command_queue = nullptr;
    std::string path;       // the profile file: storage folder joined with the local path
    std::string cache_dir;  // its disk-cache folder, empty for none
    const std::vector<std::uint8_t>* key = nullptr;  // the profile payload key
    StreamSpace space;      // the input colour space the profile is made for
    std::int32_t direction = 2;  // QNTX_None, as every profile kernel asks
};

// A camera profile: one cube. `owner` is whatever holds the LUT (the cached profile command); the
// kernel keeps it alive while it uses the texture.
struct CameraProfileLuts {
    std::shared_ptr<const void> owner;
    std::shared_ptr<CLut> transform;
};

// A film profile: up to four cubes in the profile's block order (under-, normally and over-exposed
// stock first); slots the profile does not fill stay empty.
struct FilmProfileLuts {
    std::shared_ptr<const void> owner;
    std::array<std::shared_ptr<CLut>, 4> transforms;
};

using CameraProfileSource = std::function<std::shared_ptr<const CameraProfileLuts>(const ProfileRequest&)>;
using FilmProfileSource = std::function<std::shared_ptr<const FilmProfileLuts>(const ProfileRequest&)>;

// Install a source for the whole process and return the one it replaces (empty: none was installed).
CameraProfileSource set_camera_profile_source(CameraProfileSource source);
FilmProfileSource set_film_profile_source(FilmProfileSource source);

// Ask the installed source. An empty path is answered empty at once, without a log line.
std::shared_ptr<const CameraProfileLuts> find_camera_profile(const ProfileRequest& request);
std::shared_ptr<const FilmProfileLuts> find_film_profile(const ProfileRequest& request);

} // namespace quenatix
