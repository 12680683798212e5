#pragma once
// The input tool's camera record: camera profile reference and exposure compensation.
#include <cstdint>

#include "state/clut_file.h"

namespace quenatix::states {

struct Camera {
    // Not a ranged option: the slider runs over [min, max] in steps of 1/delim and stores value / delim.
    struct Exposure {
        bool enabled = true;
        float compensation = 0.0f;
        float min = -3.0f;
        float max = 3.0f;
        float delim = 4.0f;
    };

    bool present = true;
    bool enabled = true;
    CLutFile profile;
    Exposure exposure;
};

template <class Archive> void save(Archive& archive, const Camera& camera, std::uint32_t version);
template <class Archive> void load(Archive& archive, Camera& camera, std::uint32_t version);
template <class Archive> void save(Archive& archive, const Camera::Exposure& exposure, std::uint32_t version);
template <class Archive> void load(Archive& archive, Camera::Exposure& exposure, std::uint32_t version);

} // namespace quenatix::states
