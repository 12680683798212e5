#pragma once
// ACES AP1 <-> linear Rec.709 (D65), 4x4 row by row with the identity's fourth row and column.
#include <array>

namespace quenatix::states {

inline constexpr std::array<float, 16> Ap1ToRec709Matrix = {
    1.705051f,  -0.621792f, -0.083259f, 0.0f,
    -0.130256f, 1.140805f,  -0.010548f, 0.0f,
    -0.024003f, -0.128969f, 1.152972f,  0.0f,
    0.0f,       0.0f,       0.0f,       1.0f,
};

inline constexpr std::array<float, 16> Rec709ToAp1Matrix = {
    0.613097f, 0.339523f, 0.047379f, 0.0f,
    0.070194f, 0.916354f, 0.013452f, 0.0f,
    0.020616f, 0.109570f, 0.869815f, 0.0f,
    0.0f,      0.0f,      0.0f,      1.0f,
};

} // namespace quenatix::states
