#pragma once
// The input tool's record: source colour space, camera profile and the source corrections.
#include <cstdint>

#include "gpu/stream_space.h"
#include "state/camera.h"
#include "state/corrections.h"

namespace quenatix::states {

struct Input {
    bool present = true;
    bool enabled = false;
    bool precision_half = true;
    bool space_active = true;
    StreamSpace space;
    // the input-space list's default entry; not saved
    StreamSpace default_space;
    Camera camera;
    WhiteBalance wb;
    CAReduction ca_reduction;
    Developer developer;
};

// The colour space is saved flattened ("space.type", "space.id", ...) without its transforms;
// reading takes back its type, id, name and expandable flag only.
template <class Archive> void save(Archive& archive, const Input& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Input& record, std::uint32_t version);

} // namespace quenatix::states
