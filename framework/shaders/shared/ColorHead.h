// Colour head of a printer: yellow, magenta and cyan filtration, then split toning of shadows,
// midtones and highlights, limited to the picture area by the overscan mask.
#pragma once
#include "shared/ColorUtils.h"
#include "shared/GrainUtils.h"
#include "shared/WhiteBalance.h"

// Gives the colour the CIELAB lightness `reference_l` (the input's), as far as `preserve_exposure`
// asks, and mixes that in by `compensation`.
static inline float3 color_head_keep_exposure(float3 colour, float reference_l, float preserve_exposure,
                                              float compensation) {
    float3 lab = IMPrgb2lab(colour);
    lab.x = mix(lab.x, reference_l, preserve_exposure);
    return mix(colour, IMPlab2rgb(lab), compensation);
}

__kernel void kernel_color_head(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                __read_only image2d_t overscan_mask, float yellow, float magenta, float cyan,
                                float compensation, float preserve_exposure, float shadows_tone, float midtones_tone,
                                float highlights_tone, float opacity, QNTX_BlendingMode blending) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    float3 rgb = c.xyz;

    // Each filter takes away its complement in proportion to its setting.
    float3 cyan_c = (1.0f - (float3)(29.0f, 203.0f, 234.0f) / 255.0f) * cyan;
    float3 magenta_c = (1.0f - (float3)(227.0f, 24.0f, 227.0f) / 255.0f) * magenta;
    float3 yellow_c = (1.0f - (float3)(249.0f, 227.0f, 28.0f) / 255.0f) * yellow;
    float3 result = 1.0f - ((1.0f - rgb) - (cyan_c + magenta_c + yellow_c) / 3.0f);
    float input_l = IMPrgb2lab(rgb).x;
    result = color_head_keep_exposure(result, input_l, preserve_exposure, compensation);
    result = blend(rgb, result, blending, 1.0f);

    float luma = dot(result, kIMP_Y_YUV_factor);
    float shadows = get_split_opacity(luma, -0.05f, 0.3f);
    float midtones = get_split_opacity(luma, 0.5f, 0.2f);
    float highlights = get_split_opacity(luma, 1.0f, 0.2f);
    float3 toned = clamp(mix(result, source_white_balance(result, midtones_tone, 0.0f), midtones), 0.0f, 1.0f);
    toned = clamp(mix(toned, source_white_balance(result, shadows_tone, 0.0f), shadows), 0.0f, 1.0f);
    toned = clamp(mix(toned, source_white_balance(result, highlights_tone, 0.0f), highlights), 0.0f, 1.0f);
    toned = color_head_keep_exposure(toned, input_l, preserve_exposure, compensation);

    if (get_image_width(overscan_mask) > 1 && get_image_height(overscan_mask) > 1) {
        float4 m = sampled_color(overscan_mask, t.size, t.gid);
        toned = mix(rgb, toned, m.xyz);
    }
    write_image(outTexture, (float4)(blend(rgb, toned, blending, opacity), c.w), t.gid);
}
