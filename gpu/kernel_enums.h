#pragma once
// Host mirrors of the enumerations of the built-in kernel source; kernels receive them as 32-bit integers.
#include <cstdint>

namespace quenatix {

enum QNTX_EdgeMode : std::int32_t {
    QNTX_ADDRESS_CLAMP = 0,
    QNTX_ADDRESS_BORDER = 1,
    QNTX_ADDRESS_WRAP = 2,  // a mirror at both ends
};

enum QNTX_InterpolationMode : std::int32_t {
    QNTX_Bilinear = 0,
    QNTX_Bicubic = 1,
    QNTX_Smooth_Bicubic = 2,
    QNTX_BoxAverage = 3,
};

enum QNTX_TransformDirection : std::int32_t {
    QNTX_Forward = 0,
    QNTX_Inverse = 1,
    QNTX_None = 2,
};

enum QNTX_TransformType : std::int32_t {
    QNTX_log_linear = 0,
    QNTX_pow_linear = 1,
};

} // namespace quenatix
