// False colours: every pixel takes the colour of its luminance zone from a palette of `levels` zones.
#pragma once

// The zone of a luminance: zone 0 at black and below, the last zone only at 1 and above. The weights
// of white sum to 1 only up to rounding: a luminance that falls short of a zone's edge by less than
// that still reaches it.
static inline int false_color_zone(float luminance, int levels) {
    return clamp((int)trunc(luminance * (float)(levels - 1) + 1e-4f), 0, levels - 1);
}

__kernel void kernel_falseColor(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                __global const float* color_map, int levels) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    int index = false_color_zone(dot(in.xyz, kIMP_Y_YUV_factor), levels);
    write_image(outTexture, (float4)(color_map[3 * index], color_map[3 * index + 1], color_map[3 * index + 2], in.w),
                t.gid);
}
