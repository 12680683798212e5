#pragma once
// The colour-space descriptor of a picture stream: how pixels of that space turn into the working
// space and back, by an analytic transform (matrices, gamma or log curve) and by an optional cube LUT.
// The kernel side (gpu/kernels/stream_space.h) receives every field but `id` and `name` as one packed
// 240-byte record (opencl::StreamSpaceRecord).
#include <armadillo>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenatix {

enum QNTX_StreamSpace_Type : std::int32_t {
    QNTX_Pass = -1,
    QNTX_ColorSpace = 0,
    QNTX_Camera = 30,
};

struct QNTX_GammaParameters {
    std::uint32_t enabled = 0;
    float base = 0;
    float lin_side_break = 0;
    float lin_side_coeff = 0;
    float lin_side_offset = 0;
    float lin_side_slope = 0;
    float gamma_side_break = 0;
};

struct QNTX_LogParameters {
    std::uint32_t enabled = 0;
    float base = 0;
    float log_side_slope = 0;
    float log_side_offset = 0;
    float lin_side_slope = 0;
    float lin_side_offset = 0;
    float lin_side_break = 0;
    float log_side_break = 0;
    float linear_slope = 0;
    float linear_offset = 0;
    float log2_base = 0;
};

// Both curve records are also kernel argument formats: 4-byte fields, no gaps.
static_assert(sizeof(QNTX_GammaParameters) == 28, "kernel layout");
static_assert(sizeof(QNTX_LogParameters) == 44, "kernel layout");

struct QNTX_LutParameters {
    std::uint32_t enabled = 0;
    std::uint32_t size = 1;  // edge length of the cube
    std::uint32_t channels = 4;
    // The LUT's float data (host only); identities share one empty placeholder.
    std::shared_ptr<std::vector<float>> data;
};

struct QNTX_StreamSpace_Params {
    QNTX_GammaParameters gamma;
    QNTX_LogParameters log;
};

struct QNTX_StreamSpace_TransformFunc {
    std::uint32_t is_identity = 1;
    arma::fmat44 cs_forward_matrix;
    arma::fmat44 cs_inverse_matrix;
    QNTX_StreamSpace_Params cs_params;
};

struct QNTX_StreamSpace_TransformLut {
    std::uint32_t is_identity = 1;
    QNTX_LutParameters forward;
    QNTX_LutParameters inverse;
};

arma::fmat44 stream_matrix_transform_identity();
QNTX_StreamSpace_TransformFunc stream_space_transform_func_identity();
QNTX_StreamSpace_TransformLut stream_space_transform_lut_identity();
// The shared empty LUT data of the identities.
const std::shared_ptr<std::vector<float>>& stream_space_empty_lut();

struct StreamSpace {
    QNTX_StreamSpace_Type type = QNTX_ColorSpace;
    std::uint32_t expandable = 0;
    QNTX_StreamSpace_TransformFunc transform_func = stream_space_transform_func_identity();
    QNTX_StreamSpace_TransformLut transform_lut = stream_space_transform_lut_identity();
    std::string id = "rec_709_g22";
    std::string name = "Rec.709";

    StreamSpace() = default;
    StreamSpace(const StreamSpace&) = default;
    StreamSpace& operator=(const StreamSpace&) = default;
    // A move takes the two texts and copies every other field, so the source keeps its transforms.
    StreamSpace(StreamSpace&& other) noexcept;
    StreamSpace& operator=(StreamSpace&& other) noexcept;
};

namespace opencl {

// The kernel argument form of a StreamSpace: 240 bytes, little-endian, fields back to back; the
// matrices in the host matrix's element storage order (column by column).
#pragma pack(push, 1)
struct StreamSpaceRecord {
    std::int32_t type;
    std::uint32_t expandable;
    std::uint32_t func_is_identity;
    float cs_forward_matrix[16];
    float cs_inverse_matrix[16];
    QNTX_GammaParameters gamma;
    QNTX_LogParameters log;
    std::uint32_t lut_is_identity;
    std::uint32_t lut_forward[3];  // enabled, size, channels
    std::uint32_t lut_inverse[3];
};
#pragma pack(pop)

static_assert(sizeof(StreamSpaceRecord) == 240, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, func_is_identity) == 8, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, cs_forward_matrix) == 12, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, cs_inverse_matrix) == 76, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, gamma) == 140, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, log) == 168, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, lut_is_identity) == 212, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, lut_forward) == 216, "kernel layout");
static_assert(offsetof(StreamSpaceRecord, lut_inverse) == 228, "kernel layout");

StreamSpaceRecord pack_stream_space(const StreamSpace& space);

} // namespace opencl
} // namespace quenatix
