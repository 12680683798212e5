// Noise, tone weights and the overlay blend of the grain kernels.
#pragma once

// Overlay blend per channel, clamped to [0, 1].
static inline float QNTX_OVERLOAD blendOverlay(float base, float blend) {
    // Below half the base is multiplied, above it screened. A blend of 0.5 leaves the base
    // unchanged: base 0.25 gives 2·0.25·0.5 = 0.25, and base 0.75 gives 1 - 2·0.25·0.5 = 0.75.
    float r = base <= 0.5f ? 2.0f * base * blend : 1.0f - 2.0f * (1.0f - base) * (1.0f - blend);
    return clamp(r, 0.0f, 1.0f);
}
static inline float3 QNTX_OVERLOAD blendOverlay(float3 base, float3 blend) {
    return (float3)(blendOverlay(base.x, blend.x), blendOverlay(base.y, blend.y), blendOverlay(base.z, blend.z));
}

// All four overloads square their argument, component by component for float3.
static inline float QNTX_OVERLOAD geforce_pow2(float x) { return x * x; }
static inline float3 QNTX_OVERLOAD geforce_pow2(float3 x) { return x * x; }
static inline float QNTX_OVERLOAD op_pow(float x) { return x * x; }
static inline float3 QNTX_OVERLOAD op_pow(float3 x) { return x * x; }

// Gaussian bells over the luma: the share of grain at a tone.
static inline float get_grain_opacity(float luma, float mu) {
    // At mu ± 0.2 the weight is exp(-0.5) ≈ 0.61, and at mu ± 0.4 it is exp(-2) ≈ 0.14. The peak
    // at mu is 1.
    float d = (luma - mu) / 0.2f;
    return exp(-0.5f * d * d);
}
// This is the same bell as above, with its width given by point instead of 0.2;
// get_split_compression returns exactly this value.
static inline float get_split_opacity(float luma, float mu, float point) {
    float d = (luma - mu) / point;
    return exp(-0.5f * d * d);
}
static inline float get_split_compression(float luma, float mu, float point) { return get_split_opacity(luma, mu, point); }

static inline float4 grad4(float j, float4 ip) {
    float4 p;
    // floor(fract(...) · 7) is one of 0..6, which is scaled by ip.z and shifted down by 1. The
    // fourth component is 1.5 minus the sum of the first three's magnitudes.
    p.x = floor(fract(j * ip.x) * 7.0f) * ip.z - 1.0f;
    p.y = floor(fract(j * ip.y) * 7.0f) * ip.z - 1.0f;
    p.z = floor(fract(j * ip.z) * 7.0f) * ip.z - 1.0f;
    p.w = 1.5f - (fabs(p.x) + fabs(p.y) + fabs(p.z));
    return p;
}

// A hashed gradient of a point and a time.
static inline float4 snoise(float t, float4 v) {
    // grad4 receives the same w in all four lanes, so the x, y and z of the returned gradient are
    // equal.
    float r = random(v);
    float4 u = r + (t - r) * (t * v);
    float w = random(u);
    return grad4(0.5f, (float4)(w));
}

// Four pseudo-random values in [-1, 1) of a coordinate and a time.
static inline float4 rnm(float2 tc, float timer) {
    // fract maps each scaled copy of n into [0, 1), and · 2 - 1 moves it to [-1, 1). The factors
    // 1.2154, 1.3453 and 1.3647 give four different values from one hash.
    float n = sin(dot(tc + (float2)(timer, timer), (float2)(12.9898f, 78.233f))) * 43758.5453f;
    return (float4)(fract(n) * 2.0f - 1.0f, fract(n * 1.2154f) * 2.0f - 1.0f, fract(n * 1.3453f) * 2.0f - 1.0f,
                    fract(n * 1.3647f) * 2.0f - 1.0f);
}

