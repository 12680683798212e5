// Interpolation on images and single-channel buffers. Coordinates are in texels; every helper first
// moves them by -0.1 texel, then splits them into the integer texel and the fraction.
#pragma once

#define QNTX_TEXEL_SHIFT 0.1f

// A point between texels: its base texel (u, v) and the fractions towards u + 1 and v + 1.
typedef struct {
    int u, v;
    float px, py;
} QNTX_BilinearPoint;

static inline QNTX_BilinearPoint bilinear_point(float x, float y) {
    x -= QNTX_TEXEL_SHIFT;
    y -= QNTX_TEXEL_SHIFT;
    float fx = floor(x), fy = floor(y);
    QNTX_BilinearPoint p;
    p.px = x - fx;
    p.py = y - fy;
    p.u = (int)fx;
    p.v = (int)fy;
    return p;
}

// The 2 x 2 bilinear mix round (X, Y), in texels, written once for every way of reading a tap: the
// taps TAP(u + i, v + j) for i, j in 0 .. 1 round the point's base texel, mixed along x, then along y,
// into RESULT. TAP is a function-like macro of two int coordinates.
#define QNTX_BILINEAR_WALK(TAP, X, Y, RESULT)                                                                \
    do {                                                                                                     \
        QNTX_BilinearPoint walk = bilinear_point((X), (Y));                                                  \
        RESULT = mix(mix(TAP(walk.u, walk.v), TAP(walk.u + 1, walk.v), walk.px),                             \
                     mix(TAP(walk.u, walk.v + 1), TAP(walk.u + 1, walk.v + 1), walk.px), walk.py);           \
    } while (0)

static inline float4 tex2D_bilinear(__read_only image2d_t source, float x, float y) {
#define QNTX_NEAREST_TAP(i, j) read_imagef(source, nearest_sampler, (int2)(i, j))
    float4 result;
    QNTX_BILINEAR_WALK(QNTX_NEAREST_TAP, x, y, result);
#undef QNTX_NEAREST_TAP
    return result;
}

// Uniform cubic B-spline weights; for one fraction they sum to 1.
static inline float w0(float a) { return (1.0f - a) * (1.0f - a) * (1.0f - a) / 6.0f; }
static inline float w1(float a) { return (3.0f * a * a * a - 6.0f * a * a + 4.0f) / 6.0f; }
static inline float w2(float a) { return (-3.0f * a * a * a + 3.0f * a * a + 3.0f * a + 1.0f) / 6.0f; }
static inline float w3(float a) { return a * a * a / 6.0f; }

static inline float QNTX_OVERLOAD cubicFilter(float a, float c0, float c1, float c2, float c3) {
    return c0 * w0(a) + c1 * w1(a) + c2 * w2(a) + c3 * w3(a);
}
static inline float4 QNTX_OVERLOAD cubicFilter(float a, float4 c0, float4 c1, float4 c2, float4 c3) {
    return c0 * w0(a) + c1 * w1(a) + c2 * w2(a) + c3 * w3(a);
}

// The 4 x 4 cubic B-spline walk round (X, Y), in texels, written once for every way of reading a tap:
// the taps TAP(u + i, v + j) for i, j in -1 .. 2 round the point's base texel are filtered row by row
// along x, then the four rows along y, and the result (of type TYPE) goes to RESULT. TAP is a
// function-like macro of two int coordinates.
#define QNTX_CUBIC_WALK(TYPE, TAP, X, Y, RESULT)                                                             \
    do {                                                                                                     \
        QNTX_BilinearPoint walk = bilinear_point((X), (Y));                                                  \
        TYPE walk_rows[4];                                                                                   \
        for (int walk_dy = -1; walk_dy <= 2; ++walk_dy)                                                      \
            walk_rows[walk_dy + 1] =                                                                         \
                cubicFilter(walk.px, TAP(walk.u - 1, walk.v + walk_dy), TAP(walk.u, walk.v + walk_dy),      \
                            TAP(walk.u + 1, walk.v + walk_dy), TAP(walk.u + 2, walk.v + walk_dy));          \
        RESULT = cubicFilter(walk.py, walk_rows[0], walk_rows[1], walk_rows[2], walk_rows[3]);               \
    } while (0)

