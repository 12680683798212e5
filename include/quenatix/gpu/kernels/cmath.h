// Vector construction and conversion, component-wise math and the linear/log and linear/pow curves.
#pragma once
#include "gpu/kernels/types.h"

// --- construction --------------------------------------------------------------------------------
static inline float2 make_float2(float x, float y) { return (float2)(x, y); }
// Each builds the vector literal from its components in the order given.
static inline float3 make_float3(float x, float y, float z) { return (float3)(x, y, z); }
static inline float4 make_float4(float x, float y, float z, float w) { return (float4)(x, y, z, w); }

// A scalar, signed or unsigned, is copied into every component; integer vectors go through
// convert_float2, which rounds to nearest even, so 16777217 becomes 16777216.
static inline float2 QNTX_OVERLOAD to_float2(float v) { return (float2)(v); }
static inline float2 QNTX_OVERLOAD to_float2(int v) { return (float2)((float)v); }
static inline float2 QNTX_OVERLOAD to_float2(uint v) { return (float2)((float)v); }
static inline float2 QNTX_OVERLOAD to_float2(int2 v) { return convert_float2(v); }
static inline float2 QNTX_OVERLOAD to_float2(uint2 v) { return convert_float2(v); }

static inline float3 QNTX_OVERLOAD to_float3(float v) { return (float3)(v); }
static inline float3 QNTX_OVERLOAD to_float3(int v) { return (float3)((float)v); }
static inline float3 QNTX_OVERLOAD to_float3(uint v) { return (float3)((float)v); }
static inline float3 QNTX_OVERLOAD to_float3(int3 v) { return convert_float3(v); }
static inline float3 QNTX_OVERLOAD to_float3(uint3 v) { return convert_float3(v); }
// A float4 drops its w component.
static inline float3 QNTX_OVERLOAD to_float3(float4 v) { return v.xyz; }

static inline float4 QNTX_OVERLOAD to_float4(float v) { return (float4)(v); }
static inline float4 QNTX_OVERLOAD to_float4(int v) { return (float4)((float)v); }
static inline float4 QNTX_OVERLOAD to_float4(uint v) { return (float4)((float)v); }
static inline float4 QNTX_OVERLOAD to_float4(int4 v) { return convert_float4(v); }
static inline float4 QNTX_OVERLOAD to_float4(uint4 v) { return convert_float4(v); }
// The only two-argument form: a float3 gets w appended, as in to_float4(rgb, 1.0f) for an opaque
// colour.
static inline float4 QNTX_OVERLOAD to_float4(float3 v, float w) { return (float4)(v, w); }

// Floats are truncated toward zero.
static inline int2 QNTX_OVERLOAD to_int2(int v) { return (int2)(v); }
static inline int2 QNTX_OVERLOAD to_int2(uint v) { return (int2)((int)v); }
static inline int2 QNTX_OVERLOAD to_int2(float v) { return (int2)((int)v); }
// convert_int2 also rounds toward zero by default, so the vector and scalar forms agree: (-1.5f,
// 2.7f) becomes (-1, 2).
static inline int2 QNTX_OVERLOAD to_int2(float2 v) { return convert_int2(v); }
static inline int2 QNTX_OVERLOAD to_int2(uint2 v) { return convert_int2(v); }
static inline int3 QNTX_OVERLOAD to_int3(int v) { return (int3)(v); }
static inline int3 QNTX_OVERLOAD to_int3(uint v) { return (int3)((int)v); }
static inline int3 QNTX_OVERLOAD to_int3(float v) { return (int3)((int)v); }
static inline int3 QNTX_OVERLOAD to_int3(float3 v) { return convert_int3(v); }
static inline int3 QNTX_OVERLOAD to_int3(uint3 v) { return convert_int3(v); }
static inline int4 QNTX_OVERLOAD to_int4(int v) { return (int4)(v); }
static inline int4 QNTX_OVERLOAD to_int4(uint v) { return (int4)((int)v); }
static inline int4 QNTX_OVERLOAD to_int4(float v) { return (int4)((int)v); }
static inline int4 QNTX_OVERLOAD to_int4(float4 v) { return convert_int4(v); }
static inline int4 QNTX_OVERLOAD to_int4(uint4 v) { return convert_int4(v); }

