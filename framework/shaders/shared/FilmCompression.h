// Film compression: highlights compressed towards a white point, the way film shoulders them.
#pragma once
#include "shared/GrainUtils.h"
#include "shared/PrintContrast.h"
#include "shared/PrintExposure.h"

// The print exposure solver on the source (normal model, no print emulation), per channel.
static inline float3 source_compress_value(float3 rgb, float exposure) {
    QNTX_PrintExposureSolver solver = make_print_exposure_solver(exposure, false, QNTX_NormalPrintModel);
    return (float3)(solve_print_exposure_value(solver, rgb.x), solve_print_exposure_value(solver, rgb.y),
                    solve_print_exposure_value(solver, rgb.z));
}

// The print contrast solver on the source (print density 4), per channel, clamped to [0, 1].
static inline float3 source_compress_contrast_value(float3 rgb, float contrast) {
    QNTX_PrintContrastSolver solver = make_print_contrast_solver(contrast, 4.0f);
    return clamp((float3)(solve_print_contrast_value(solver, rgb.x), solve_print_contrast_value(solver, rgb.y),
                          solve_print_contrast_value(solver, rgb.z)),
                 0.0f, 1.0f);
}

__kernel void kernel_quenatix_film_compression(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                               float highlights_tone, float highlights_threshold, float white_point,
                                               float preserve_saturation) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    float3 rgb = c.xyz;

    // The luma of the inverted colour picks the highlights; the range widens the band.
    float luma = dot(clamp(1.0f - rgb, 0.0f, 1.0f), kIMP_Y_YUV_factor);
    float luma2 = dot(rgb, kIMP_Y_YUV_factor);
    float range = highlights_threshold * highlights_threshold;
    float opacity = smoothstep(0.0f, 1.0f, get_split_compression(1.0f - 1.5f * luma * luma, 1.6f - range, 0.4f + range));

    float wp = white_point == 0.0f ? 0.000001f : white_point;
    // rgb * rgb^k: a negative channel would make the power NaN, so its base counts as 0.
    float k = 3.5f * highlights_tone;
    float3 h = rgb * (float3)(pow_nonneg(fmax(rgb.x, 0.0f), k), pow_nonneg(fmax(rgb.y, 0.0f), k),
                              pow_nonneg(fmax(rgb.z, 0.0f), k));
    h = clamp(clamp(h, 0.0f, 1.0f) / wp, 0.0f, 1.0f);

    float4 a = blend(c, (float4)(h, 1.0f), QNTX_Luminosity, luma2);
    float4 b = blend(c, (float4)(h, 1.0f), QNTX_Normal, luma2);
    float4 mixed = mix(a, b, preserve_saturation);
    float3 result = mix(rgb, mixed.xyz, clamp(opacity, 0.0f, 1.0f));
    write_image(outTexture, (float4)(result, 1.0f), t.gid);
}
