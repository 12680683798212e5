// Integer hash (one-at-a-time style) and deterministic pseudo-random numbers in [0, 1).
#pragma once
#include "gpu/kernels/type_cast.h"

// Each step mixes high and low bits with wrapping 32-bit arithmetic, so nearby inputs give
// unrelated outputs; an input of 0 hashes to 0.
static inline uint QNTX_OVERLOAD hash(uint x) {
    x += (x << 10u);
    x ^= (x >> 6u);
    x += (x << 3u);
    x ^= (x >> 11u);
    x += (x << 15u);
    return x;
}
// Components are folded in one after another (y, then z and w, hashed and xored into x), so
// swapping two components generally changes the result.
static inline uint QNTX_OVERLOAD hash(uint2 v) { return hash(v.x ^ hash(v.y)); }
static inline uint QNTX_OVERLOAD hash(uint3 v) { return hash(v.x ^ hash(v.y) ^ hash(v.z)); }
static inline uint QNTX_OVERLOAD hash(uint4 v) { return hash(v.x ^ hash(v.y) ^ hash(v.z) ^ hash(v.w)); }

// A float in [1, 2) from the mantissa bits, moved to [0, 1).
static inline float float_construct(uint m) {
    m &= ieeeMantissa;
    m |= ieeeOne;
    return as_float(m) - 1.0f;
}

// Equal inputs always give equal outputs, so results repeat from run to run.
static inline float QNTX_OVERLOAD random(float v) { return float_construct(hash(float_as_uint(v))); }
static inline float QNTX_OVERLOAD random(float2 v) { return float_construct(hash(float2_as_uint2(v))); }
static inline float QNTX_OVERLOAD random(float3 v) { return float_construct(hash(float3_as_uint3(v))); }
static inline float QNTX_OVERLOAD random(float4 v) { return float_construct(hash(float4_as_uint4(v))); }
