#pragma once
// One damage kind (dust, hairs, scratches) or one gate/perforation layer.
#include <cstdint>
#include <string>

#include "state/ranged_option.h"

namespace quenatix {

// Which random transforms the patch kernel may give each patch.
struct PatchTransformFlags {
    bool vary_scale_y = true;
    bool vary_scale_x = true;
    bool vary_warp = true;
    bool vary_rotation = true;
};

namespace states {

using quenatix::PatchTransformFlags;

struct PatchState {
    bool enabled = true;
    std::string name;
    std::string id;
    // per-frame factor on the patch count, written by the damage time curves; not saved
    float amount_factor = 1.0f;
    // frame width the patch sizes refer to; not saved
    std::uint64_t reference_width = 3840;
    PatchTransformFlags transform_flags;
    RangedOption amount{4.0f, 0.0f, 128.0f, 0.0f, 128.0f};
    RangedOption negative_balance{0.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption size_balance{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption scale{50.0f, 0.0f, 100.0f, 0.0f, 2.0f};
    RangedOption chromaticity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

template <class Archive> void save(Archive& archive, const PatchState& state, std::uint32_t version);
template <class Archive> void load(Archive& archive, PatchState& state, std::uint32_t version);

} // namespace states
} // namespace quenatix
