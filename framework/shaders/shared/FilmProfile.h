// Film profile: a film stock's under-, normally and over-exposed 3D LUTs blended by the exposure
// index, with the stock's optional compression curve and paper compensation.
#pragma once
#include "shared/CameraProfile.h"

// Each texel is lifted by the optional compression and looked up in all three stocks. Only one of
// under or over is mixed with normal, then the optional paper cubic is applied. The result is
// mixed with the untouched input by opacity, and finally passed through the compression curve. The
// input's alpha is written back unchanged.
__kernel void kernel_quenatix_film_profile(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                           __read_only image3d_t under, __read_only image3d_t normal,
                                           __read_only image3d_t over, float opacity, float iso_index,
                                           float mixing_opacity, uint compression_enabled, float compression_impact,
                                           uint compensate_paper) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 c = sampled_color(inTexture, t.size, t.gid);
    float3 in = c.xyz;

    // The compression lifts the blacks towards 0.1 before the stock sees them.
    float3 rgb = compression_enabled != 0 ? mix(in, 0.9f * in + 0.1f, compression_impact) : in;

    float3 under_rgb = lut3d_lookup(under, rgb).xyz;
    float3 normal_rgb = lut3d_lookup(normal, rgb).xyz;
    float3 over_rgb = lut3d_lookup(over, rgb).xyz;
    float inverse = 1.0f - mixing_opacity;
    // An iso_index of exactly 0 takes the under side. Since inverse is 1 - mixing_opacity,
    // mixing_opacity 1 keeps normal alone. For example, mixing_opacity 0.25 gives 0.25 normal plus
    // 0.75 under or over.
    float3 result = iso_index <= 0.0f ? mix(normal_rgb, under_rgb, inverse) : mix(normal_rgb, over_rgb, inverse);

    // The cubic is 1.004r³ - 1.52r² + 1.506r - 0.0004737. It gives about -0.0005 at 0 and about
    // 0.990 at 1, so the clamp below keeps the mixed colour in [0, 1].
    if (compensate_paper != 0) result = ((1.004f * result - 1.52f) * result + 1.506f) * result - 0.0004737f;
    float3 colour = mix(in, result, opacity);
    if (compensate_paper != 0) colour = clamp(colour, 0.0f, 1.0f);

    if (compression_enabled != 0) {
        // The curve is -0.4416c³ + 0.9426c² + 0.4978c - 0.0003523. It gives about 0.43 at 0.5 and
        // about 0.998 at 1, and it runs after the opacity mix, so it applies even when opacity is
        // 0.
        float3 curve = ((-0.4416f * colour + 0.9426f) * colour + 0.4978f) * colour - 0.0003523f;
        colour = mix(colour, curve, compression_impact);
    }
    write_image(outTexture, (float4)(colour, c.w), t.gid);
}

__kernel void kernel_color_deep_transform(__read_only image2d_t source, __write_only image2d_t destination,
                                          __read_only image3d_t transform_lut, float impact) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(source, t.size, t.gid);
    float4 c = lut3d_lookup(transform_lut, in.xyz);
    // The LUT output is clamped before mixing, so impact 0 returns the source exactly and impact 1
    // returns the clamped lookup.
    float4 result = mix(in, clamp(c, 0.0f, 1.0f), impact);
    write_image(destination, (float4)(result.xyz, in.w), t.gid);
}
