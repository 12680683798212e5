#include "processor/video/builtin_luts.h"

#include <cstring>
#include <stdexcept>

extern "C" const unsigned char quenatix_builtin_luts[];
extern "C" const unsigned char quenatix_builtin_luts_end[];

namespace quenatix::processor::video {

BuiltinLutData builtin_lut(BuiltinLut which) {
    const auto index = static_cast<std::size_t>(which);
    const std::size_t total = static_cast<std::size_t>(quenatix_builtin_luts_end - quenatix_builtin_luts);
    if (index >= builtin_lut_count || total < builtin_lut_count * builtin_lut_blob_bytes)
        throw std::out_of_range("built-in LUT missing");
    const unsigned char* blob = quenatix_builtin_luts + index * builtin_lut_blob_bytes;
    BuiltinLutData lut;
    std::memcpy(&lut.size, blob, sizeof lut.size);
    std::memcpy(&lut.channels, blob + 8, sizeof lut.channels);
    lut.data = reinterpret_cast<const float*>(blob + 16);  // 16-byte aligned by the embedding
    return lut;
}

} // namespace quenatix::processor::video
