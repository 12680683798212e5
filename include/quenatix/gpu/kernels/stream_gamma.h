// Gamma curves on all four channels (alpha included: kernels that keep alpha restore it).
#pragma once
#include "gpu/kernels/gamma.h"

static inline float4 QNTX_OVERLOAD apply_gamma_forward(float4 c, QNTX_GammaParameters p) {
    return (float4)(apply_gamma_forward(c.xyz, p), gamma_forward_channel(c.w, p));
}
static inline float4 QNTX_OVERLOAD apply_gamma_inverse(float4 c, QNTX_GammaParameters p) {
    return (float4)(apply_gamma_inverse(c.xyz, p), gamma_inverse_channel(c.w, p));
}
