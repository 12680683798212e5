// Gamma transfer of a picture's colour, faded in by impact; alpha is kept.
#pragma once
#include "gpu/kernels/gamma.h"

__kernel void kernel_gamma(__read_only image2d_t source, __write_only image2d_t destination,
                           QNTX_GammaParameters params, QNTX_TransformDirection direction, float impact) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 color = sampled_color(source, t.size, t.gid);
    float3 rgb = color.xyz;
    if (direction == QNTX_Forward) rgb = apply_gamma_forward(rgb, params);
    else if (direction == QNTX_Inverse) rgb = apply_gamma_inverse(rgb, params);
    write_image(destination, (float4)(mix(color.xyz, rgb, impact), color.w), t.gid);
}
