// Texel set-up and texture access.
#pragma once
#include "gpu/kernels/type_cast.h"
#include "gpu/kernels/hash_utils.h"

// True while the work item lies inside the image; the launch grid is rounded up to whole groups.
static inline bool QNTX_OVERLOAD get_texel_boundary(Texel1d t) { return t.gid >= 0 && t.gid < t.size; }
static inline bool QNTX_OVERLOAD get_texel_boundary(Texel2d t) {
    return all(t.gid >= (int2)(0)) && all(t.gid < t.size);
}
static inline bool QNTX_OVERLOAD get_texel_boundary(Texel3d t) {
    return all(t.gid >= (int3)(0)) && all(t.gid < t.size);
}

// First texel 0, last texel 1. A one-texel extent maps to 0 rather than 0/0.
static inline float QNTX_OVERLOAD get_texel_coords(Texel1d t) {
    return t.size > 1 ? (float)t.gid / (float)(t.size - 1) : 0.0f;
}
static inline float2 QNTX_OVERLOAD get_texel_coords(Texel2d t) {
    return (float2)(get_texel_coords((Texel1d){t.gid.x, t.size.x}), get_texel_coords((Texel1d){t.gid.y, t.size.y}));
}
static inline float3 QNTX_OVERLOAD get_texel_coords(Texel3d t) {
    return (float3)(get_texel_coords((Texel1d){t.gid.x, t.size.x}), get_texel_coords((Texel1d){t.gid.y, t.size.y}),
                    get_texel_coords((Texel1d){t.gid.z, t.size.z}));
}

// The work item's texel in a destination image.
static inline Texel2d make_texel2d(__write_only image2d_t destination) {
    Texel2d t;
    t.gid = (int2)((int)get_global_id(0), (int)get_global_id(1));
    t.size = (int2)(get_image_width(destination), get_image_height(destination));
    return t;
}

// Integer coordinates: nearest texel, clamped to the edge.
static inline float4 QNTX_OVERLOAD read_image(__read_only image1d_t image, int x) {
    return read_imagef(image, nearest_sampler, x);
}
static inline float4 QNTX_OVERLOAD read_image(__read_only image2d_t image, int2 gid) {
    return read_imagef(image, nearest_sampler, gid);
}
static inline float4 QNTX_OVERLOAD read_image(__read_only image3d_t image, int3 gid) {
    return read_imagef(image, nearest_sampler, (int4)(gid, 0));
}

// Float coordinates: normalised, linear filtering.
static inline float4 QNTX_OVERLOAD read_image(__read_only image1d_t image, float x) {
    return read_imagef(image, linear_normalized_sampler, x);
}
static inline float4 QNTX_OVERLOAD read_image(__read_only image2d_t image, float2 coords) {
    return read_imagef(image, linear_normalized_sampler, coords);
}
static inline float4 QNTX_OVERLOAD read_image(__read_only image3d_t image, float3 coords) {
    return read_imagef(image, linear_normalized_sampler, (float4)(coords, 0.0f));
}
static inline float4 QNTX_OVERLOAD read_image(__read_only image3d_t image, float4 coords) {
    return read_imagef(image, linear_normalized_sampler, coords);
}
// Per-channel 1D lookup: red at coords.x, green at coords.y, blue at coords.z; w passes through.
static inline float4 QNTX_OVERLOAD read_image(__read_only image1d_t image, float4 coords) {
    return (float4)(read_imagef(image, linear_normalized_sampler, coords.x).x,
                    read_imagef(image, linear_normalized_sampler, coords.y).y,
                    read_imagef(image, linear_normalized_sampler, coords.z).z, coords.w);
}

static inline void QNTX_OVERLOAD write_image(__write_only image1d_t image, float4 color, int x) {
    write_imagef(image, x, color);
}
static inline void QNTX_OVERLOAD write_image(__write_only image2d_t image, float4 color, int2 gid) {
    write_imagef(image, gid, color);
}
#ifdef cl_khr_3d_image_writes
static inline void QNTX_OVERLOAD write_image(__write_only image3d_t image, float4 color, int3 gid) {
    write_imagef(image, (int4)(gid, 0), color);
}
#endif

static inline float3 compress(float3 rgb, float2 compression) { return compression.x * rgb + compression.y; }
