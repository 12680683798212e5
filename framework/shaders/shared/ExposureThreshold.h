// A grey mask of the picture's luminance round an exposure threshold.
#pragma once
#include "shared/FilmHalation.h"

__kernel void kernel_exposure_threshold_mask(__read_only image2d_t source, __write_only image2d_t destination,
                                             float threshold, float low, float high, uint inverse) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 c = bicubic_sampled_color(source, t.size, t.gid);
    float l = lum(c.xyz);
    // With inverse set, dark areas open the mask instead of bright ones. Either way the luminance
    // is clamped to [0, 1] first.
    l = inverse != 0 ? clamp(1.0f - l, 0.0f, 1.0f) : clamp(l, 0.0f, 1.0f);
    // The step edges are threshold - low and threshold + high, each clamped to [0, 1]: threshold
    // 0.5, low 0.2 and high 0.1 give 0.3 and 0.6.
    float v = halation_step(clamp(threshold - low, 0.0f, 1.0f), clamp(threshold + high, 0.0f, 1.0f), (float4)(l)).x;
    write_image(destination, (float4)(v, v, v, 1.0f), t.gid);
}
