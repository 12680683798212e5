// Lays an overlay of any size over the source through one of the blending modes.
#pragma once
#include "gpu/kernels/blend.h"

// A source of any size sampled for a destination texel by the interpolation mode; an unknown mode
// samples bilinearly.
static inline float4 sample_by_mode(__read_only image2d_t source, int2 destination_size, int2 gid, int int_mode) {
    switch (int_mode) {
        case QNTX_Bicubic: return bicubic_sampled_color(source, destination_size, gid);
        case QNTX_Smooth_Bicubic: return smooth_bicubic_sampled_color(source, destination_size, gid);
        case QNTX_BoxAverage: return box_average_sampled_color(source, destination_size, gid);
        default: return sampled_color(source, destination_size, gid);
    }
}

// A one-texel mask is a constant: every bicubic tap would read that texel again.
static inline float4 mask_weights(__read_only image2d_t mask, int2 destination_size, int2 gid) {
    if (get_image_width(mask) == 1 && get_image_height(mask) == 1) return read_image(mask, (int2)(0));
    return bicubic_sampled_color(mask, destination_size, gid);
}

// The mask (when has_mask) scales the opacity per channel; its alpha times the opacity is the
// overlay's alpha inside the mode, its colour the per-channel weight of the final mix.
__kernel void kernel_blend(__read_only image2d_t source, __write_only image2d_t destination,
                           __read_only image2d_t overlay, uint has_mask, float opacity, int mode, int int_mode,
                           __read_only image2d_t mask) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 base = sample_by_mode(source, t.size, t.gid, int_mode);
    float4 over = sample_by_mode(overlay, t.size, t.gid, int_mode);
    float4 weights = has_mask ? mask_weights(mask, t.size, t.gid) * opacity : (float4)(opacity);
    over = mix(base, over, over.w);
    write_image(destination, blend(base, over, (QNTX_BlendingMode)mode, weights), t.gid);
}
