#pragma once
// The eight built-in 65x65x65 RGBA float colour-space LUTs carried in the library's data.
#include <cstddef>
#include <cstdint>

#include "gpu/stream_space.h"

namespace quenatix::processor::video {

enum class BuiltinLut : int {
    aces_cct_forward = 0,
    aces_cct_inverse,
    dvr_wg_rec709_forward,
    dvr_wg_rec709_inverse,
    dvr_wg_intermediate_forward,
    dvr_wg_intermediate_inverse,
    cineon_forward,
    cineon_inverse,
};
constexpr int builtin_lut_count = 8;

struct BuiltinLutData {
    std::uint64_t size = 0;      // entries per axis
    std::uint64_t channels = 0;  // floats per entry
    const float* data = nullptr; // size^3 entries, red index fastest
};

// Reads the header words of one blob; the data stay in the library's read-only memory.
BuiltinLutData builtin_lut(BuiltinLut which);

// The LUT as a colour-space record carries it: enabled, size and channels from the header, the
// entries in a vector shared by every record of this LUT (copied out of the blob on first need).
QNTX_LutParameters builtin_lut_parameters(BuiltinLut which);

// Bytes of one blob: two 64-bit header words and 65^3 RGBA floats.
constexpr std::size_t builtin_lut_blob_bytes = 16 + 65ull * 65 * 65 * 4 * sizeof(float);

} // namespace quenatix::processor::video
