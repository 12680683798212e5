#pragma once
// Film-grain tool record.
#include <cstdint>

#include "state/ranged_option.h"

namespace quenatix::states {

struct CanvasSize {
    float width = 5200.0f;
    float height = 3100.0f;
};

struct Grain {
    bool present = true;
    bool enabled = true;
    CanvasSize canvas_size;
    RangedOption scale{1.0f, 1.0f, 48.0f, 1.0f, 2.5f};
    RangedValue amount{20.0f, 0.0f, 100.0f};
    RangedValue shadows{50.0f, 0.0f, 100.0f};
    RangedValue midtones{75.0f, 0.0f, 100.0f};
    RangedValue highlights{50.0f, 0.0f, 100.0f};
    RangedValue color{50.0f, 0.0f, 100.0f};
    // The slider range runs from 100 down to 0: value 100 maps to 0.1, value 0 to 16.
    RangedOption resolution_factor{75.0f, 100.0f, 0.0f, 0.1f, 16.0f};
    float cluster_size = 1.6f;
    float rotation = 1.0f;
    bool is_colored = true;
    bool is_clustered = true;
    std::int32_t resolution_type = 0; // 0 negative film, 1 positive film
    std::int32_t type = 0;            // 0 film grain, 1 scan grain
};

template <class Archive> void save(Archive& archive, const CanvasSize& size);
template <class Archive> void load(Archive& archive, CanvasSize& size);
// Loading resets the record to its defaults first and takes only the values of scale and
// resolution_factor from the file.
template <class Archive> void save(Archive& archive, const Grain& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Grain& record, std::uint32_t version);

} // namespace quenatix::states
