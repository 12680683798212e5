/*
 * Reads the built-in LUTs from a blob between two external symbols, one fixed-size slot per LUT.
 * Each slot holds size at byte 0, channels at byte 8 and floats from byte 16. builtin_lut hands
 * back a view into the blob, and builtin_lut_parameters wraps a copy made once in a record.
 */
#include "processor/video/builtin_luts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <stdexcept>

extern "C" const unsigned char quenatix_builtin_luts_begin[];
extern "C" const unsigned char quenatix_builtin_luts_end[];

namespace quenatix::processor::video {

BuiltinLutData builtin_lut(BuiltinLut which) {
    const auto index = static_cast<std::size_t>(which);
    const std::size_t total = static_cast<std::size_t>(quenatix_builtin_luts_end - quenatix_builtin_luts_begin);
    // An unknown index and a blob too short for all slots both throw, so no read leaves the blob.
    if (index >= builtin_lut_count || total < builtin_lut_count * builtin_lut_blob_bytes)
        throw std::out_of_range("built-in LUT missing");
    const unsigned char* blob = quenatix_builtin_luts_begin + index * builtin_lut_blob_bytes;
    BuiltinLutData lut;
    std::memcpy(&lut.size, blob, sizeof lut.size);
    std::memcpy(&lut.channels, blob + 8, sizeof lut.channels);
    lut.data = reinterpret_cast<const float*>(blob + 16);  // 16-byte aligned by the embedding
    return lut;
}

QNTX_LutParameters builtin_lut_parameters(BuiltinLut which) {
    const BuiltinLutData lut = builtin_lut(which);
    // The records hold their LUTs in shared vectors; each LUT is copied once, and only when some
    // colour space uses it.
    static std::array<std::once_flag, builtin_lut_count> once;
    static std::array<std::shared_ptr<std::vector<float>>, builtin_lut_count> copies;
    const auto index = static_cast<std::size_t>(which);
    // With call_once per index, concurrent first calls copy once, and every later call reuses the
    // same vector.
    std::call_once(once[index], [&] {
        // The count is size³ × channels floats, capped at the slot's payload so a large header
        // cannot copy past its slot; size 2 with 4 channels gives 32.
        const std::size_t floats = std::min<std::uint64_t>(lut.size * lut.size * lut.size * lut.channels,
                                                           (builtin_lut_blob_bytes - 16) / sizeof(float));
        copies[index] = std::make_shared<std::vector<float>>(lut.data, lut.data + floats);
    });
    QNTX_LutParameters parameters;
    parameters.enabled = 1;
    parameters.size = static_cast<std::uint32_t>(lut.size);
    parameters.channels = static_cast<std::uint32_t>(lut.channels);
    parameters.data = copies[index];
    return parameters;
}

} // namespace quenatix::processor::video