static inline uint2 QNTX_OVERLOAD to_uint2(uint v) { return (uint2)(v); }
// A negative int converts modulo 2^32, so -1 becomes 4294967295 in every component.
static inline uint2 QNTX_OVERLOAD to_uint2(int v) { return (uint2)((uint)v); }
static inline uint2 QNTX_OVERLOAD to_uint2(float2 v) { return convert_uint2(v); }
static inline uint2 QNTX_OVERLOAD to_uint2(int2 v) { return convert_uint2(v); }
static inline uint3 QNTX_OVERLOAD to_uint3(uint v) { return (uint3)(v); }
static inline uint3 QNTX_OVERLOAD to_uint3(int v) { return (uint3)((uint)v); }
static inline uint3 QNTX_OVERLOAD to_uint3(float3 v) { return convert_uint3(v); }
static inline uint3 QNTX_OVERLOAD to_uint3(int3 v) { return convert_uint3(v); }
static inline uint4 QNTX_OVERLOAD to_uint4(uint v) { return (uint4)(v); }
static inline uint4 QNTX_OVERLOAD to_uint4(int v) { return (uint4)((uint)v); }
static inline uint4 QNTX_OVERLOAD to_uint4(float4 v) { return convert_uint4(v); }
static inline uint4 QNTX_OVERLOAD to_uint4(int4 v) { return convert_uint4(v); }

// --- component-wise math --------------------------------------------------------------------------
#define QNTX_FOR_FLOATN(F) F(float) F(float2) F(float3) F(float4)

// For each width T, C-style names overloaded onto the built-ins; lerp takes a scalar t even for
// vectors, so lerp(2, 6, 0.25f) = 2 + 0.25 * 4 = 3, and fracf stays non-negative for negative v:
// fracf(-0.25f) = 0.75, where fmod(-0.25f, 1) gives -0.25.
#define QNTX_DEFINE_MATH(T)                                                                          \
    static inline T QNTX_OVERLOAD fminf(T a, T b) { return fmin(a, b); }                             \
    static inline T QNTX_OVERLOAD fmaxf(T a, T b) { return fmax(a, b); }                             \
    static inline T QNTX_OVERLOAD lerp(T a, T b, float t) { return a + t * (b - a); }                \
    static inline T QNTX_OVERLOAD floorf(T v) { return floor(v); }                                  \
    static inline T QNTX_OVERLOAD fracf(T v) { return v - floor(v); }                                \
    static inline T QNTX_OVERLOAD fmodf(T a, T b) { return fmod(a, b); }                             \
    static inline T QNTX_OVERLOAD powf(T a, T b) { return pow(a, b); }                              \
    static inline T QNTX_OVERLOAD log2f(T v) { return log2(v); }                                    \
    static inline T QNTX_OVERLOAD log10f(T v) { return log10(v); }
// Nine functions for each of float, float2, float3 and float4.
QNTX_FOR_FLOATN(QNTX_DEFINE_MATH)
#undef QNTX_DEFINE_MATH

// Vector raised to one scalar exponent.
static inline float2 QNTX_OVERLOAD powf(float2 a, float b) { return pow(a, (float2)(b)); }
// The built-in pow takes the same type for base and exponent, so the scalar is copied into a
// vector first.
static inline float3 QNTX_OVERLOAD powf(float3 a, float b) { return pow(a, (float3)(b)); }
static inline float4 QNTX_OVERLOAD powf(float4 a, float b) { return pow(a, (float4)(b)); }

// x^y for bases known not to be negative. pow handles every sign and edge, which makes it several
// times slower than exp2(y log2 x) on CPU devices; x^0 stays 1 (y log2 x would be 0 x -inf at x = 0).
static inline float QNTX_OVERLOAD pow_nonneg(float x, float y) { return y == 0.0f ? 1.0f : exp2(y * log2(x)); }
// All four lanes go through exp2(y log2 x); the comparison y == 0 gives -1 in true lanes, which
// select takes as the lanes to replace with 1. Worked: x = (0, 4, 2, 9), y = (0, 0.5, 3, 0) gives
// (1, 2, 8, 1). A negative base gives NaN from log2.
static inline float4 QNTX_OVERLOAD pow_nonneg(float4 x, float4 y) {
    return select(exp2(y * log2(x)), (float4)(1.0f), y == 0.0f);
}

