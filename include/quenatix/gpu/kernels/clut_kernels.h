// Colour lookup tables: identity tables and the conversions between the 1D, 2D (square image) and
// 3D kinds. Entry i of a table axis with n entries stands for the colour i / (n - 1).
#pragma once

// --- work items ---------------------------------------------------------------------------------

// 1D tables are launched with a 2D grid: only the first row of work items may write, or rows
// after the first would read an already converted texel and convert it again.
static inline Texel1d clut_texel1d(__write_only image1d_t table) {
    Texel1d t;
    t.gid = (int)get_global_id(0);
    t.size = get_image_width(table);
    return t;
}
static inline bool clut_inside1d(Texel1d t) {
    return get_texel_boundary(t) && get_global_id(1) == 0 && get_global_id(2) == 0;
}

// --- lookups ------------------------------------------------------------------------------------

// The normalised coordinate of entry c * (n - 1): texel centres lie half a texel in, so reading at
// c itself would shift every colour but 0.5 towards the middle.
static inline float QNTX_OVERLOAD clut_coords(float c, int n) {
    return (c * (float)(n - 1) + 0.5f) / (float)n;
}
static inline float3 QNTX_OVERLOAD clut_coords(float3 c, int3 n) {
    float3 nf = convert_float3(n);
    return (c * (nf - 1.0f) + 0.5f) / nf;
}

static inline float3 clut_lookup1d(__read_only image1d_t table, float3 rgb) {
    int n = get_image_width(table);
    return (float3)(read_imagef(table, linear_normalized_sampler, clut_coords(rgb.x, n)).x,
                    read_imagef(table, linear_normalized_sampler, clut_coords(rgb.y, n)).y,
                    read_imagef(table, linear_normalized_sampler, clut_coords(rgb.z, n)).z);
}

static inline float3 clut_lookup3d(__read_only image3d_t table, float3 rgb) {
    int3 n = (int3)(get_image_width(table), get_image_height(table), get_image_depth(table));
    return read_imagef(table, linear_normalized_sampler, (float4)(clut_coords(rgb, n), 0.0f)).xyz;
}

// Top-left corner, in tiles, of the tile holding blue entry `index`.
static inline float2 clut_tile(int index, int clevel) {
    int y = index / clevel;
    return (float2)((float)(index - y * clevel), (float)y);
}

// Square image of width s: clevel = round(cbrt(s)) tiles a row, n = clevel^2 entries an axis. Red
// and green are read linearly inside the tile from its first to its last texel centre; the two
// tiles round blue are mixed by its fraction.
static inline float3 clut_lookup2d(__read_only image2d_t table, float3 rgb) {
    float s = (float)get_image_width(table);
    int clevel = max((int)round(cbrt(s)), 1);
    float n = (float)(clevel * clevel);
    float blue = rgb.z * (n - 1.0f);
    float t1 = floor(blue);
    float t2 = ceil(blue);
    float d = 1.0f / (float)clevel;
    float2 inside = (float2)(0.5f / s) + (d - 1.0f / s) * rgb.xy;
    float4 c1 = read_imagef(table, linear_normalized_sampler, clut_tile((int)t1, clevel) * d + inside);
    float4 c2 = read_imagef(table, linear_normalized_sampler, clut_tile((int)t2, clevel) * d + inside);
    return mix(c1, c2, blue - t1).xyz;
}

// --- identities ---------------------------------------------------------------------------------

__kernel void kernel_make1DLut(__write_only image1d_t d1DLut, float2 compression) {
    Texel1d t = clut_texel1d(d1DLut);
    if (!clut_inside1d(t)) return;
    write_image(d1DLut, (float4)(compress((float3)(get_texel_coords(t)), compression), 1.0f), t.gid);
}

// Tiles of q = clevel^2 texels a side; entry i of q stands for i / (q - 1), as in every other kind.
__kernel void kernel_make2DLut(__write_only image2d_t d2DLut, float2 compression, uint clevel) {
    Texel2d t = make_texel2d(d2DLut);
    if (!get_texel_boundary(t)) return;
    int q = max((int)(clevel * clevel), 1);
    int2 tile = t.gid / q;
    float3 index = (float3)((float)(t.gid.x - tile.x * q), (float)(t.gid.y - tile.y * q), (float)(tile.x + (int)clevel * tile.y));
    float3 rgb = q > 1 ? index / (float)(q - 1) : (float3)(0.0f);
    write_image(d2DLut, (float4)(compress(rgb, compression), 1.0f), t.gid);
}

#ifdef cl_khr_3d_image_writes
static inline Texel3d clut_texel3d(__write_only image3d_t table) {
    Texel3d t;
    t.gid = (int3)((int)get_global_id(0), (int)get_global_id(1), (int)get_global_id(2));
    t.size = (int3)(get_image_width(table), get_image_height(table), get_image_depth(table));
    return t;
}

