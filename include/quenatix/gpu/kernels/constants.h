/*
 * Constants shared by the kernels: luma weight triples, gamma exponents, CIELAB X/Y/Z values, hue
 * bands in degrees, default temperature and tint, float bit masks and two samplers.
 */
#pragma once
#include "gpu/kernels/types.h"

// Each weight triple sums to 1 or nearly (0.2125 + 0.7154 + 0.0721 = 1.0000, the mean triple
// 0.9999), so a grey keeps about its level.
__constant float3 kIMP_Y_YUV_factor = (float3)(0.2125f, 0.7154f, 0.0721f);
__constant float3 kIMP_Y_YCbCr_factor = (float3)(0.299f, 0.587f, 0.114f);
__constant float3 kIMP_Y_mean_factor = (float3)(0.3333f, 0.3333f, 0.3333f);

__constant float kIMP_Std_Gamma = 2.2f;
__constant float kIMP_RGB2SRGB_Gamma = 2.4f;

__constant float kIMP_Cielab_X = 95.047f;
__constant float kIMP_Cielab_Y = 100.000f;
__constant float kIMP_Cielab_Z = 108.883f;

__constant float4 kIMP_HSV_K0 = (float4)(0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f);
__constant float4 kIMP_HSV_K1 = (float4)(0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f);

// Hue bounds in degrees.
__constant float4 kIMP_Reds = (float4)(315.0f, 345.0f, 15.0f, 45.0f);
// Each band's first two bounds repeat the previous band's last two; Reds runs through 0 and
// Magentas ends where Reds starts.
__constant float4 kIMP_Yellows = (float4)(15.0f, 45.0f, 75.0f, 105.0f);
__constant float4 kIMP_Greens = (float4)(75.0f, 105.0f, 135.0f, 165.0f);
__constant float4 kIMP_Cyans = (float4)(135.0f, 165.0f, 195.0f, 225.0f);
__constant float4 kIMP_Blues = (float4)(195.0f, 225.0f, 255.0f, 285.0f);
__constant float4 kIMP_Magentas = (float4)(255.0f, 285.0f, 315.0f, 345.0f);

__constant float kIMP_COLOR_TEMP = 5000.0f;
__constant float kIMP_COLOR_TINT = 0.0f;

__constant uint ieeeMantissa = 0x007FFFFFu;
__constant uint ieeeOne = 0x3F800000u;

// Normalized coordinates with linear filtering, as the table lookups read; mirrored repeat is
// allowed only with normalized coordinates.
__constant sampler_t linear_normalized_sampler =
    CLK_NORMALIZED_COORDS_TRUE | CLK_ADDRESS_MIRRORED_REPEAT | CLK_FILTER_LINEAR;
__constant sampler_t nearest_sampler = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
