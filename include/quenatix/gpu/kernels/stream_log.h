// Logarithmic curves (encoded to linear is forward) on all four channels. The record's base field is
// not used by the curves; log2_base is. Eleven 4-byte fields, no gaps.
#pragma once

typedef struct {
    uint enabled;
    float base;
    float log_side_slope;
    float log_side_offset;
    float lin_side_slope;
    float lin_side_offset;
    float lin_side_break;
    float log_side_break;
    float linear_slope;
    float linear_offset;
    float log2_base;
} QNTX_LogParameters;

static inline float log_forward_channel(float x, QNTX_LogParameters p) {
    if (x < p.log_side_break) return (x - p.linear_offset) / p.linear_slope;
    return (exp2((x - p.log_side_offset) * p.log2_base / p.log_side_slope) - p.lin_side_offset) / p.lin_side_slope;
}

static inline float log_inverse_channel(float x, QNTX_LogParameters p) {
    if (x < p.lin_side_break) return p.linear_slope * x + p.linear_offset;
    return log2(fmax(FLT_MIN, x * p.lin_side_slope + p.lin_side_offset)) * p.log_side_slope / p.log2_base +
           p.log_side_offset;
}

static inline float4 apply_log_forward(float4 c, QNTX_LogParameters p) {
    return (float4)(log_forward_channel(c.x, p), log_forward_channel(c.y, p), log_forward_channel(c.z, p),
                    log_forward_channel(c.w, p));
}

static inline float4 apply_log_inverse(float4 c, QNTX_LogParameters p) {
    return (float4)(log_inverse_channel(c.x, p), log_inverse_channel(c.y, p), log_inverse_channel(c.z, p),
                    log_inverse_channel(c.w, p));
}
