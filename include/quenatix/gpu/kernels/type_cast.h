// Bit reinterpretation between floats and unsigned integers.
#pragma once

static inline float uint_as_float(uint v) { return as_float(v); }
static inline uint float_as_uint(float v) { return as_uint(v); }
static inline uint2 float2_as_uint2(float2 v) { return as_uint2(v); }
static inline uint3 float3_as_uint3(float3 v) { return as_uint3(v); }
static inline uint4 float4_as_uint4(float4 v) { return as_uint4(v); }
