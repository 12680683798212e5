/*
 * Declares the halation tool's settings record, which groups an exposure window and a mask-preview
 * switch with its slider options. The save and load templates declared at the end are defined
 * elsewhere.
 */
#pragma once
// Halation tool record.
#include <cstdint>

#include "state/mask_view.h"
#include "state/ranged_option.h"

namespace quenatix::states {

// All three sliders run 0..100; low's target range is 0 to 0.95 and high's is 0.05 to 1.
struct HalationExposure {
    RangedOption threshold{80.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption low{0.0f, 0.0f, 100.0f, 0.0f, 0.95f};
    RangedOption high{80.0f, 0.0f, 100.0f, 0.05f, 1.0f};
};

struct Halation {
    bool present = true;
    // Halation starts switched off, while the film and print records start on.
    bool enabled = false;
    // working height in pixels of the halation kernel
    float basic_size = 1080.0f;
    MaskView mask_view;
    HalationExposure exposure;
    RangedOption local_diffusion{15.0f, 0.0f, 100.0f, 0.0f, 16.0f};
    RangedOption hue{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    // power's target range dips below zero: slider 0 maps to -0.5 and slider 100 maps to 2.
    RangedOption power{40.0f, 0.0f, 100.0f, -0.5f, 2.0f};
    RangedOption smoothness{0.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption blue_compensation{0.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption global_diffusion{15.0f, 0.0f, 100.0f, 0.0f, 1.5f};
    RangedOption opacity{80.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

// HalationExposure is saved without a version, while the Halation record takes one.
template <class Archive> void save(Archive& archive, const HalationExposure& record);
template <class Archive> void load(Archive& archive, HalationExposure& record);
template <class Archive> void save(Archive& archive, const Halation& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Halation& record, std::uint32_t version);

} // namespace quenatix::states
