// Source boost: the input tool's film developer (an S-curve contrast round a movable midtone, colour
// contrast and a chroma boost in YUV) and the camera exposure compensation, before the film look.
#pragma once
#include "shared/ColorUtils.h"

// An odd S-curve through 0 with the value 1 at x = 1; sg is its steepness.
static inline float normalized_sigmoid(float x, float sg) {
    return (1.0f / (2.0f / (1.0f + exp(-sg)) - 1.0f)) * (2.0f / (1.0f + exp(-x * sg)) - 1.0f);
}

// The inverse of normalized_sigmoid. Its logarithm exists only while the scaled value lies strictly
// inside (0, 1); values of a picture beyond that (above 1 or below 0 round the midtone) take the
// curve's far ends instead of a NaN.
static inline float normalized_inverse_sigmoid(float x, float sg) {
    float q = (x * (2.0f / (1.0f + exp(-sg)) - 1.0f)) / 2.0f + 0.5f;
    q = clamp(q, 1.0e-7f, 1.0f - 1.0e-7f);
    return -log(1.0f / q - 1.0f) / sg;
}

static inline float boost_luma(float x, float base_line, float sg) {
    if (fabs(sg) < 0.0001f) return x;
    float base = 0.5f + base_line;
    return base + normalized_sigmoid(x - base, sg);
}

static inline float un_boost_luma(float x, float base_line, float sg) {
    if (fabs(sg) < 0.0001f) return x;
    float base = 0.5f + base_line;
    return base + normalized_inverse_sigmoid(x - base, sg);
}

static inline float boost_color(float x, float sg) {
    return fabs(sg) >= 0.0001f ? normalized_sigmoid(2.0f * x, sg) / 2.0f : x;
}

static inline float un_boost_color(float x, float sg) {
    return fabs(sg) >= 0.0001f ? normalized_inverse_sigmoid(x, sg) : x;
}

__kernel void kernel_quenatix_source_boost(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                           float exposure, float gain, float base_line_in, float gain_color,
                                           float color_boost, uint developer_enabled) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float4 in = sampled_color(inTexture, t.size, t.gid);
    float3 rgb = in.xyz;

    if (developer_enabled != 0) {
        float sg = 5.0f * gain;
        float base_line = -base_line_in;
        float3 c0 = rgb;
        if (sg >= 0.0f)
            rgb = (float3)(boost_luma(rgb.x, base_line, sg), boost_luma(rgb.y, base_line, sg),
                           boost_luma(rgb.z, base_line, sg));
        else
            rgb = (float3)(un_boost_luma(rgb.x, base_line, -sg), un_boost_luma(rgb.y, base_line, -sg),
                           un_boost_luma(rgb.z, base_line, -sg));
        rgb = clamp(rgb, 0.0f, 1.0f);

        // Colour contrast: from the source's colours at the new luminance to the curved colours.
        c0 = blend(c0, rgb, QNTX_Luminosity, 1.0f);
        rgb = mix(c0, rgb, gain_color);

        float3 yuv = IMPrgb2yuv_n(rgb);
        float cb = 5.0f * color_boost + 0.00001f;
        if (cb >= 0.0f)
            yuv.yz = (float2)(boost_color(yuv.y, cb), boost_color(yuv.z, cb));
        else
            yuv.yz = (float2)(un_boost_color(yuv.y, -cb), un_boost_color(yuv.z, -cb));
        rgb = IMPyuv_n2rgb(yuv);
    }

    rgb = clamp(rgb * exp2(exposure), 0.0f, 1.0f);
    write_image(outTexture, (float4)(rgb, in.w), t.gid);
}
