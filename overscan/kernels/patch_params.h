#pragma once
// The GPU record of one damage patch, byte for byte the kernels' patch_params_t, and the perspective
// warp it carries.
#include <array>
#include <cstddef>
#include <cstdint>

namespace quenatix {

struct patch_params_t {
    float position[2] = {0, 0};  // centre, in parts of the destination's width and height
    float scale[2] = {1, 1};
    float viewport_scale = 0;
    float angle = 0;
    float warp[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // column by column
    float opacity = 0;
    float chromaticity = 0;
    std::uint32_t flip_vertical = 0;
    std::uint32_t flip_horizontal = 0;
    std::uint32_t inverse = 0;
    std::uint32_t overlay = 0;
    std::uint32_t mask_mode = 0;
};

static_assert(sizeof(patch_params_t) == 88, "the kernels read 88-byte patch records");
static_assert(offsetof(patch_params_t, scale) == 8 && offsetof(patch_params_t, viewport_scale) == 16 &&
                  offsetof(patch_params_t, warp) == 24 && offsetof(patch_params_t, opacity) == 60 &&
                  offsetof(patch_params_t, flip_vertical) == 68 && offsetof(patch_params_t, mask_mode) == 84,
              "patch record layout");

// The matrix taking the unit square's corners (0,1), (1,1), (1,0), (0,0) onto (w0, 1-w1), (1-w2, 1-w3),
// (1-w4, w5), (w6, w7); the identity when not enabled. Column by column: warp[r + 3c] = M[r][c].
std::array<float, 9> make_warp_matrix(const std::array<float, 8>& offsets, bool enabled);

} // namespace quenatix
