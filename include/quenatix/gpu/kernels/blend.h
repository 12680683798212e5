// Blending of an overlay colour onto a base colour (straight alpha).
#pragma once

// Each value has a case in blend below; any other number passed in (kernel_blend casts a plain
// int) falls to the default case, which returns the overlay colour with opacity.w as alpha.
typedef enum {
    QNTX_Normal = 0,
    QNTX_Luminosity = 1,
    QNTX_Color = 2,
    QNTX_Mix = 3,
    QNTX_Overlay = 4,
    QNTX_Min = 5,
    QNTX_Max = 6,
    QNTX_Add = 7,
    QNTX_Subtract = 8
} QNTX_BlendingMode;

// Smallest and largest component of a vector; clipcolor uses them to find how far a colour leaves
// [0, 1].
static inline float QNTX_OVERLOAD min_component(float2 v) { return min(v.x, v.y); }
static inline float QNTX_OVERLOAD min_component(float3 v) { return min(min(v.x, v.y), v.z); }
static inline float QNTX_OVERLOAD min_component(float4 v) { return min(min(v.x, v.y), min(v.z, v.w)); }
static inline float QNTX_OVERLOAD max_component(float2 v) { return max(v.x, v.y); }
static inline float QNTX_OVERLOAD max_component(float3 v) { return max(max(v.x, v.y), v.z); }
static inline float QNTX_OVERLOAD max_component(float4 v) { return max(max(v.x, v.y), max(v.z, v.w)); }

// Pulls an out-of-range colour back towards its luminance. A grey colour has nothing to pull (the
// factor would be 0/0), so it is left as it is.
static inline float3 clipcolor(float3 c) {
    float l = lum(c);
    float n = min_component(c);
    float x = max_component(c);
    // Scales the distances from l so the smallest component lands exactly on 0: l + (n - l) * l /
    // (l - n) = 0. The next line does the same so the largest lands on 1.
    if (n < 0.0f && l - n > 0.0f) c = l + (c - l) * l / (l - n);
    if (x > 1.0f && x - l > 0.0f) c = l + (c - l) * (1.0f - l) / (x - l);
    return c;
}

// Adds the same offset to every channel, then clips whatever left the range.
static inline float3 setlum(float3 c, float l) { return clipcolor(c + (l - lum(c))); }

static inline float4 blend_normal(float4 base, float4 overlay) {
    // Alpha of overlay over base; when both alphas are 0, d becomes 1, so rgb is 0 instead of 0/0.
    float a = overlay.w + base.w * (1.0f - overlay.w);
    float d = a > 0.0f ? a : a + 1.0f;
    float3 rgb = (overlay.xyz * overlay.w + base.xyz * base.w * (1.0f - overlay.w)) / d;
    return clamp((float4)(rgb, a), 0.0f, 1.0f);
}

static inline float4 blend_luminosity(float4 base, float4 overlay) {
    float3 rgb = base.xyz * (1.0f - overlay.w) + setlum(base.xyz, lum(overlay.xyz)) * overlay.w;
    return (float4)(rgb, base.w);
}

static inline float4 blend_color(float4 base, float4 overlay) {
    float3 rgb = base.xyz * (1.0f - overlay.w) + setlum(overlay.xyz, lum(base.xyz)) * overlay.w;
    return (float4)(rgb, base.w);
}

static inline float blend_overlay_channel(float b, float bw, float o, float ow) {
    // Branches on whether the base lies below half its own alpha. With both alphas 1 and b = 0.25
    // this gives 2 * o * 0.25 = 0.5 * o.
    if (2.0f * b < bw) return 2.0f * o * b + o * (1.0f - bw) + b * (1.0f - ow);
    return ow * bw - 2.0f * (bw - b) * (ow - o) + o * (1.0f - bw) + b * (1.0f - ow);
}

static inline float4 blend_overlay(float4 base, float4 overlay) {
    return (float4)(blend_overlay_channel(base.x, base.w, overlay.x, overlay.w),
                    blend_overlay_channel(base.y, base.w, overlay.y, overlay.w),
                    blend_overlay_channel(base.z, base.w, overlay.z, overlay.w), 1.0f);
}

static inline float4 blend_add(float4 base, float4 overlay) {
    // The clamped sum is faded in by the overlay's alpha, and the result is always opaque;
    // blend_subtract does the same with the difference.
    float3 rgb = mix(base.xyz, clamp(base.xyz + overlay.xyz, 0.0f, 1.0f), overlay.w);
    return clamp((float4)(rgb, 1.0f), 0.0f, 1.0f);
}

static inline float4 blend_subtract(float4 base, float4 overlay) {
    float3 rgb = mix(base.xyz, clamp(base.xyz - overlay.xyz, 0.0f, 1.0f), overlay.w);
    return clamp((float4)(rgb, 1.0f), 0.0f, 1.0f);
}

// opacity.rgb weighs the result per channel; opacity.w is the overlay's alpha for the mode.
static inline float4 QNTX_OVERLOAD blend(float4 base, float4 overlay, QNTX_BlendingMode mode, float4 opacity) {
    // Clamped per-channel weights of the final mix: with opacity = (1, 1, 0, 0.5), red and green
    // take the mode's result and blue keeps the base.
    float3 weights = clamp(opacity.xyz, 0.0f, 1.0f);
    float4 start = (float4)(overlay.xyz, opacity.w);
    float4 result = start;
    switch (mode) {
        case QNTX_Luminosity: result = blend_luminosity(base, start); break;
        case QNTX_Color: result = blend_color(base, start); break;
        case QNTX_Normal: result = blend_normal(base, start); break;
        case QNTX_Overlay: result = blend_overlay(base, start); break;
        case QNTX_Add: result = blend_add(base, start); break;
        case QNTX_Subtract: result = blend_subtract(base, start); break;
        // Mix, Min and Max work on the whole overlay, alpha included, faded by opacity.w.
        case QNTX_Mix: result = mix(base, overlay, opacity.w); break;
        case QNTX_Min: result = mix(base, fmin(overlay, base), opacity.w); break;
        case QNTX_Max: result = mix(base, fmax(overlay, base), opacity.w); break;
        default: break;
    }
    // Only rgb is weighted; alpha comes from the mode's result.
    return (float4)(mix(base.xyz, result.xyz, weights), result.w);
}

static inline float4 QNTX_OVERLOAD blend(float4 base, float4 overlay, QNTX_BlendingMode mode, float opacity) {
    return blend(base, overlay, mode, (float4)(opacity));
}

static inline float3 QNTX_OVERLOAD blend(float3 base, float3 overlay, QNTX_BlendingMode mode, float opacity) {
    // Both colours count as opaque, and the single opacity serves both as the mode's alpha and as
    // every channel's weight.
    return blend((float4)(base, 1.0f), (float4)(overlay, 1.0f), mode, (float4)(opacity)).xyz;
}
