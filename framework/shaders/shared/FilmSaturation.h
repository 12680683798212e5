// Print saturation: the picture mixed from its grey (0) to its own colours (1).
#pragma once

__kernel void kernel_film_saturation(__read_only image2d_t source, __write_only image2d_t destination, float level,
                                     float saturation) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);
    float grey = dot(in.xyz, (float3)(0.299f, 0.587f, 0.114f));
    float4 base = (float4)(mix((float3)(grey), in.xyz, level), 1.0f);
    write_image(destination, blend(base, in, QNTX_Normal, saturation), t.gid);
}
