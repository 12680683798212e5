#pragma once
// The input colour spaces offered for the source stream, chosen once from the process-wide
// colour-space mode and the switches of the camera entry and the LUT-based spaces.
#include <cstdint>

#include "gpu/stream_space.h"
#include "processor/video/builtin_luts.h"
#include "state/stream_input.h"

namespace quenatix::processor::video {

class StreamInputPlugin : public processor::StreamInput {
public:
    // Reads color_space_mode, extended_input_spaces_enabled and camera_input_enabled once.
    StreamInputPlugin();

    // False, and the list unchanged, when an entry with the same id is listed.
    bool add(const StreamSpace& space);
};

// The gamma curve of "Apple Gamma 2.0": x^(10/9) forward, x^0.9 back, negatives unchanged.
QNTX_StreamSpace_TransformFunc apple_gamma_transform_func();
// Mode 1's function: the Apple gamma curve with zero matrices (the matrices are never applied).
QNTX_StreamSpace_TransformFunc zero_matrix_gamma_transform_func();
// A LUT transform of two built-in LUTs.
QNTX_StreamSpace_TransformLut builtin_lut_pair(BuiltinLut forward, BuiltinLut inverse);

// The print space of the film print chain: Cineon log through LUTs 7 and 8, made once.
const StreamSpace& cineon_print_log_space();

} // namespace quenatix::processor::video