// One-argument forms; the built-in fract also writes the floor through a pointer and keeps its
// result below 1, these do not: v = -1e-9f gives -1e-9f + 1, which rounds to exactly 1.0f.
static inline float QNTX_OVERLOAD fract(float v) { return v - floor(v); }
static inline float2 QNTX_OVERLOAD fract(float2 v) { return v - floor(v); }
static inline float3 QNTX_OVERLOAD fract(float3 v) { return v - floor(v); }

// The built-in abs takes only integer types, so the float3 form forwards to fabs.
static inline float3 QNTX_OVERLOAD abs(float3 v) { return fabs(v); }
// Mirrors i about the plane with normal n, which must be of unit length: i = (1, -1, 0), n = (0,
// 1, 0) gives dot = -1 and the result (1, 1, 0).
static inline float3 reflect(float3 i, float3 n) { return i - 2.0f * n * dot(n, i); }

// The three weights sum to 1, so a grey (g, g, g) keeps its value g.
static inline float lum(float3 c) { return dot(c, kIMP_Y_YCbCr_factor); }
// For whole x the product is whole and fmod keeps its sign, so a non-negative product yields an
// integer in 0..288: x = 3 gives 103 * 3 = 309 and 309 - 289 = 20.
static inline float permute(float x) { return floor(fmod((34.0f * x + 1.0f) * x, 289.0f)); }
// A straight line in r, not a call to rsqrt: r = 1 gives about 0.939.
static inline float taylor_inv_sqrt(float r) { return 1.79284291400159f - 0.85373472095314f * r; }

// --- transfer curves ------------------------------------------------------------------------------
// linear_log: forward 2^(in * slope - offset), inverse (log2(in) + offset) / slope; a zero slope or
// QNTX_None leaves the value. linear_pow: forward in^slope, inverse in^(1/slope); offset unused.
#define QNTX_DEFINE_CURVES(T)                                                                         \
    static inline T QNTX_OVERLOAD linear_log(T in, float slope, float offset,                       \
                                              QNTX_TransformDirection direction) {                   \
        if (direction == QNTX_None || slope == 0.0f) return in;                                       \
        if (direction == QNTX_Forward) return exp2(in * slope - offset);                              \
        return (log2(in) + offset) / slope;                                                           \
    }                                                                                                 \
    static inline T QNTX_OVERLOAD linear_pow(T in, float slope, float offset,                       \
                                              QNTX_TransformDirection direction) {                   \
        (void)offset;                                                                                 \
        if (direction == QNTX_Forward) return pow(in, (T)(slope));                                    \
        if (direction == QNTX_Inverse) return pow(in, (T)(1.0f / slope));                             \
        return in;                                                                                    \
    }
// Slope and offset stay scalar and apply to every component. Worked for linear_log with slope 2
// and offset 1: forward of 1.5 is 2^(3 - 1) = 4, and inverse of 4 is (2 + 1) / 2 = 1.5, so the two
// directions undo each other.
QNTX_FOR_FLOATN(QNTX_DEFINE_CURVES)
#undef QNTX_DEFINE_CURVES

// The opacity forms fade from the input to the curve with a smoothstep of the opacity. At full
// opacity the curve is returned as it is: mix(in, curve, 1) = in + (curve - in) keeps only the
// precision of the larger of the two, and an inverse log curve of a large value (a blurred 2^18)
// would come back up to 2^-7 off.
static inline float curve_fade(float in, float curve, float opacity) {
    // smoothstep clamps the opacity to 0..1 and eases it: 0.5 stays 0.5, 0.25 becomes 3(0.0625) -
    // 2(0.015625) = 0.15625, and any opacity of 1 or above gives exactly 1, the case that returns
    // the curve.
    float t = smoothstep(0.0f, 1.0f, opacity);
    return t >= 1.0f ? curve : mix(in, curve, t);
}
static inline float QNTX_OVERLOAD linear_log(float in, float slope, float offset,
                                             QNTX_TransformDirection direction, float opacity) {
    // The four-argument call resolves to the plain curve from the macro above; the curve is
    // evaluated for every opacity, 0 included.
    return curve_fade(in, linear_log(in, slope, offset, direction), opacity);
}
static inline float QNTX_OVERLOAD linear_pow(float in, float slope, float offset,
                                             QNTX_TransformDirection direction, float opacity) {
    return curve_fade(in, linear_pow(in, slope, offset, direction), opacity);
}