// Taps read with the nearest sampler: reads beyond the edge clamp to the edge texel.
static inline float4 tex2D_bicubic(__read_only image2d_t source, float x, float y) {
#define QNTX_NEAREST_TAP(i, j) read_imagef(source, nearest_sampler, (int2)(i, j))
    float4 result;
    QNTX_CUBIC_WALK(float4, QNTX_NEAREST_TAP, x, y, result);
#undef QNTX_NEAREST_TAP
    return result;
}

// As tex2D_bicubic, but every tap is itself a linear, normalised read (texel centres sit at
// (i + 0.5) / size), which smooths further; taps beyond the border mirror.
static inline float4 tex2D_smooth_bicubic(__read_only image2d_t source, float x, float y) {
    float sx = 1.0f / (float)max(get_image_width(source) - 1, 1);
    float sy = 1.0f / (float)max(get_image_height(source) - 1, 1);
#define QNTX_LINEAR_TAP(i, j) \
    read_imagef(source, linear_normalized_sampler, (float2)((float)(i) * sx, (float)(j) * sy))
    float4 result;
    QNTX_CUBIC_WALK(float4, QNTX_LINEAR_TAP, x, y, result);
#undef QNTX_LINEAR_TAP
    return result;
}

// Mean RGB of the 3 x 3 texels round the point; alpha 1.
static inline float4 tex2D_box_average(__read_only image2d_t source, float x, float y) {
    int u = (int)floor(x - QNTX_TEXEL_SHIFT), v = (int)floor(y - QNTX_TEXEL_SHIFT);
    float3 sum = (float3)(0.0f);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += read_imagef(source, nearest_sampler, (int2)(u + dx, v + dy)).xyz;
    return (float4)(sum / 9.0f, 1.0f);
}

// Row-major single-channel buffer; a read outside the buffer takes the nearest edge element, so a
// column past the row end never reads the next row (a highlight at the right edge would glow on the
// left edge) and the edge texels are not darkened by zeros.
static inline float read_channel(__global const float* buffer, int2 size, int2 gid) {
    if (size.x <= 0 || size.y <= 0) return 0.0f;
    return buffer[clamp(gid.y, 0, size.y - 1) * size.x + clamp(gid.x, 0, size.x - 1)];
}

#define QNTX_BUFFER_TAP(i, j) read_channel(buffer, size, (int2)(i, j))
static inline float channel_bilinear(__global const float* buffer, int2 size, float x, float y) {
    float result;
    QNTX_BILINEAR_WALK(QNTX_BUFFER_TAP, x, y, result);
    return result;
}

static inline float channel_bicubic(__global const float* buffer, int2 size, float x, float y) {
    float result;
    QNTX_CUBIC_WALK(float, QNTX_BUFFER_TAP, x, y, result);
    return result;
}
#undef QNTX_BUFFER_TAP

// Destination texel to source texel coordinates: the first and last destination texels land on the
// first and last source texels. A destination one texel wide (or high) samples source texel 0
// instead of dividing 0 by 0.
static inline float2 resample_coords(__read_only image2d_t source, int2 destination_size, int2 gid) {
    float2 src = (float2)((float)(get_image_width(source) - 1), (float)(get_image_height(source) - 1));
    float2 den = convert_float2(max(destination_size - 1, (int2)(1)));
    float2 c = convert_float2(gid) / den * src;
    return (float2)(destination_size.x > 1 ? c.x : 0.0f, destination_size.y > 1 ? c.y : 0.0f);
}

static inline bool same_size(__read_only image2d_t source, int2 destination_size) {
    return get_image_width(source) == destination_size.x && get_image_height(source) == destination_size.y;
}

