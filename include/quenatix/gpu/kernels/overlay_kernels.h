// Lays a fitted overlay image, placed at an offset and optionally mirrored, over the source.
#pragma once
#include "gpu/kernels/blend.h"

__kernel void kernel_overlay_image(__read_only image2d_t source, __write_only image2d_t destination,
                                   __read_only image2d_t overlay, float opacity, uint is_h_flipped,
                                   uint is_v_flipped, float2 offset) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 base = sampled_color(source, t.size, t.gid);
    int2 overlay_size = (int2)(get_image_width(overlay), get_image_height(overlay));
    int2 q = t.gid - to_int2(offset);
    float4 color = (float4)(0.0f);
    if (all(q >= (int2)(0)) && all(q < overlay_size)) {
        // Mirror onto the last texel, so that column 0 shows the overlay's last column.
        if (is_h_flipped) q.x = overlay_size.x - 1 - q.x;
        if (is_v_flipped) q.y = overlay_size.y - 1 - q.y;
        color = read_image(overlay, q);
    }
    float4 result = mix(base, color, color.w);
    write_image(destination, blend(base, result, QNTX_Normal, opacity), t.gid);
}
