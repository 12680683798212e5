/*
 * Describes the bloom tool's settings as plain aggregates with defaults: Bloom holds a MaskView,
 * an EdgesMask and a BloomCore, and BloomCore holds the thresholds and an InverseMask. Each record
 * has its own save and load pair, defined in state/effect_serialization.cpp, which writes fields
 * by name, so a new field also needs a key there.
 */
#pragma once
// Bloom tool record.
#include <cstdint>

#include "state/mask_view.h"
#include "state/ranged_option.h"

namespace quenatix::states {

struct EdgesMask {
    float edge_radius = 5.0f;
    float edge_width = 4.0f;
    float edge_strength = 2.0f;
    RangedOption details_radius{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

// A ranged value whose first key is "upper_value".
struct BloomThresholds : RangedValue {};

struct InverseMask {
    float edge_radius = 32.0f;
};

struct BloomCore {
    // The inner braces initialize the RangedValue base with 80, 0 and 100.
    BloomThresholds thresholds{{80.0f, 0.0f, 100.0f}};
    RangedOption diffusion_amount{70.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption brightness_amplify{50.0f, 0.0f, 100.0f, 0.0f, 1.1f};
    InverseMask inverse_mask;
};

struct Bloom {
    // The bloom serializer writes no "present" key, so this flag is neither saved nor loaded.
    bool present = true;
    bool enabled = false;
    float basic_size = 1080.0f;
    MaskView mask_view;
    RangedOption lights_mask_level{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    EdgesMask edges_mask;
    BloomCore bloom;
    RangedOption falloff{30.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption saturation{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption impact{60.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

template <class Archive> void save(Archive& archive, const EdgesMask& record);
template <class Archive> void load(Archive& archive, EdgesMask& record);
template <class Archive> void save(Archive& archive, const BloomThresholds& record);
template <class Archive> void load(Archive& archive, BloomThresholds& record);
template <class Archive> void save(Archive& archive, const InverseMask& record);
template <class Archive> void load(Archive& archive, InverseMask& record);
template <class Archive> void save(Archive& archive, const BloomCore& record);
template <class Archive> void load(Archive& archive, BloomCore& record);
// Both take a version and ignore it.
template <class Archive> void save(Archive& archive, const Bloom& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Bloom& record, std::uint32_t version);

} // namespace quenatix::states
