#pragma once
// Sizes and counts of the built-in damage image sets, in list order.
#include <cstddef>

namespace quenatix::damage_formats {

struct SizeGroup {
    int width;
    int height;
    int count;
};

struct KindSpec {
    const char* id;
    SizeGroup groups[4];
    std::size_t group_count;
};

inline constexpr std::size_t kind_count = 3;
inline constexpr KindSpec kinds[kind_count] = {
    {"dust", {{128, 128, 200}, {16, 16, 200}, {32, 32, 200}, {64, 64, 200}}, 4},
    {"hairs", {{128, 128, 200}, {256, 256, 200}, {64, 64, 200}, {0, 0, 0}}, 3},
    {"scratches", {{256, 1024, 50}, {64, 128, 50}, {128, 256, 50}, {128, 512, 50}}, 4},
};

} // namespace quenatix::damage_formats
