#pragma once
// The damage patch drawn on the CPU, retyped from the overlay's description: a texel of the patch
// under flips, rotation, scale and warp, then laid over the picture by its luma.
#include "overscan/kernels/patch_params.h"
#include "support/image_reference.h"

namespace quenatix::test {

#include <vector>

// Every colour the patch may leave at (gx, gy): one, unless a transformed position lies so close to a
// texel edge that float rounding on the device may pick the neighbouring texel, when each choice is
// listed.
std::vector<Rgba> reference_patch(const Rgba& c, int gx, int gy, int width, int height, const Picture& patch,
                                  const patch_params_t& p, const Picture* mask);

} // namespace quenatix::test
