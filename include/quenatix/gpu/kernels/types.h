// Kernel-side types. Size and ComputeSize mirror the host launch records (32-bit fields); they are
// never passed as kernel arguments.
#pragma once

typedef struct { int gid; int size; } Texel1d;
typedef struct { int2 gid; int2 size; } Texel2d;
typedef struct { int3 gid; int3 size; } Texel3d;

typedef struct { int width; int height; int depth; } Size;
typedef struct { Size grid; Size block; int threads_in_grid; } ComputeSize;

// A float3 takes 16 bytes, so the row views (s0..s2, v) put row i at float 4i while the nine-float
// views put it at 3i: the two families do not alias element for element.
typedef union {
    struct { float m11, m12, m13, m21, m22, m23, m31, m32, m33; };
    struct { float3 s0, s1, s2; };
    float3 v[3];
    float entries[9];
    float entries2[3][3];
} float3x3;

typedef enum { QNTX_ADDRESS_CLAMP = 0, QNTX_ADDRESS_BORDER = 1, QNTX_ADDRESS_WRAP = 2 } QNTX_EdgeMode;
typedef enum { QNTX_Bilinear = 0, QNTX_Bicubic = 1, QNTX_Smooth_Bicubic = 2, QNTX_BoxAverage = 3 } QNTX_InterpolationMode;
typedef enum { QNTX_Forward = 0, QNTX_Inverse = 1, QNTX_None = 2 } QNTX_TransformDirection;
typedef enum { QNTX_log_linear = 0, QNTX_pow_linear = 1 } QNTX_TransformType;
typedef enum {
    QUENATIX_LUMA_TYPE_YCbCr = 0,
    QUENATIX_LUMA_TYPE_YUV = 1,
    QUENATIX_LUMA_TYPE_Mean = 2
} QUENATIX_LumaType_t;

// Channel access by index.
typedef union { float4 vec; float arr[4]; } channel_tr_;
