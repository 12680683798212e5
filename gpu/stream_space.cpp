/*
 * Builds the identity transforms a default StreamSpace starts from, moves spaces, and packs one
 * into the fixed-layout record the kernels receive. Identity LUTs are disabled, one texel on a
 * side and four channels, and all of them point at one static empty data vector, so making
 * identities allocates no LUT storage.
 */
#include "gpu/stream_space.h"

#include <cstring>

namespace quenatix {

arma::fmat44 stream_matrix_transform_identity() {
    arma::fmat44 m;
    // eye() sets every element: 1 on the diagonal, 0 elsewhere.
    m.eye();
    return m;
}

const std::shared_ptr<std::vector<float>>& stream_space_empty_lut() {
    // A function-local static is created once, on the first call, and that initialisation is
    // thread-safe. Every identity LUT shares this one vector through the returned reference.
    static const std::shared_ptr<std::vector<float>> empty = std::make_shared<std::vector<float>>();
    return empty;
}

QNTX_StreamSpace_TransformFunc stream_space_transform_func_identity() {
    QNTX_StreamSpace_TransformFunc f;
    f.is_identity = 1;
    f.cs_forward_matrix = stream_matrix_transform_identity();
    f.cs_inverse_matrix = stream_matrix_transform_identity();
    f.cs_params = QNTX_StreamSpace_Params{};
    return f;
}

QNTX_StreamSpace_TransformLut stream_space_transform_lut_identity() {
    QNTX_StreamSpace_TransformLut l;
    l.is_identity = 1;
    l.forward = QNTX_LutParameters{0, 1, 4, stream_space_empty_lut()};
    l.inverse = QNTX_LutParameters{0, 1, 4, stream_space_empty_lut()};
    return l;
}

// Copying transform_lut copies the shared_ptr of the LUT data, so after a move both spaces point
// at the same float vector.
StreamSpace::StreamSpace(StreamSpace&& other) noexcept
    : type(other.type),
      expandable(other.expandable),
      transform_func(other.transform_func),
      transform_lut(other.transform_lut),
      id(std::move(other.id)),
      name(std::move(other.name)) {}

StreamSpace& StreamSpace::operator=(StreamSpace&& other) noexcept {
    if (this != &other) {
        type = other.type;
        expandable = other.expandable;
        transform_func = other.transform_func;
        transform_lut = other.transform_lut;
        id = std::move(other.id);
        name = std::move(other.name);
    }
    return *this;
}

namespace opencl {

StreamSpaceRecord pack_stream_space(const StreamSpace& space) {
    StreamSpaceRecord r;
    r.type = space.type;
    r.expandable = space.expandable;
    r.func_is_identity = space.transform_func.is_identity;
    // sizeof of the array is 64 bytes, which is exactly the 16 floats of an fmat44, taken in
    // memptr's storage order.
    std::memcpy(r.cs_forward_matrix, space.transform_func.cs_forward_matrix.memptr(), sizeof r.cs_forward_matrix);
    std::memcpy(r.cs_inverse_matrix, space.transform_func.cs_inverse_matrix.memptr(), sizeof r.cs_inverse_matrix);
    r.gamma = space.transform_func.cs_params.gamma;
    r.log = space.transform_func.cs_params.log;
    r.lut_is_identity = space.transform_lut.is_identity;
    const QNTX_LutParameters& f = space.transform_lut.forward;
    const QNTX_LutParameters& i = space.transform_lut.inverse;
    // Only enabled, size and channels go into the record; the LUT's data pointer is not packed.
    r.lut_forward[0] = f.enabled;
    r.lut_forward[1] = f.size;
    r.lut_forward[2] = f.channels;
    r.lut_inverse[0] = i.enabled;
    r.lut_inverse[1] = i.size;
    r.lut_inverse[2] = i.channels;
    return r;
}

} // namespace opencl
} // namespace quenatix
