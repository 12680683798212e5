#pragma once
// Mask-preview switch shared by the bloom, halation and vignette records.

namespace quenatix::states {

struct MaskView {
    bool mode = false; // show the mask instead of the effect
    float level = 1.0f;
};

template <class Archive> void save(Archive& archive, const MaskView& view);
template <class Archive> void load(Archive& archive, MaskView& view);

} // namespace quenatix::states
