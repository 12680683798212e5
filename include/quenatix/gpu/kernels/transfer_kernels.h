// Whole RGBA float pictures between a packed buffer (four floats a pixel, rows back to back) and a
// 2D texture of any float format; a half-float texture converts through read_imagef/write_imagef.
#pragma once

// The index is computed in size_t: pictures beyond 2^29 pixels stay addressable.
static inline size_t rgba_buffer_index(Texel2d t) { return ((size_t)t.gid.y * (size_t)t.size.x + (size_t)t.gid.x) * 4; }

static inline float4 rgba_buffer_load(__global const float* buffer, size_t index) {
    return (float4)(buffer[index], buffer[index + 1], buffer[index + 2], buffer[index + 3]);
}

static inline void rgba_buffer_store(__global float* buffer, size_t index, float4 color) {
    buffer[index] = color.x;
    buffer[index + 1] = color.y;
    buffer[index + 2] = color.z;
    buffer[index + 3] = color.w;
}

// The texel a download work item reads; false outside the source.
static inline bool texture_download_texel(__read_only image2d_t source, Texel2d* t) {
    t->gid = (int2)((int)get_global_id(0), (int)get_global_id(1));
    t->size = (int2)(get_image_width(source), get_image_height(source));
    return get_texel_boundary(*t);
}

// A finite value beyond the largest half float (65504) would become infinite in a half-float
// texture, and later passes take an infinite pixel for a broken one: it is clamped to that largest
// value instead. NaN and the infinities pass as they are.
static inline float4 fit_half_range(float4 c) {
    return select(c, clamp(c, (float4)(-65504.0f), (float4)(65504.0f)), isfinite(c));
}

__kernel void kernel_buffer_to_texture(__global const float* p_Input, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 c = rgba_buffer_load(p_Input, rgba_buffer_index(t));
    if (get_image_channel_data_type(destination) == CLK_HALF_FLOAT) c = fit_half_range(c);
    write_image(destination, c, t.gid);
}

__kernel void kernel_texture_to_buffer(__read_only image2d_t source, __global float* p_Output) {
    Texel2d t;
    if (!texture_download_texel(source, &t)) return;
    rgba_buffer_store(p_Output, rgba_buffer_index(t), read_image(source, t.gid));
}
