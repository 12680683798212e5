// Colour conversions of the film tools: sRGB-encoded RGB to CIE XYZ (white Y = 100), CIELAB and
// LCh, HSV with the hue as a fraction of the circle, the Rec.709 / Rec.2020 / sRGB transfer curves
// and two YUV forms.
#pragma once

// --- CIE XYZ and CIELAB ----------------------------------------------------------------------------

static inline float IMPsrgb_decode_channel(float v) { return v > 0.04045f ? pow_nonneg((v + 0.055f) / 1.055f, 2.4f) : v / 12.92f; }
// Inverse of the decode above. Below 0.0031308 it is linear with slope 12.92, which meets the
// decode's break because 0.0031308 * 12.92 ≈ 0.04045. Linear 0.5 encodes to about 0.735, and
// negative inputs take the linear branch.
static inline float IMPsrgb_encode_channel(float v) {
    return v > 0.0031308f ? 1.055f * pow_nonneg(v, 1.0f / 2.4f) - 0.055f : 12.92f * v;
}

// Each channel is decoded to linear light, then multiplied by the sRGB matrix scaled by 100. White
// (1, 1, 1) gives X = 95.05, Y = 100 and Z = 108.9.
static inline float3 IMPrgb_2_XYZ(float3 rgb) {
    float r = IMPsrgb_decode_channel(rgb.x), g = IMPsrgb_decode_channel(rgb.y), b = IMPsrgb_decode_channel(rgb.z);
    return (float3)(41.24f * r + 35.76f * g + 18.05f * b, 21.26f * r + 71.52f * g + 7.22f * b,
                    1.93f * r + 11.92f * g + 95.05f * b);
}

// Clamps: a colour outside the sRGB gamut comes back on its border.
static inline float3 IMPXYZ_2_rgb(float3 xyz) {
    // Back to the unit scale the inverse matrix expects; without it every channel would come out a
    // hundred times too large.
    float3 v = xyz / 100.0f;
    float r = 3.2406f * v.x - 1.5372f * v.y - 0.4986f * v.z;
    float g = -0.9689f * v.x + 1.8758f * v.y + 0.0415f * v.z;
    float b = 0.0557f * v.x - 0.2040f * v.y + 1.0570f * v.z;
    // Negative linear values take the encode's linear branch and stay negative until the clamp
    // sets them to 0.
    return clamp((float3)(IMPsrgb_encode_channel(r), IMPsrgb_encode_channel(g), IMPsrgb_encode_channel(b)), 0.0f, 1.0f);
}

// cbrt rather than pow(f, 1/3): the chroma average of the morphology kernels converts the same way,
// and the two must agree.
static inline float IMPlab_f(float f) { return f > 0.008856f ? cbrt(f) : 7.787f * f + 16.0f / 116.0f; }
// Tests the cube rather than f, so both branches meet where IMPlab_f splits: cbrt(0.008856) ≈
// 0.2069 and 7.787 * 0.008856 + 16 / 116 ≈ 0.2069.
static inline float IMPlab_f_inverse(float f) {
    float f3 = f * f * f;
    return f3 > 0.008856f ? f3 : (f - 16.0f / 116.0f) / 7.787f;
}

// XYZ is divided by the kIMP_Cielab white first. A colour whose Y equals kIMP_Cielab_Y gets fy = 1
// and so L = 116 - 16 = 100.
static inline float3 IMPXYZ_2_Lab(float3 xyz) {
    float fx = IMPlab_f(xyz.x / kIMP_Cielab_X);
    float fy = IMPlab_f(xyz.y / kIMP_Cielab_Y);
    float fz = IMPlab_f(xyz.z / kIMP_Cielab_Z);
    return (float3)(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz));
}

// Undoes IMPXYZ_2_Lab in reverse order: fy comes from L, then fx and fz are offset from it by a /
// 500 and b / 200.
static inline float3 IMPLab_2_XYZ(float3 lab) {
    float fy = (lab.x + 16.0f) / 116.0f;
    float fx = lab.y / 500.0f + fy;
    float fz = fy - lab.z / 200.0f;
    return (float3)(IMPlab_f_inverse(fx) * kIMP_Cielab_X, IMPlab_f_inverse(fy) * kIMP_Cielab_Y,
                    IMPlab_f_inverse(fz) * kIMP_Cielab_Z);
}

// The forward conversion does not clamp; only the way back does, inside IMPXYZ_2_rgb.
static inline float3 IMPrgb2lab(float3 rgb) { return IMPXYZ_2_Lab(IMPrgb_2_XYZ(rgb)); }
static inline float3 IMPlab2rgb(float3 lab) { return IMPXYZ_2_rgb(IMPLab_2_XYZ(lab)); }

