// Chromatic-aberration reduction: the fringe mask of thin bright-edged detail on a reduced copy of the
// picture, and the full-size pass that moves the chroma under the mask towards a local average.
// The chroma average itself ("kernel_saturation_average") lives with the morphology kernels.
#pragma once
#include "shared/ColorUtils.h"

// The colour turned to hue 0 with its saturation and value, pulled towards its luma as the hue
// leaves red: purple and blue fringes end up grey.
static inline float4 ca_reduction_color(float4 colour, bool mask_only) {
    float4 c = mask_only ? (float4)(0.0f, 0.0f, 0.0f, 1.0f) : colour;
    float3 hsv = IMPrgb2hsv(c.xyz);
    float lx = clamp(4.0f * hsv.x, 0.0f, 1.0f);
    float3 base = IMPhsv2rgb((float3)(0.0f, hsv.y, hsv.z));
    float y = dot(c.xyz, (float3)(0.299f, 0.587f, 0.114f));
    return (float4)(mix(base, (float3)(y), lx), colour.w);
}

// How strongly a pixel is corrected: the path mask, weighted down for hues near the end of the
// circle (where the cube of the hue grows).
static inline float ca_reduction_impact(float4 source, float4 path, float amount) {
    float h = IMPrgb2hsv(source.xyz).x;
    float m = max_component(path.xyz);
    return mix(0.0f, m, clamp(2.0f * amount * clamp(1.0f - 0.7f * h * h * h, 0.0f, 1.0f), 0.0f, 1.0f));
}

// Working size: reads the reduced copy, the edge map (ca_path, also the destination) and the
// highlight blur, and writes the fringe mask; each work item touches only its own pixel.
__kernel void kernel_ca_reduction_overlay(__read_only image2d_t source, __write_only image2d_t destination,
                                          __read_only image2d_t ca_path, __read_only image2d_t ca_highlights,
                                          float ca_reduction, float ca_details) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;

    float4 sourceColor = sampled_color(source, t.size, t.gid);
    float4 pathColor = sampled_color(ca_path, t.size, t.gid);
    float4 highlights = sampled_color(ca_highlights, t.size, t.gid);

    float luminance = lum(highlights.xyz);
    float luminance_path = pathColor.x + pathColor.y + pathColor.z;

    // Bright surroundings open the mask, but the brightest (clipped) areas themselves stay out.
    float threshold = smoothstep(0.5f, 1.0f, luminance);
    float threshold_invert = mix(0.0f, 1.0f - (threshold - smoothstep(0.0f, 0.2f, 1.0f - luminance)), threshold);
    float path = smoothstep(0.2f, 1.0f, luminance_path) * threshold_invert;
    pathColor = (float4)(path, path, path, pathColor.w);

    float4 incolor = ca_reduction_color(sourceColor, false);
    float weight = ca_reduction_impact(sourceColor, pathColor, ca_reduction);
    incolor = mix(sourceColor, incolor, weight);

    float3 rgb = smoothstep(0.0f, 1.0f, (sourceColor.xyz - incolor.xyz) * ca_details * 8.0f);
    write_image(destination, (float4)(rgb, sourceColor.w), t.gid);
}

// Full size: under the mask the source's CIELAB a and b move to those of the averaged copy; L and
// alpha stay. The way back from CIELAB clamps every pixel to [0, 1].
__kernel void kernel_ca_reduction(__read_only image2d_t source, __write_only image2d_t destination,
                                  __read_only image2d_t ca_path, __read_only image2d_t average_text) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;

    float4 pathColor = sampled_color(ca_path, t.size, t.gid);
    float4 sourceColor = sampled_color(source, t.size, t.gid);
    float4 average = sampled_color(average_text, t.size, t.gid);

    float m = smoothstep(0.5f, 1.0f, 1.1f * pathColor.x + 0.8f * pathColor.y + 1.1f * pathColor.z);
    float3 lab = IMPrgb2lab(sourceColor.xyz);
    float3 average_lab = IMPrgb2lab(average.xyz);
    lab.yz = mix(lab.yz, average_lab.yz, m);
    write_image(destination, (float4)(IMPlab2rgb(lab), sourceColor.w), t.gid);
}

// The chroma of `average` on the lightness of the source.
__kernel void kernel_saturation_mix(__read_only image2d_t source, __write_only image2d_t destination,
                                    __read_only image2d_t average) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;

    float4 sourceColor = sampled_color(source, t.size, t.gid);
    float3 lab = IMPrgb2lab(sourceColor.xyz);
    lab.yz = IMPrgb2lab(sampled_color(average, t.size, t.gid).xyz).yz;
    write_image(destination, (float4)(IMPlab2rgb(lab), sourceColor.w), t.gid);
}
