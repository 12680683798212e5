#include "state/ranged_option.h"

namespace quenatix::states {

float map_ranged_value(const RangedOption& option, bool reversed) {
    const float range = option.max - option.min;
    // An empty slider range has no position in it; the target start is the only sensible answer.
    if (range == 0.0f) {
        return option.target_min;
    }
    const float span = option.target_max - option.target_min;
    const float position = reversed ? (option.max - option.value) / range : (option.value - option.min) / range;
    return span * position + option.target_min;
}

} // namespace quenatix::states