// Hue in degrees; a hue of exactly 0 (and every grey) reads 360.
static inline float3 IMPLab_2_Lch(float3 lab) {
    // atan2 gives radians in (-pi, pi]. Positive angles become degrees directly and the rest are
    // taken from 360, so -90 degrees reads 270.
    float h = atan2(lab.z, lab.y);
    h = h > 0.0f ? h / 3.1415926535f * 180.0f : 360.0f - fabs(h) / 3.1415926535f * 180.0f;
    return (float3)(lab.x, sqrt(lab.y * lab.y + lab.z * lab.z), h);
}

static inline float3 IMPLch_2_Lab(float3 lch) {
    // Degrees back to radians, so 360 and 0 give the same a and b.
    float angle = lch.z * 3.1415926535f / 180.0f;
    return (float3)(lch.x, cos(angle) * lch.y, sin(angle) * lch.y);
}

static inline float3 IMPrgb2lch(float3 rgb) { return IMPLab_2_Lch(IMPrgb2lab(rgb)); }
static inline float3 IMPlch2rgb(float3 lch) { return IMPlab2rgb(IMPLch_2_Lab(lch)); }

// --- HSV, hue in [0, 1) ----------------------------------------------------------------------------

// The branchless form; the 1e-10 keeps greys (and black) from dividing by zero: they get H = S = 0.
static inline float3 QNTX_OVERLOAD IMPrgb2hsv(float3 c) {
    const float4 K = (float4)(0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f);
    const float e = 1.0e-10f;
    // Puts the larger of green and blue first: p = (g, b, 0, -1/3) when g >= b, else (b, g, -1,
    // 2/3).
    float4 p = mix((float4)(c.z, c.y, K.w, K.z), (float4)(c.y, c.z, K.x, K.y), step(c.z, c.y));
    float4 q = mix((float4)(p.x, p.y, p.w, c.x), (float4)(c.x, p.y, p.z, p.x), step(p.x, c.x));
    float d = q.x - min(q.w, q.y);
    // Pure red gives q = (1, 0, 0, 0) and H = 0. Pure green gives q = (1, 0, -1/3, 0), d = 1 and H
    // = |-1/3| = 1/3.
    return (float3)(fabs(q.z + (q.w - q.y) / (6.0f * d + e)), d / (q.x + e), q.x);
}
static inline float3 QNTX_OVERLOAD IMPrgb2hsv(float r, float g, float b) { return IMPrgb2hsv((float3)(r, g, b)); }

static inline float3 QNTX_OVERLOAD IMPhsv2rgb(float3 hsv) {
    const float4 K = (float4)(1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 3.0f);
    // Per channel, the distance of the hue from that channel's peak. For h = 0 this gives p = (3,
    // 1, 1), which becomes (1, 0, 0) after subtracting 1 and clamping.
    float3 p = fabs(fract((float3)(hsv.x) + K.xyz) * 6.0f - K.www);
    // Saturation mixes from white towards the pure hue and value scales the result, so s = 0 gives
    // the grey (v, v, v).
    return hsv.z * mix(K.xxx, clamp(p - K.xxx, 0.0f, 1.0f), hsv.y);
}
static inline float3 QNTX_OVERLOAD IMPhsv2rgb(float h, float s, float v) { return IMPhsv2rgb((float3)(h, s, v)); }

// --- transfer curves -------------------------------------------------------------------------------
// Above their breaks the bases of the powers are positive, which pow_nonneg needs; it is several times
// faster than pow on CPU devices.

static inline float rec709_gamma22_to_rec709_linear_channel(float x) {
    // The branches meet near 0.081: 0.081 / 4.5 = 0.018, and ((0.081 + 0.099) / 1.099)^(1 / 0.45)
    // ≈ 0.018.
    return x < 0.081f ? x / 4.5f : pow_nonneg((x + 0.099f) / 1.099f, 1.0f / 0.45f);
}
static inline float rec2020_gamma22_to_rec2020_linear_channel(float x) {
    // The same curve with the Rec.2020 constants. Its break, 0.0813, is about 4.5 times the
    // encode's linear break of 0.0181.
    return x < 0.0813f ? x / 4.5f : pow_nonneg((x + 0.0993f) / 1.0993f, 1.0f / 0.45f);
}
static inline float rec709_linear_to_rec709_gamma22_channel(float x) {
    return x < 0.018f ? 4.5f * x : 1.099f * pow_nonneg(x, 0.45f) - 0.099f;
}
static inline float rec2020_linear_to_rec2020_gamma22_channel(float x) {
    return x < 0.0181f ? 4.5f * x : 1.0993f * pow_nonneg(x, 0.45f) - 0.0993f;
}

