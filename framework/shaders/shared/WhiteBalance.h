// White balance: a von Kries scaling in LMS cone space that moves the white of a daylight
// illuminant, chosen by temperature and tint, onto the working white.
#pragma once
#include "shared/KernelUtils.h"

__constant float3x3 lin_2_lms_mat = {.s0 = (float3)(3.90405e-1f, 5.49941e-1f, 8.92632e-3f),
                                     .s1 = (float3)(7.08416e-2f, 9.63172e-1f, 1.35775e-3f),
                                     .s2 = (float3)(2.31082e-2f, 1.28021e-1f, 9.36245e-1f)};

__constant float3x3 lms_2_lin_mat = {.s0 = (float3)(2.85847e+0f, -1.62879e+0f, -2.48910e-2f),
                                     .s1 = (float3)(-2.10182e-1f, 1.15820e+0f, 3.24281e-4f),
                                     .s2 = (float3)(-4.18120e-2f, -1.18169e-1f, 1.06867e+0f)};

// temperature < 0 cools, > 0 warms; tint < 0 moves towards green, > 0 towards magenta. The result is
// clamped to [0, 1].
static inline float3 source_white_balance(float3 rgb, float temperature, float tint) {
    // Cooling moves the chromaticity twice as far as warming.
    float x = temperature < 0.0f ? 0.31271f - temperature * 0.1f : 0.31271f - temperature * 0.05f;
    // The daylight locus, shifted by the tint.
    float y = 2.87f * x - 3.0f * x * x - 0.27509507f + tint * 0.05f;

    const float3 w1 = (float3)(0.949237f, 1.03542f, 1.08728f);

    float X = x / y;
    float Y = 1.0f;
    float Z = (1.0f - x - y) / y;

    // CAT02
    float L = 0.7328f * X + 0.4296f * Y - 0.1624f * Z;
    float M = -0.7036f * X + 1.6975f * Y + 0.0061f * Z;
    float S = 0.0030f * X + 0.0136f * Y + 0.9834f * Z;
    float3 balance = w1 / (float3)(L, M, S);

    // A finite value near the float limit would overflow in the matrices to inf - inf, a NaN that the
    // clamp below turns black: such values are brought within range first (the result is clamped
    // to [0, 1] anyway). NaN and the infinities stay as they are.
    rgb = select(rgb, clamp(rgb, (float3)(-1e30f), (float3)(1e30f)), isfinite(rgb));
    float3 lms = mat3x3_mul_vec3(lin_2_lms_mat, rgb) * balance;
    return clamp(mat3x3_mul_vec3(lms_2_lin_mat, lms), 0.0f, 1.0f);
}

__kernel void kernel_white_balance(__read_only image2d_t inTexture, __write_only image2d_t outTexture, float temperature,
                                   float tint) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    write_image(outTexture, (float4)(source_white_balance(in.xyz, temperature, tint), in.w), t.gid);
}
