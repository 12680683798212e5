// Small matrix products and the 3 x 3 neighbourhood samplers of the film-tool kernels.
#pragma once

// m holds a 2 x 2 matrix row by row.
static inline float2 mat2x2_mul_vec2(float4 m, float2 v) { return (float2)(m.x * v.x + m.y * v.y, m.z * v.x + m.w * v.y); }

// Both argument orders mean matrix x column vector (matrices in the row view of make_float3x3).
static inline float3 QNTX_OVERLOAD mat3x3_mul_vec3(float3x3 matrix, float3 vector) { return matrix3x3_mul(matrix, vector); }
static inline float3 QNTX_OVERLOAD mat3x3_mul_vec3(float3 vector, float3x3 matrix) { return matrix3x3_mul(matrix, vector); }

// m holds a 4 x 4 matrix row by row.
static inline float4 mat4x4_mul_vec4(float16 m, float4 v) { return float4_multiply_float4x4(v, m); }

// Three samples of one row; each intensity is the red component of its colour.
typedef struct {
    float3 left;
    float3 center;
    float3 right;
    float leftIntensity;
    float centerIntensity;
    float rightIntensity;
} QNTX_LineColors;

static inline QNTX_LineColors line_colors_of(float4 l, float4 c, float4 r) {
    QNTX_LineColors line;
    line.left = l.xyz;
    line.center = c.xyz;
    line.right = r.xyz;
    line.leftIntensity = l.x;
    line.centerIntensity = c.x;
    line.rightIntensity = r.x;
    return line;
}

// Normalised coordinates: the row at vertical offset y, the columns radius texels apart.
static inline QNTX_LineColors QNTX_OVERLOAD make_LineColors(__read_only image2d_t texture, float2 coord, float y,
                                                            float radius) {
    float x = radius / (float)get_image_width(texture);
    return line_colors_of(read_image(texture, coord + (float2)(-x, y)), read_image(texture, coord + (float2)(0.0f, y)),
                          read_image(texture, coord + (float2)(x, y)));
}

// Texel positions folded back into the picture, then read with normalised coordinates.
static inline QNTX_LineColors QNTX_OVERLOAD make_LineColors(__read_only image2d_t texture, int2 gid, int y,
                                                            int radius) {
    int width = get_image_width(texture), height = get_image_height(texture);
    int2 l = gid + (int2)(-radius, y);
    int2 c = gid + (int2)(0, y);
    int2 r = gid + (int2)(radius, y);
    if (l.x <= 0) l.x = -l.x;
    if (l.y <= 0) l.y = -l.y;
    if (l.y >= height) l.y = height - l.y;
    if (c.x <= 0) c.x = -c.x;
    if (c.y <= 0) c.y = -c.y;
    if (c.y >= height) c.y = height - c.y;
    if (r.x >= width) r.x = width - radius;
    if (r.y >= height) r.y = height - r.y;
    if (r.y <= 0) r.y = -r.y;
    float2 scale = (float2)(1.0f / (float)width, 1.0f / (float)height);
    return line_colors_of(read_image(texture, convert_float2(l) * scale), read_image(texture, convert_float2(c) * scale),
                          read_image(texture, convert_float2(r) * scale));
}

static inline float left_luma(QNTX_LineColors line) { return lum(line.left); }
static inline float center_luma(QNTX_LineColors line) { return lum(line.center); }
static inline float right_luma(QNTX_LineColors line) { return lum(line.right); }

typedef struct {
    QNTX_LineColors top;
    QNTX_LineColors mid;
    QNTX_LineColors bottom;
} QNTX_Kernel3x3Colors;

static inline QNTX_Kernel3x3Colors QNTX_OVERLOAD make_Kernel3x3Colors(__read_only image2d_t texture, float2 coord,
                                                                      float radius) {
    float y = radius / (float)get_image_height(texture);
    QNTX_Kernel3x3Colors k;
    k.top = make_LineColors(texture, coord, -y, radius);
    k.mid = make_LineColors(texture, coord, 0.0f, radius);
    k.bottom = make_LineColors(texture, coord, y, radius);
    return k;
}

static inline QNTX_Kernel3x3Colors QNTX_OVERLOAD make_Kernel3x3Colors(__read_only image2d_t texture, int2 gid,
                                                                      int radius) {
    QNTX_Kernel3x3Colors k;
    k.top = make_LineColors(texture, gid, -radius, radius);
    k.mid = make_LineColors(texture, gid, 0, radius);
    k.bottom = make_LineColors(texture, gid, radius, radius);
    return k;
}