static inline float3 rec709_gamma22_to_rec709_linear(float3 c) {
    return (float3)(rec709_gamma22_to_rec709_linear_channel(c.x), rec709_gamma22_to_rec709_linear_channel(c.y),
                    rec709_gamma22_to_rec709_linear_channel(c.z));
}
static inline float3 rec2020_gamma22_to_rec2020_linear(float3 c) {
    return (float3)(rec2020_gamma22_to_rec2020_linear_channel(c.x), rec2020_gamma22_to_rec2020_linear_channel(c.y),
                    rec2020_gamma22_to_rec2020_linear_channel(c.z));
}
static inline float3 rec709_linear_to_rec709_gamma22(float3 c) {
    return (float3)(rec709_linear_to_rec709_gamma22_channel(c.x), rec709_linear_to_rec709_gamma22_channel(c.y),
                    rec709_linear_to_rec709_gamma22_channel(c.z));
}
static inline float3 rec2020_linear_to_rec2020_gamma22(float3 c) {
    return (float3)(rec2020_linear_to_rec2020_gamma22_channel(c.x), rec2020_linear_to_rec2020_gamma22_channel(c.y),
                    rec2020_linear_to_rec2020_gamma22_channel(c.z));
}

// The same sRGB curve as IMPsrgb_decode_channel, but with the exponent as a parameter. The break
// is tested with <=, so exactly 0.04045 takes the linear branch.
static inline float srgb2rgb_transform(float c, float gamma) {
    return c <= 0.04045f ? c / 12.92f : pow_nonneg((c + 0.055f) / 1.055f, gamma);
}
static inline float rgb2srgb_transform(float c, float gamma) {
    return c <= 0.0031308f ? 12.92f * c : 1.055f * pow_nonneg(c, 1.0f / gamma) - 0.055f;
}
static inline float3 srgb2rgb_transform_r3(float3 c, float gamma) {
    return (float3)(srgb2rgb_transform(c.x, gamma), srgb2rgb_transform(c.y, gamma), srgb2rgb_transform(c.z, gamma));
}
static inline float3 rgb2srgb_transform_r3(float3 c, float gamma) {
    return (float3)(rgb2srgb_transform(c.x, gamma), rgb2srgb_transform(c.y, gamma), rgb2srgb_transform(c.z, gamma));
}
// Both directions take the exponent from kIMP_RGB2SRGB_Gamma; the encode raises to its reciprocal.
static inline float3 IMPsrgb2rgb(float3 c) { return srgb2rgb_transform_r3(c, kIMP_RGB2SRGB_Gamma); }
static inline float3 IMPrgb2srgb(float3 c) { return rgb2srgb_transform_r3(c, kIMP_RGB2SRGB_Gamma); }

// --- YUV -------------------------------------------------------------------------------------------

// Studio-range form on 0..255 values.
static inline float3 IMPrgb2yuv(float3 c) {
    // Black maps to (16, 128, 128). White gets luma 0.859 * 255 + 16 ≈ 235, and each chroma row
    // sums to 0, so both chroma values stay at 128.
    return (float3)(0.257f * c.x + 0.504f * c.y + 0.098f * c.z + 16.0f,
                    -0.148f * c.x - 0.291f * c.y + 0.439f * c.z + 128.0f,
                    0.439f * c.x - 0.368f * c.y - 0.071f * c.z + 128.0f);
}
static inline float3 IMPyuv2rgb(float3 yuv) {
    float y = yuv.x - 16.0f, u = yuv.y - 128.0f, v = yuv.z - 128.0f;
    // 1.164 ≈ 255 / 219 stretches the 16..235 luma back to 0..255. Nothing is clamped, so values
    // outside the studio range come back below 0 or above 255.
    return (float3)(1.164f * y + 1.596f * v, 1.164f * y - 0.392f * u - 0.813f * v, 1.164f * y + 2.017f * u);
}

// Normalised form (BT.601 analogue YUV).
static inline float3 IMPrgb2yuv_n(float3 c) {
    // Each chroma row sums to about 0, so greys get u = v = 0. Pure blue gives the largest u,
    // 0.436, and pure red the largest v, 0.615.
    return (float3)(0.299f * c.x + 0.587f * c.y + 0.114f * c.z, -0.14713f * c.x - 0.28886f * c.y + 0.436f * c.z,
                    0.615f * c.x - 0.51499f * c.y - 0.10001f * c.z);
}
static inline float3 QNTX_OVERLOAD IMPyuv_n2rgb(float3 yuv) {
    return (float3)(yuv.x + 1.13983f * yuv.z, yuv.x - 0.39465f * yuv.y - 0.58060f * yuv.z, yuv.x + 2.03211f * yuv.y);
}
static inline float3 QNTX_OVERLOAD IMPyuv_n2rgb(float y, float u, float v) { return IMPyuv_n2rgb((float3)(y, u, v)); }
