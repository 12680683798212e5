// One damage patch laid over a texel: the patch texture turned, scaled, warped and flipped, then
// added to (or, negative, taken from) the picture in proportion to its own luma.
#pragma once

#include "shared/PatchParams.h"

// Truncates toward zero like a C cast, but saturates instead of overflowing on far-off values.
static inline long patch_trunc(float value) { return (long)convert_int_sat_rtz(value); }

// (X, Y), with Y measured upwards, through a 3 x 3 perspective matrix stored column by column; the
// result is measured downwards again.
static inline float2 warp_position(__global const float* warp, float X, float Y) {
    const float d = warp[2] * X + warp[5] * Y + warp[8];
    return (float2)((warp[0] * X + warp[3] * Y + warp[6]) / d, 1.0f - (warp[1] * X + warp[4] * Y + warp[7]) / d);
}

// The patch texel t under the record's flips, rotation, scale and perspective warp; opaque black
// (which leaves the picture alone) where the transformed texel falls outside the patch.
static inline float4 patch_texel(__read_only image2d_t patch, int2 t, __global const patch_params_t* p) {
    const int w = get_image_width(patch), h = get_image_height(patch);
    if (p->flip_horizontal) t.x = w - 1 - t.x;
    if (p->flip_vertical) t.y = h - 1 - t.y;
    const float alpha = read_image(patch, t).w;

    const float ix = p->scale.x <= 0.0f ? 100000.0f : 1.0f / p->scale.x;
    const float iy = p->scale.y <= 0.0f ? 100000.0f : 1.0f / p->scale.y;
    const float k = ((float)w * p->scale.x) / ((float)h * p->scale.y);

    float2 u = (float2)((float)t.x / (float)w, (float)t.y / (float)h) - (float2)(0.5f, 0.5f);
    u.y = u.y / k;
    const float ca = cos(p->angle), sa = sin(p->angle);
    u = (float2)(ix * (ca * u.x + sa * u.y), iy * (-sa * u.x + ca * u.y));
    u.y = u.y * k;
    u += (float2)(0.5f, 0.5f);

    const float2 wu = warp_position(p->warp, u.x, 1.0f - u.y);
    const float qx = wu.x * (float)w, qy = wu.y * (float)h;
    // Truncation toward zero keeps (-1, 0) on texel 0; NaN fails both tests.
    if (!(qx > -1.0f && qx < (float)w && qy > -1.0f && qy < (float)h)) return (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    const float4 v = read_image(patch, (int2)((int)qx, (int)qy));
    return (float4)(v.xyz, alpha);
}

static inline float4 apply_patch(float4 c, int2 g, int2 size, __read_only image2d_t patch,
                                 __global const patch_params_t* p, __read_only image2d_t damage_mask) {
    // A zero (or unset) scale would divide 0 by 0 below: such a patch is off.
    if (!(p->scale.x > 0.0f && p->scale.y > 0.0f)) return c;
    const int w = get_image_width(patch), h = get_image_height(patch);
    const float s = p->viewport_scale;
    const long ex = patch_trunc(ceil((float)w * s * 2.0f)), ey = patch_trunc(ceil((float)h * s * 2.0f));
    const float cx = p->position.x * (float)size.x, cy = p->position.y * (float)size.y;
    const long ox = patch_trunc(cx - (float)(w / 2)), oy = patch_trunc(cy - (float)(h / 2));
    const long mx = patch_trunc(cx - ceil((float)w * 0.5f * s)), my = patch_trunc(cy - ceil((float)h * 0.5f * s));
    if (g.x < mx - ex || g.x > mx + ex || g.y < my - ey || g.y > my + ey) return c;

    float4 v = patch_texel(patch, (int2)((int)(g.x - ox), (int)(g.y - oy)), p);
    if (get_image_width(damage_mask) > 1 && get_image_height(damage_mask) > 1) v *= sampled_color(damage_mask, size, g);

    const float l = dot(v.xyz, (float3)(0.299f, 0.587f, 0.114f));
    const float4 z = v;
    const float a = p->opacity * (p->inverse ? 0.99f * l * l : 1.0f);
    const float lp = fmax(l, 0.0f);
    v.y *= sqrt(a * pow(lp, 1.8f));
    v.x *= sqrt(a * pow(lp, 4.0f));
    v = z + (v - z) * p->chromaticity;

    if (p->overlay) {
        if (p->inverse) v = (float4)(1.0f) - v;
        return c + (v - c) * v.w * p->opacity;
    }
    const float4 y = clamp(p->inverse ? c - v : c + v, 0.0f, 1.0f);
    return c + (y - c) * l * p->opacity;
}
