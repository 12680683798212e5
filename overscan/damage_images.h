#pragma once
// The built-in damage image sets: complete 8-bit RGB PNG files, light marks on black.
#include "overscan/gate_images.h"

namespace quenatix {

// 800 dust images: 200 each of 128x128, 16x16, 32x32 and 64x64, in that order.
const EncodedImageList& dust_images();
// 600 hair images: 200 each of 128x128, 256x256 and 64x64.
const EncodedImageList& hairs_images();
// 200 scratch images: 50 each of 256x1024, 64x128, 128x256 and 128x512.
const EncodedImageList& scratches_images();

} // namespace quenatix
