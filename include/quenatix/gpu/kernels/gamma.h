// Gamma curves (linear to encoded is forward). The parameter record is also a kernel argument
// format: seven 4-byte fields, no gaps.
#pragma once

typedef struct {
    uint enabled;
    float base;
    float lin_side_break;
    float lin_side_coeff;
    float lin_side_offset;
    float lin_side_slope;
    float gamma_side_break;
} QNTX_GammaParameters;

static inline float gamma_forward_channel(float x, QNTX_GammaParameters p) {
    if (x < p.lin_side_break) return x * p.lin_side_coeff;
    return p.lin_side_slope * pow(x, p.base) - p.lin_side_offset;
}

static inline float gamma_inverse_channel(float x, QNTX_GammaParameters p) {
    if (x < p.gamma_side_break) return x / p.lin_side_coeff;
    return pow((x + p.lin_side_offset) / p.lin_side_slope, 1.0f / p.base);
}

static inline float3 QNTX_OVERLOAD apply_gamma_forward(float3 c, QNTX_GammaParameters p) {
    return (float3)(gamma_forward_channel(c.x, p), gamma_forward_channel(c.y, p), gamma_forward_channel(c.z, p));
}
static inline float3 QNTX_OVERLOAD apply_gamma_inverse(float3 c, QNTX_GammaParameters p) {
    return (float3)(gamma_inverse_channel(c.x, p), gamma_inverse_channel(c.y, p), gamma_inverse_channel(c.z, p));
}
