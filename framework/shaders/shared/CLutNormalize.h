// Re-encodes the picture between the Rec.709 camera curve and the sRGB curve round the film profile
// kernels: direction 0 reads Rec.709 and writes sRGB, any other direction the reverse.
#pragma once
#include "shared/ColorUtils.h"

__kernel void kernel_quenatix_clut_normalize(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                             uint direction) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    float3 rgb = in.xyz;
    if (direction != 0)
        rgb = IMPsrgb2rgb(rec709_linear_to_rec709_gamma22(rgb));
    else
        rgb = IMPrgb2srgb(rec709_gamma22_to_rec709_linear(rgb));
    write_image(outTexture, (float4)(rgb, in.w), t.gid);
}
