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

// bicubic_sampled_color for the texels of a row visited left to right by one work item: the 4 x 4
// windows of neighbouring texels of a reduced source share columns, which are then read once. The
// result is that of bicubic_sampled_color.
typedef struct {
    int u, v;  // the window's texel; v = INT_MIN when empty
    float4 column[4][4];
} QNTX_BicubicRun;

static inline float4 run_bicubic_sampled_color(__read_only image2d_t source, int2 destination_size, int2 gid,
                                               QNTX_BicubicRun* run) {
    if (same_size(source, destination_size)) return read_imagef(source, nearest_sampler, gid);
    float2 c = resample_coords(source, destination_size, gid);
    float x = c.x - QNTX_TEXEL_SHIFT, y = c.y - QNTX_TEXEL_SHIFT;
    float px = floor(x), py = floor(y);
    float fx = x - px, fy = y - py;
    int u = (int)px, v = (int)py;
    int shift = v == run->v && u >= run->u && u - run->u < 4 ? u - run->u : 4;
    if (shift != 0) {
        for (int j = 0; j < 4 - shift; ++j)
            for (int dy = 0; dy < 4; ++dy) run->column[j][dy] = run->column[j + shift][dy];
        for (int j = 4 - shift; j < 4; ++j)
            for (int dy = 0; dy < 4; ++dy)
                run->column[j][dy] = read_imagef(source, nearest_sampler, (int2)(u - 1 + j, v - 1 + dy));
        run->u = u;
        run->v = v;
    }
    float4 rows[4];
    for (int dy = 0; dy < 4; ++dy)
        rows[dy] = cubicFilter(fx, run->column[0][dy], run->column[1][dy], run->column[2][dy], run->column[3][dy]);
    return cubicFilter(fy, rows[0], rows[1], rows[2], rows[3]);
}

// The mask (when has_mask) scales the opacity per channel; its alpha times the opacity is the
// overlay's alpha inside the mode, its colour the per-channel weight of the final mix. A work item
// writes a run of ceil(width / items) texels of a row (BlendKernel launches fewer items where the
// source is reduced bicubically).
__kernel void kernel_blend(__read_only image2d_t source, __write_only image2d_t destination,
                           __read_only image2d_t overlay, uint has_mask, float opacity, int mode, int int_mode,
                           __read_only image2d_t mask) {
    int2 size = (int2)(get_image_width(destination), get_image_height(destination));
    int items = (int)get_global_size(0);
    int run_length = (size.x + items - 1) / items;
    int2 first = (int2)((int)get_global_id(0) * run_length, (int)get_global_id(1));
    if (first.y >= size.y) return;
    QNTX_BicubicRun run;
    run.u = INT_MIN;
    run.v = INT_MIN;
    int end = min(first.x + run_length, size.x);
    for (int2 gid = first; gid.x < end; ++gid.x) {
        float4 base = int_mode == QNTX_Bicubic ? run_bicubic_sampled_color(source, size, gid, &run)
                                               : sample_by_mode(source, size, gid, int_mode);
        float4 over = sample_by_mode(overlay, size, gid, int_mode);
        float4 weights = has_mask ? mask_weights(mask, size, gid) * opacity : (float4)(opacity);
        over = mix(base, over, over.w);
        write_image(destination, blend(base, over, (QNTX_BlendingMode)mode, weights), gid);
    }
}
