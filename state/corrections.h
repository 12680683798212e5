#pragma once
// Source corrections of the input tool: chromatic-aberration reduction, white balance, developer.
#include <cstdint>

#include "state/ranged_option.h"

namespace quenatix::states {

struct CAReduction {
    bool present = true;
    bool enabled = false;
    // working height in pixels; the kernel scales the source by min(basic_size / height, 1)
    float basic_size = 720.0f;
    RangedOption amount{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption details{50.0f, 0.0f, 100.0f, 0.0f, 6.0f};
};

// Runs with the input record's own flags, so it has none.
struct WhiteBalance {
    RangedOption temperature{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};
    RangedOption tint{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};
};

struct Developer {
    bool present = true;
    bool enabled = false;
    RangedOption contrast{0.0f, -100.0f, 100.0f, -1.0f, 1.0f};
    RangedOption midtone_point{0.0f, -50.0f, 50.0f, -0.5f, 0.5f};
    RangedOption color_contrast{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption color_boost{0.0f, -100.0f, 100.0f, -1.0f, 1.0f};
};

template <class Archive> void save(Archive& archive, const CAReduction& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, CAReduction& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const WhiteBalance& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, WhiteBalance& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const Developer& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Developer& record, std::uint32_t version);

} // namespace quenatix::states
