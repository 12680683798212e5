#pragma once
// The working size of the effect kernels that do their heavy work on a reduced copy of the frame.
#include <cstdint>

namespace quenatix {

struct WorkSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The frame scaled by min(scale, 1) (a scale that is not a number counts as 1), each side truncated
// towards zero in single precision, never enlarged; never below 1 x 1, so that a frame a few lines
// high (or a scale of 0) still gets work textures.
WorkSize scaled_work_size(std::uint64_t width, std::uint64_t height, float scale);

} // namespace quenatix
