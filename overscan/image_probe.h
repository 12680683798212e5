#pragma once
// Learns the size of an encoded image by decoding it on the CPU.
#include <cstdint>
#include <vector>

#include "gpu/base/error.h"

namespace quenatix {

struct ImageInfo {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    // after conversion to RGBA, as the texture loader reports it
    std::uint64_t channels = 0;
};

// 400 for bytes that do not decode (with the decoder's text where it has one); 300 for a pixel depth
// or channel count that the texture loader cannot convert to RGBA.
Result<ImageInfo> probe_image(const std::vector<std::uint8_t>& bytes);

} // namespace quenatix
