// Clipping monitor: pixels at or below the low luminance threshold turn blue, at or above the high
// one red; the others and every alpha pass unchanged.
#pragma once

__kernel void kernel_clipping_colors(__read_only image2d_t inTexture, __write_only image2d_t outTexture, float low,
                                     float high) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    float luminance = lum(in.xyz);
    float3 rgb = in.xyz;
    if (luminance <= low)
        rgb = (float3)(0.0f, 0.0f, 1.0f);
    else if (luminance >= high)
        rgb = (float3)(1.0f, 0.0f, 0.0f);
    write_image(outTexture, (float4)(rgb, in.w), t.gid);
}
