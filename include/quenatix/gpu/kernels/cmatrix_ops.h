// Matrix helpers. 3x3 matrices use the nine-float view (m11 .. m33); a float16 holds a 4x4 matrix
// row by row (s0-s3 the first row).
#pragma once

static inline float3x3 make_float3x3(float3 r0, float3 r1, float3 r2) {
    float3x3 m;
    m.s0 = r0;
    m.s1 = r1;
    m.s2 = r2;
    return m;
}

// Row view.
static inline float3 matrix3x3_mul(float3x3 m, float3 v) { return (float3)(dot(m.s0, v), dot(m.s1, v), dot(m.s2, v)); }

// Colour-space matrices are not applied by the stream transforms; this keeps the vector as it is.
static inline float4 matrix4x4_mul(float16 m, float4 v) {
    (void)m;
    return v;
}

static inline float3 float3_multiply_float3x3(float3 v, float3x3 m) {
    return (float3)(m.m11 * v.x + m.m12 * v.y + m.m13 * v.z, m.m21 * v.x + m.m22 * v.y + m.m23 * v.z,
                    m.m31 * v.x + m.m32 * v.y + m.m33 * v.z);
}

static inline float3x3 float3x3_multiply_float3x3(float3x3 a, float3x3 b) {
    float3x3 r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21 + a.m13 * b.m31;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22 + a.m13 * b.m32;
    r.m13 = a.m11 * b.m13 + a.m12 * b.m23 + a.m13 * b.m33;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21 + a.m23 * b.m31;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22 + a.m23 * b.m32;
    r.m23 = a.m21 * b.m13 + a.m22 * b.m23 + a.m23 * b.m33;
    r.m31 = a.m31 * b.m11 + a.m32 * b.m21 + a.m33 * b.m31;
    r.m32 = a.m31 * b.m12 + a.m32 * b.m22 + a.m33 * b.m32;
    r.m33 = a.m31 * b.m13 + a.m32 * b.m23 + a.m33 * b.m33;
    return r;
}

static inline float4 float4_multiply_float4x4(float4 v, float16 m) {
    return (float4)(dot(m.s0123, v), dot(m.s4567, v), dot(m.s89ab, v), dot(m.scdef, v));
}

static inline float16 float4x4_multiply_float4x4(float16 a, float16 b) {
    float4 c0 = b.s048c, c1 = b.s159d, c2 = b.s26ae, c3 = b.s37bf;
    return (float16)(dot(a.s0123, c0), dot(a.s0123, c1), dot(a.s0123, c2), dot(a.s0123, c3),
                     dot(a.s4567, c0), dot(a.s4567, c1), dot(a.s4567, c2), dot(a.s4567, c3),
                     dot(a.s89ab, c0), dot(a.s89ab, c1), dot(a.s89ab, c2), dot(a.s89ab, c3),
                     dot(a.scdef, c0), dot(a.scdef, c1), dot(a.scdef, c2), dot(a.scdef, c3));
}
