// The colour-space record of a picture stream, as the host packs it (240 bytes, see
// gpu/stream_space.h on the host side), with its identity values and the analytic transforms.
#pragma once
#include "gpu/kernels/stream_log.h"
#include "gpu/kernels/stream_gamma.h"

typedef enum { QNTX_Pass = -1, QNTX_ColorSpace = 0, QNTX_Camera = 30 } QNTX_StreamSpace_Type;

typedef struct {
    uint enabled;
    uint size;
    uint channels;
} QNTX_LutParameters;

typedef struct {
    QNTX_GammaParameters gamma;
    QNTX_LogParameters log;
} QNTX_StreamSpace_Params;

// Packed: the float16 matrices would otherwise be aligned to 64 bytes.
typedef struct __attribute__((packed)) {
    uint is_identity;
    float16 cs_forward_matrix;
    float16 cs_inverse_matrix;
    QNTX_StreamSpace_Params cs_params;
} QNTX_StreamSpace_TransformFunc;

typedef struct {
    uint is_identity;
    QNTX_LutParameters forward;
    QNTX_LutParameters inverse;
} QNTX_StreamSpace_TransformLut;

typedef struct {
    int type; // QNTX_StreamSpace_Type
    uint expandable;
    QNTX_StreamSpace_TransformFunc transform_func;
    QNTX_StreamSpace_TransformLut transform_lut;
} QNTX_StreamSpace;

static inline float16 stream_matrix_transform_identity(void) {
    return (float16)(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

static inline QNTX_StreamSpace_TransformFunc stream_space_transform_func_identity(void) {
    QNTX_StreamSpace_TransformFunc f;
    f.is_identity = 1u;
    f.cs_forward_matrix = stream_matrix_transform_identity();
    f.cs_inverse_matrix = stream_matrix_transform_identity();
    f.cs_params.gamma = (QNTX_GammaParameters){0u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    f.cs_params.log = (QNTX_LogParameters){0u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    return f;
}

static inline QNTX_StreamSpace_TransformLut stream_space_transform_lut_identity(void) {
    QNTX_StreamSpace_TransformLut l;
    l.is_identity = 1u;
    l.forward = (QNTX_LutParameters){0u, 1u, 4u};
    l.inverse = (QNTX_LutParameters){0u, 1u, 4u};
    return l;
}

// Forward: log curve, then gamma curve; any other direction: inverse gamma, then inverse log. The
// matrices and the LUT are left to the stream-transform kernel.
static inline float4 transform_extended(float4 c, QNTX_GammaParameters gamma, QNTX_LogParameters log,
                                        float16 forward_matrix, float16 inverse_matrix,
                                        QNTX_TransformDirection direction) {
    (void)forward_matrix;
    (void)inverse_matrix;
    if (direction == QNTX_Forward) {
        if (log.enabled) c = apply_log_forward(c, log);
        if (gamma.enabled) c = apply_gamma_forward(c, gamma);
    } else {
        if (gamma.enabled) c = apply_gamma_inverse(c, gamma);
        if (log.enabled) c = apply_log_inverse(c, log);
    }
    return c;
}

static inline float4 transform(float4 c, QNTX_StreamSpace space, QNTX_TransformDirection direction) {
    return transform_extended(c, space.transform_func.cs_params.gamma, space.transform_func.cs_params.log,
                              space.transform_func.cs_forward_matrix, space.transform_func.cs_inverse_matrix,
                              direction);
}