static inline float4 sampled_color(__read_only image2d_t source, int2 destination_size, int2 gid) {
    if (same_size(source, destination_size)) return read_imagef(source, nearest_sampler, gid);
    float2 c = resample_coords(source, destination_size, gid);
    return tex2D_bilinear(source, c.x, c.y);
}
// sampled_color for the texels of a row visited left to right by one work item: an enlarged source
// gives neighbouring texels the same two source columns (or shifts them by one), which are then read
// once. The result is that of sampled_color.
typedef struct {
    int u, v;  // the texel the four reads stand for; u = INT_MIN when empty
    float4 c00, c10, c01, c11;
} QNTX_BilinearRun;

static inline QNTX_BilinearRun bilinear_run(void) {
    QNTX_BilinearRun r;
    r.u = INT_MIN;
    r.v = INT_MIN;
    return r;
}

// The texels first.x .. end - 1 of the row of a work item that writes runs of `run` texels; end is
// first.x (nothing to write) when the item lies outside the destination.
static inline int row_run_end(int2 size, int run, int2* first) {
    *first = (int2)((int)get_global_id(0) * run, (int)get_global_id(1));
    if (first->x >= size.x || first->y >= size.y) return first->x;
    return min(first->x + run, size.x);
}

// tex2D_bilinear at a point of a row visited left to right, the four texels kept between calls.
static inline float4 run_bilinear_at(__read_only image2d_t source, QNTX_BilinearPoint p, QNTX_BilinearRun* run) {
    if (p.v != run->v || p.u != run->u) {
        if (p.v == run->v && p.u == run->u + 1) {
            run->c00 = run->c10;
            run->c01 = run->c11;
        } else {
            run->c00 = read_imagef(source, nearest_sampler, (int2)(p.u, p.v));
            run->c01 = read_imagef(source, nearest_sampler, (int2)(p.u, p.v + 1));
        }
        run->c10 = read_imagef(source, nearest_sampler, (int2)(p.u + 1, p.v));
        run->c11 = read_imagef(source, nearest_sampler, (int2)(p.u + 1, p.v + 1));
        run->u = p.u;
        run->v = p.v;
    }
    return mix(mix(run->c00, run->c10, p.px), mix(run->c01, run->c11, p.px), p.py);
}

static inline float4 run_tex2D_bilinear(__read_only image2d_t source, float x, float y, QNTX_BilinearRun* run) {
    return run_bilinear_at(source, bilinear_point(x, y), run);
}

static inline float4 run_sampled_color(__read_only image2d_t source, int2 destination_size, int2 gid,
                                       QNTX_BilinearRun* run) {
    if (same_size(source, destination_size)) return read_imagef(source, nearest_sampler, gid);
    float2 c = resample_coords(source, destination_size, gid);
    return run_tex2D_bilinear(source, c.x, c.y, run);
}

static inline float4 bicubic_sampled_color(__read_only image2d_t source, int2 destination_size, int2 gid) {
    if (same_size(source, destination_size)) return read_imagef(source, nearest_sampler, gid);
    float2 c = resample_coords(source, destination_size, gid);
    return tex2D_bicubic(source, c.x, c.y);
}
static inline float4 smooth_bicubic_sampled_color(__read_only image2d_t source, int2 destination_size, int2 gid) {
    if (same_size(source, destination_size)) return read_imagef(source, nearest_sampler, gid);
    float2 c = resample_coords(source, destination_size, gid);
    return tex2D_smooth_bicubic(source, c.x, c.y);
}
static inline float4 box_average_sampled_color(__read_only image2d_t source, int2 destination_size, int2 gid) {
    if (same_size(source, destination_size)) return read_imagef(source, nearest_sampler, gid);
    float2 c = resample_coords(source, destination_size, gid);
    return tex2D_box_average(source, c.x, c.y);
}
