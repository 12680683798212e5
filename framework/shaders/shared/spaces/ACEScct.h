// ACES AP0 and AP1 (ACEScg) primaries to and from CIE XYZ, and the ACEScct log encoding.
// Colours are float4 with alpha carried.
#pragma once
#include "shared/spaces/LinearRgb.h"

__constant float ACES_C1 = 0.0078125f;
__constant float ACES_C2 = 10.5402377416545f;
__constant float ACES_C3 = 0.155251141552511f;
__constant float ACES_CCT_MIN = 0.0729055341958355f;
__constant float ACES_CCT_MAX = 1.4679963120447153f;
__constant float ACES_CC_MIN = -0.35844748858447484f;
__constant float ACES_CC_MAX = 1.4679963120447153f;
__constant float NORM_CC_MIN = -0.35844748858447484f;
__constant float NORM_CC_MAX = 1.4679963120447153f;

// Linear ACEScg (AP1) to XYZ; xyzw_to_acescg applies the inverse matrix, and both carry alpha in w
// unchanged.
static inline float4 acescg_to_xyzw(float4 c) {
    return (float4)(0.6624541811f * c.x + 0.1340042065f * c.y + 0.1561876870f * c.z,
                    0.2722287168f * c.x + 0.6740817658f * c.y + 0.0536895174f * c.z,
                    -0.0055746495f * c.x + 0.0040607335f * c.y + 1.0103391003f * c.z, c.w);
}

static inline float4 xyzw_to_acescg(float4 c) {
    return (float4)(1.6410233797f * c.x - 0.3248032942f * c.y - 0.2364246952f * c.z,
                    -0.6636628587f * c.x + 1.6153315917f * c.y + 0.0167563477f * c.z,
                    0.0117218943f * c.x - 0.0082844420f * c.y + 0.9883948585f * c.z, c.w);
}

// The AP0 matrices keep the same zero pattern both ways: X has no green term and Z depends on blue
// alone.
static inline float4 aces_ap0_to_xyzw(float4 c) {
    return (float4)(0.9525523959f * c.x + 0.0000936786f * c.z,
                    0.3439664498f * c.x + 0.7281660966f * c.y - 0.0721325464f * c.z, 1.0088251844f * c.z, c.w);
}

static inline float4 xyzw_to_aces_ap0(float4 c) {
    return (float4)(1.0498110175f * c.x - 0.0000974845f * c.z,
                    -0.4959030231f * c.x + 1.3733130458f * c.y + 0.0982400361f * c.z, 0.9912520182f * c.z, c.w);
}

// Below ACES_C1 the encoding is a straight line, above it a log2 curve, and the two meet at
// ACES_C1 (log2 gives -7, and (-7 + 9.72) / 17.52 ≈ 0.1553); mid grey 0.18 encodes to (-2.474 +
// 9.72) / 17.52 ≈ 0.414.
static inline float acescg_to_acescct_channel(float c) {
    return c <= ACES_C1 ? ACES_C2 * c + ACES_CCT_MIN : (log2(c) + 9.72f) / 17.52f;
}
// ACES_C3 is the encoded value of ACES_C1 (10.54 × 0.0078125 + 0.0729 ≈ 0.1553), so decoding
// switches segments at the same point; codes at or above ACES_CCT_MAX give 65504, the largest
// finite half-float, instead of following the exponential.
static inline float acescct_to_acescg_channel(float c) {
    if (c <= ACES_C3) return (c - ACES_CCT_MIN) / ACES_C2;
    if (c < ACES_CCT_MAX) return exp2(17.52f * c - 9.72f);
    return 65504.0f;
}

static inline float4 acescg_to_acescct(float4 c) {
    return (float4)(acescg_to_acescct_channel(c.x), acescg_to_acescct_channel(c.y), acescg_to_acescct_channel(c.z), c.w);
}
static inline float4 acescct_to_acescg(float4 c) {
    return (float4)(acescct_to_acescg_channel(c.x), acescct_to_acescg_channel(c.y), acescct_to_acescg_channel(c.z), c.w);
}

// AP0 reaches ACEScct through XYZ and ACEScg, and comes back the same way in reverse order.
static inline float4 aces_ap0_to_acescct(float4 c) { return acescg_to_acescct(xyzw_to_acescg(aces_ap0_to_xyzw(c))); }
static inline float4 acescct_to_aces_ap0(float4 c) { return xyzw_to_aces_ap0(acescg_to_xyzw(acescct_to_acescg(c))); }

static inline float4 normalize_acescct(float4 v, float4 min_value, float4 max_value) {
    return (v - min_value) / (max_value - min_value);
}
static inline float4 denormalize_acescct(float4 n, float4 min_value, float4 max_value) {
    return n * (max_value - min_value) + min_value;
}

// The input is first rescaled from ACES_CC_MIN..ACES_CC_MAX to 0..1, so ACES_CC_MIN becomes 0 and
// decodes on the linear segment to (0 - 0.0729) / 10.54 ≈ -0.0069; alpha's range is 0..1, so alpha
// passes unchanged.
static inline float4 acescct_to_linear_rgb(float4 c) {
    const float4 low = (float4)(ACES_CC_MIN, ACES_CC_MIN, ACES_CC_MIN, 0.0f);
    const float4 high = (float4)(ACES_CC_MAX, ACES_CC_MAX, ACES_CC_MAX, 1.0f);
    float4 n = normalize_acescct(c, low, high);
    return rec2020_gamma_encode(xyzw_to_rgb(acescg_to_xyzw(acescct_to_acescg(n))));
}

// Mirrors acescct_to_linear_rgb step for step in reverse: encode first, then stretch 0..1 back
// onto ACES_CC_MIN..ACES_CC_MAX.
static inline float4 linear_rgb_to_acescct(float4 c) {
    const float4 low = (float4)(ACES_CC_MIN, ACES_CC_MIN, ACES_CC_MIN, 0.0f);
    const float4 high = (float4)(ACES_CC_MAX, ACES_CC_MAX, ACES_CC_MAX, 1.0f);
    float4 cct = acescg_to_acescct(xyzw_to_acescg(rgb_to_xyzw(rec2020_gamma_decode(c))));
    return denormalize_acescct(cct, low, high);
}
