// The record of one damage patch, as the host uploads it: 88 bytes, little-endian.
#pragma once

typedef struct {
    float2 position;       // centre, in parts of the destination's width and height
    float2 scale;          // size factor along x and y
    float viewport_scale;  // search window relative to the patch
    float angle;           // radians
    float warp[9];         // 3 x 3 perspective matrix, column by column
    float opacity;
    float chromaticity;
    uint flip_vertical;
    uint flip_horizontal;
    uint inverse;  // negative patch: darkens
    uint overlay;  // blend by the patch's alpha instead of adding
    uint mask_mode;
} patch_params_t;
