// Whole RGBA float pictures between a packed buffer (four floats a pixel, rows back to back) and a
// 2D texture of any float format; a half-float texture converts through read_imagef/write_imagef.
#pragma once

// The index is computed in size_t: pictures beyond 2^29 pixels stay addressable.
static inline size_t rgba_buffer_index(Texel2d t) { return ((size_t)t.gid.y * (size_t)t.size.x + (size_t)t.gid.x) * 4; }

__kernel void kernel_buffer_to_texture(__global const float* p_Input, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    size_t index = rgba_buffer_index(t);
    write_image(destination, (float4)(p_Input[index], p_Input[index + 1], p_Input[index + 2], p_Input[index + 3]),
                t.gid);
}

__kernel void kernel_texture_to_buffer(__read_only image2d_t source, __global float* p_Output) {
    Texel2d t;
    t.gid = (int2)((int)get_global_id(0), (int)get_global_id(1));
    t.size = (int2)(get_image_width(source), get_image_height(source));
    if (!get_texel_boundary(t)) return;
    float4 color = read_image(source, t.gid);
    size_t index = rgba_buffer_index(t);
    p_Output[index] = color.x;
    p_Output[index + 1] = color.y;
    p_Output[index + 2] = color.z;
    p_Output[index + 3] = color.w;
}
