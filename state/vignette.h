/*
 * Holds the vignette tool's settings: a mask view, a gradient with a middle and a half-width, an
 * exposure offset, a centre position, a ratio and an opacity. Each numeric setting is a ranged
 * option. Only the top-level Vignette takes a class version when it is saved or loaded; its
 * gradient and position parts are saved without one.
 */
#pragma once
// Vignette tool record.
#include <cstdint>

#include "state/mask_view.h"
#include "state/ranged_option.h"

namespace quenatix::states {

// Saved without member names ("value0", "value1").
struct VignetteGradient {
    RangedOption middle{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption half_width{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

struct VignettePosition {
    // the centre, -1 .. 1 on both axes; saved without member names
    struct Coord {
        float x = 0.0f;
        float y = 0.0f;
    };
    Coord coord;
    bool in_progress = false;
};

struct Vignette {
    // Present by default but still disabled, unlike film breath and gate weave, which start
    // absent.
    bool present = true;
    bool enabled = false;
    MaskView mask_view;
    VignetteGradient gradient;
    // The exposure range is symmetric, -2 to 2, and the default -0.25 darkens.
    RangedOption exposure{-0.25f, -2.0f, 2.0f, 0.0f, 1.0f};
    VignettePosition position;
    // Symmetric range, -100 to 100, with zero as the default.
    RangedOption ratio{0.0f, -100.0f, 100.0f, 0.0f, 1.0f};
    RangedOption opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

template <class Archive> void save(Archive& archive, const VignetteGradient& record);
template <class Archive> void load(Archive& archive, VignetteGradient& record);
template <class Archive> void save(Archive& archive, const VignettePosition::Coord& record);
template <class Archive> void load(Archive& archive, VignettePosition::Coord& record);
template <class Archive> void save(Archive& archive, const VignettePosition& record);
template <class Archive> void load(Archive& archive, VignettePosition& record);
// Only this record's archive functions take a version; the parts above are saved unversioned.
template <class Archive> void save(Archive& archive, const Vignette& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Vignette& record, std::uint32_t version);

} // namespace quenatix::states
