#pragma once
// Slider records: the value the user sets, its range and the kernel-parameter range it drives.
#include <cstdint>

namespace quenatix::states {

struct RangedOption {
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    float target_min = 0.0f;
    float target_max = 0.0f;
};

// A slider without target range.
struct RangedValue {
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
};

// Black/white point triple; users read value / 100.
struct Cut {
    float value = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
};

// Maps `value` linearly from [min, max] onto [target_min, target_max], unclamped.
// A slider with an empty range maps to target_min.
float map_ranged_value(const RangedOption& option, bool reversed = false);

// Saved as {"value", "min", "max"}; the target range belongs to the program, not to the file.
template <class Archive> void save(Archive& archive, const RangedOption& option);
template <class Archive> void load(Archive& archive, RangedOption& option);
template <class Archive> void save(Archive& archive, const RangedValue& option);
template <class Archive> void load(Archive& archive, RangedValue& option);
template <class Archive> void save(Archive& archive, const Cut& cut, std::uint32_t version);
template <class Archive> void load(Archive& archive, Cut& cut, std::uint32_t version);

} // namespace quenatix::states