// This is 6t⁵ - 15t⁴ + 10t³: 0 at 0, 1 at 1 and 0.5 at 0.5, with flat first and second derivatives
// at both ends.
static inline float QNTX_OVERLOAD fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }
static inline float3 QNTX_OVERLOAD fade(float3 t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Gradient noise on a lattice of step `unit` in the hash space.
static inline float pnoise3D(float3 p, float timer, float unit) {
    float half_unit = 0.5f * unit;
    // pi is the cell's corner scaled to the hash space and moved half a step in. pf is the
    // position inside the cell, in [0, 1).
    float3 pi = unit * floor(p) + half_unit;
    float3 pf = p - floor(p);

    float perm00 = rnm((float2)(pi.x, pi.y), timer).w;
    float perm01 = rnm((float2)(pi.x, pi.y + unit), timer).w;
    float perm10 = rnm((float2)(pi.x + unit, pi.y), timer).w;
    float perm11 = rnm((float2)(pi.x + unit, pi.y + unit), timer).w;

    // The x/y corner hashes are rehashed with z to give each of the eight corner gradients. Since
    // rnm lies in [-1, 1), the · 4 - 1 puts their components in [-5, 3).
    float3 g000 = rnm((float2)(perm00, pi.z), timer).xyz * 4.0f - 1.0f;
    float3 g001 = rnm((float2)(perm00, pi.z + unit), timer).xyz * 4.0f - 1.0f;
    float3 g010 = rnm((float2)(perm01, pi.z), timer).xyz * 4.0f - 1.0f;
    float3 g011 = rnm((float2)(perm01, pi.z + unit), timer).xyz * 4.0f - 1.0f;
    float3 g100 = rnm((float2)(perm10, pi.z), timer).xyz * 4.0f - 1.0f;
    float3 g101 = rnm((float2)(perm10, pi.z + unit), timer).xyz * 4.0f - 1.0f;
    float3 g110 = rnm((float2)(perm11, pi.z), timer).xyz * 4.0f - 1.0f;
    float3 g111 = rnm((float2)(perm11, pi.z + unit), timer).xyz * 4.0f - 1.0f;

    float n000 = dot(g000, pf);
    float n001 = dot(g001, pf - (float3)(0.0f, 0.0f, 1.0f));
    float n010 = dot(g010, pf - (float3)(0.0f, 1.0f, 0.0f));
    float n011 = dot(g011, pf - (float3)(0.0f, 1.0f, 1.0f));
    float n100 = dot(g100, pf - (float3)(1.0f, 0.0f, 0.0f));
    float n101 = dot(g101, pf - (float3)(1.0f, 0.0f, 1.0f));
    float n110 = dot(g110, pf - (float3)(1.0f, 1.0f, 0.0f));
    float n111 = dot(g111, pf - (float3)(1.0f, 1.0f, 1.0f));

    float3 f = fade(pf);
    // The eight corner dot products are interpolated with faded weights, along x first, then y,
    // then z. The vector lanes pair n0yz with n1yz for the x step.
    float4 along_x = mix((float4)(n000, n001, n010, n011), (float4)(n100, n101, n110, n111), f.x);
    float2 along_y = mix(along_x.xy, along_x.zw, f.y);
    return mix(along_y.x, along_y.y, f.z);
}

// Rotates a texture coordinate about the picture centre, in a square space (aspect removed).
static inline float2 coord_rot(float2 tc, float angle, float width, float height) {
    float aspect = width / height;
    // tc is mapped to [-1, 1], x is widened by the aspect and the point is rotated; dividing by
    // aspect on the return restores the frame. At angle 0 tc comes back unchanged.
    float x = (2.0f * tc.x - 1.0f) * aspect * cos(angle) - (2.0f * tc.y - 1.0f) * sin(angle);
    float y = (2.0f * tc.y - 1.0f) * cos(angle) + (2.0f * tc.x - 1.0f) * aspect * sin(angle);
    return (float2)((x / aspect) * 0.5f + 0.5f, y * 0.5f + 0.5f);
}
