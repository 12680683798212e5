// Film expand: the picture stretched between a black and a white point.
#pragma once

__kernel void kernel_film_expand(__read_only image2d_t source, __write_only image2d_t destination, float black_point,
                                 float white_point, float impact, QNTX_BlendingMode mode) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(source, t.size, t.gid);
    // Both sliders can meet (blacks up to 30, whites down to 30): the stretch then becomes a step at
    // that point instead of a division by zero.
    float range = white_point - black_point;
    range = range != 0.0f ? range : 0.000001f;
    float4 e = clamp((c - black_point) / range, 0.0f, 1.0f);
    e = blend(c, e, mode, impact);
    write_image(destination, (float4)(e.xyz, c.w), t.gid);
}