__kernel void kernel_make3DLut(__write_only image3d_t d3DLut, float2 compression) {
    Texel3d t = clut_texel3d(d3DLut);
    if (!get_texel_boundary(t)) return;
    write_image(d3DLut, (float4)(compress(get_texel_coords(t), compression), 1.0f), t.gid);
}
#endif

// --- conversions --------------------------------------------------------------------------------
// DLutIdentity and DLutOut are the same target texture: each work item reads the identity colour at
// its texel, looks it up in DLut and writes the result over it.

#define QNTX_CLUT_CONVERT_TO_1D(NAME, SOURCE_IMAGE, LOOKUP)                                              \
    __kernel void NAME(__read_only image1d_t DLutIdentity, __write_only image1d_t DLutOut,             \
                       __read_only SOURCE_IMAGE DLut) {                                                  \
        Texel1d t = clut_texel1d(DLutOut);                                                               \
        if (!clut_inside1d(t)) return;                                                                   \
        float3 rgb = read_image(DLutIdentity, t.gid).xyz;                                               \
        write_image(DLutOut, (float4)(LOOKUP(DLut, rgb), 1.0f), t.gid);                                 \
    }

#define QNTX_CLUT_CONVERT_TO_2D(NAME, SOURCE_IMAGE, LOOKUP)                                              \
    __kernel void NAME(__read_only image2d_t DLutIdentity, __write_only image2d_t DLutOut,             \
                       __read_only SOURCE_IMAGE DLut) {                                                  \
        Texel2d t = make_texel2d(DLutOut);                                                               \
        if (!get_texel_boundary(t)) return;                                                              \
        float3 rgb = read_image(DLutIdentity, t.gid).xyz;                                               \
        write_image(DLutOut, (float4)(LOOKUP(DLut, rgb), 1.0f), t.gid);                                 \
    }

#define QNTX_CLUT_CONVERT_TO_3D(NAME, SOURCE_IMAGE, LOOKUP)                                              \
    __kernel void NAME(__read_only image3d_t DLutIdentity, __write_only image3d_t DLutOut,             \
                       __read_only SOURCE_IMAGE DLut) {                                                  \
        Texel3d t = clut_texel3d(DLutOut);                                                               \
        if (!get_texel_boundary(t)) return;                                                              \
        float3 rgb = read_image(DLutIdentity, t.gid).xyz;                                               \
        write_image(DLutOut, (float4)(LOOKUP(DLut, rgb), 1.0f), t.gid);                                 \
    }

QNTX_CLUT_CONVERT_TO_1D(kernel_resample1DLut_to_1DLut, image1d_t, clut_lookup1d)
QNTX_CLUT_CONVERT_TO_1D(kernel_convert2DLut_to_1DLut, image2d_t, clut_lookup2d)
QNTX_CLUT_CONVERT_TO_1D(kernel_convert3DLut_to_1DLut, image3d_t, clut_lookup3d)

QNTX_CLUT_CONVERT_TO_2D(kernel_convert1DLut_to_2DLut, image1d_t, clut_lookup1d)
QNTX_CLUT_CONVERT_TO_2D(kernel_resample2DLut_to_2DLut, image2d_t, clut_lookup2d)
QNTX_CLUT_CONVERT_TO_2D(kernel_convert3DLut_to_2DLut, image3d_t, clut_lookup3d)

#ifdef cl_khr_3d_image_writes
QNTX_CLUT_CONVERT_TO_3D(kernel_convert1DLut_to_3DLut, image1d_t, clut_lookup1d)
QNTX_CLUT_CONVERT_TO_3D(kernel_convert2DLut_to_3DLut, image2d_t, clut_lookup2d)
QNTX_CLUT_CONVERT_TO_3D(kernel_resample3DLut_to_3DLut, image3d_t, clut_lookup3d)
#endif

#undef QNTX_CLUT_CONVERT_TO_1D
#undef QNTX_CLUT_CONVERT_TO_2D
#undef QNTX_CLUT_CONVERT_TO_3D

// Red, green, blue and 1 of each texel into buffer[(x + size*y + size^2*z) * channels ...], size
// being the width. Only `channels` values (at most 4) are written, so a 3-channel buffer does not
// get the alpha over the next entry's red.
__kernel void kernel_copy_3DLut(__read_only image3d_t d3DLut, __global float* buffer, uint channels) {
    Texel3d t;
    t.gid = (int3)((int)get_global_id(0), (int)get_global_id(1), (int)get_global_id(2));
    t.size = (int3)(get_image_width(d3DLut), get_image_height(d3DLut), get_image_depth(d3DLut));
    if (!get_texel_boundary(t)) return;
    channel_tr_ c;
    c.vec = (float4)(read_image(d3DLut, t.gid).xyz, 1.0f);
    size_t size = (size_t)t.size.x;
    size_t index = ((size_t)t.gid.x + size * (size_t)t.gid.y + size * size * (size_t)t.gid.z) * channels;
    uint count = min(channels, 4u);
    for (uint i = 0; i < count; ++i) buffer[index + i] = c.arr[i];
}
