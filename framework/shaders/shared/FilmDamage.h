// The damage overlay kernels: one pass lays 1 to 6 patches over every texel of the picture, in order.
#pragma once

#include "shared/FilmPatch.h"

// Applies one patch record. apply_patch hands the colour back unchanged when the record's scale is
// not positive in both axes or the texel lies outside the patch's extent, so a record with zero
// scale leaves the picture alone.
__kernel void kernel_quenatix_patch01_overlay(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
    __read_only image2d_t patch, __global const patch_params_t* params,
    __read_only image2d_t damage_mask) {
    // The texel grid is sized by the output, so work items outside the output's extent return
    // before reading or writing anything.
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    // The damage mask multiplies the patch only when it is larger than 1 x 1 in both axes; a 1 x 1
    // image switches the mask off.
    c = apply_patch(c, t.gid, t.size, patch, params, damage_mask);
    write_image(outTexture, c, t.gid);
}

__kernel void kernel_quenatix_patch02_overlay(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
    __read_only image2d_t patch, __global const patch_params_t* params,
    __read_only image2d_t patch2, __global const patch_params_t* params2,
    __read_only image2d_t damage_mask) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    c = apply_patch(c, t.gid, t.size, patch, params, damage_mask);
    // Each call takes the colour left by the one before, so the record order matters: a patch that
    // clamps its sum to [0, 1] hands the clamped colour on to the next one.
    c = apply_patch(c, t.gid, t.size, patch2, params2, damage_mask);
    write_image(outTexture, c, t.gid);
}

__kernel void kernel_quenatix_patch03_overlay(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
    __read_only image2d_t patch, __global const patch_params_t* params,
    __read_only image2d_t patch2, __global const patch_params_t* params2,
    __read_only image2d_t patch3, __global const patch_params_t* params3,
    __read_only image2d_t damage_mask) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    // The same damage mask weights all three patches; only the patch textures and records differ
    // from call to call.
    c = apply_patch(c, t.gid, t.size, patch, params, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch2, params2, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch3, params3, damage_mask);
    write_image(outTexture, c, t.gid);
}

__kernel void kernel_quenatix_patch04_overlay(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
    __read_only image2d_t patch, __global const patch_params_t* params,
    __read_only image2d_t patch2, __global const patch_params_t* params2,
    __read_only image2d_t patch3, __global const patch_params_t* params3,
    __read_only image2d_t patch4, __global const patch_params_t* params4,
    __read_only image2d_t damage_mask) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    // The same chain as the shorter kernels, with one more patch and record per call; every patch
    // sees the colour left by the previous one.
    c = apply_patch(c, t.gid, t.size, patch, params, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch2, params2, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch3, params3, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch4, params4, damage_mask);
    write_image(outTexture, c, t.gid);
}

__kernel void kernel_quenatix_patch05_overlay(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
    __read_only image2d_t patch, __global const patch_params_t* params,
    __read_only image2d_t patch2, __global const patch_params_t* params2,
    __read_only image2d_t patch3, __global const patch_params_t* params3,
    __read_only image2d_t patch4, __global const patch_params_t* params4,
    __read_only image2d_t patch5, __global const patch_params_t* params5,
    __read_only image2d_t damage_mask) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    // Five patches in order, each taking the colour that the previous call left.
    c = apply_patch(c, t.gid, t.size, patch, params, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch2, params2, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch3, params3, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch4, params4, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch5, params5, damage_mask);
    write_image(outTexture, c, t.gid);
}

__kernel void kernel_quenatix_patch06_overlay(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
    __read_only image2d_t patch, __global const patch_params_t* params,
    __read_only image2d_t patch2, __global const patch_params_t* params2,
    __read_only image2d_t patch3, __global const patch_params_t* params3,
    __read_only image2d_t patch4, __global const patch_params_t* params4,
    __read_only image2d_t patch5, __global const patch_params_t* params5,
    __read_only image2d_t patch6, __global const patch_params_t* params6,
    __read_only image2d_t damage_mask) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    // Six patches, the largest count any of these kernels takes; every patch shares the one damage
    // mask.
    c = apply_patch(c, t.gid, t.size, patch, params, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch2, params2, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch3, params3, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch4, params4, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch5, params5, damage_mask);
    c = apply_patch(c, t.gid, t.size, patch6, params6, damage_mask);
    write_image(outTexture, c, t.gid);
}

// A whole picture through a patch's perspective warp (a matrix stored like a patch record's warp);
// opaque black where the warped position falls outside the picture.
__kernel void kernel_warp(__read_only image2d_t source, __write_only image2d_t destination, __global const float* warp) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    const float W = (float)t.size.x, H = (float)t.size.y;
    // warp_position expects Y measured upwards, so the row is flipped first. With the identity
    // matrix (entries 0, 4 and 8 equal to 1, the rest 0) on a 100 x 100 picture, texel (25, 0)
    // gives X 0.25 and Y 1, then d is 1 and the result is (0.25, 0), which maps back to texel (25,
    // 0).
    const float2 u = warp_position(warp, (float)t.gid.x / W, 1.0f - (float)t.gid.y / H);
    // Back from the unit square to texel positions of the same picture.
    const float px = u.x * W, py = u.y * H;
    // Opaque black is what stays wherever the warped position misses the picture.
    float4 c = (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    // NaN fails both tests.
    if (px >= 0.0f && px < W && py >= 0.0f && py < H) c = sampled_color(source, t.size, (int2)((int)px, (int)py));
    write_image(destination, c, t.gid);
}
