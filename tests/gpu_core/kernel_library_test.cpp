// The kernel-side library checked against CPU computations of the same formulas, through small
// kernels compiled together with the built-in text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "cl_env.h"
#include "gpu/stream_space.h"

namespace quenatix {
namespace {

using test::ClEnv;
using test::KernelArg;

// OpenCL source of the probe kernels. Each work item writes a fixed-size slot that the tests below
// index by item times stride: 9 floats in lib_hash, 16 in lib_interp (vstore4 offsets count in
// fours), 3 in lib_channel, 6 in lib_cubic, 4 in lib_blend, and 8 in lib_clip with a spare float
// after each float3. lib_transfer uses 14. lib_pow writes four vector results per item and then
// one scalar per item after all of them. lib_matrix, lib_misc and lib_layout run as one item.
const char* const library_probes = R"CL(
__kernel void lib_hash(__global float* out, __global const uint* in) {
    int i = get_global_id(0);
    uint u = in[i];
    float f = as_float(u);
    __global float* o = out + i * 9;
    o[0] = as_float(hash(u));
    o[1] = as_float(hash((uint2)(u, u + 1u)));
    o[2] = as_float(hash((uint3)(u, u + 1u, u + 2u)));
    o[3] = as_float(hash((uint4)(u, u + 1u, u + 2u, u + 3u)));
    o[4] = random(f);
    o[5] = random((float2)(f, 1.5f));
    o[6] = random((float3)(f, 1.5f, -2.0f));
    o[7] = random((float4)(f, 1.5f, -2.0f, 8.0f));
    o[8] = float_construct(u);
}

__kernel void lib_interp(__global float* out, __read_only image2d_t img, __global const float* coords) {
    int i = get_global_id(0);
    float x = coords[2 * i], y = coords[2 * i + 1];
    vstore4(tex2D_bilinear(img, x, y), i * 4 + 0, out);
    vstore4(tex2D_bicubic(img, x, y), i * 4 + 1, out);
    vstore4(tex2D_box_average(img, x, y), i * 4 + 2, out);
    vstore4(tex2D_smooth_bicubic(img, x, y), i * 4 + 3, out);
}

__kernel void lib_channel(__global float* out, __global const float* buffer, int2 size, __global const float* coords) {
    int i = get_global_id(0);
    float x = coords[2 * i], y = coords[2 * i + 1];
    out[i * 3 + 0] = read_channel(buffer, size, (int2)((int)floor(x), (int)floor(y)));
    out[i * 3 + 1] = channel_bilinear(buffer, size, x, y);
    out[i * 3 + 2] = channel_bicubic(buffer, size, x, y);
}

__kernel void lib_cubic(__global float* out, __global const float* a) {
    int i = get_global_id(0);
    float v = a[i];
    __global float* o = out + i * 6;
    o[0] = w0(v); o[1] = w1(v); o[2] = w2(v); o[3] = w3(v);
    o[4] = w0(v) + w1(v) + w2(v) + w3(v);
    o[5] = cubicFilter(v, 1.0f, 2.0f, 4.0f, 8.0f);
}

// in: base(4) overlay(4) opacity(4) mode(1) per case
__kernel void lib_blend(__global float* out, __global const float* in) {
    int i = get_global_id(0);
    __global const float* c = in + i * 13;
    float4 base = vload4(0, c), overlay = vload4(1, c), opacity = vload4(2, c);
    vstore4(blend(base, overlay, (QNTX_BlendingMode)(int)c[12], opacity), i, out);
}

// Bases in `in`, exponents in `ex`: the vector and the scalar form.
__kernel void lib_pow(__global float* out, __global const float* in, __global const float* ex) {
    int i = get_global_id(0);
    vstore4(pow_nonneg(vload4(i, in), vload4(i, ex)), i, out);
    out[get_global_size(0) * 4 + i] = pow_nonneg(in[i * 4], ex[i * 4]);
}

__kernel void lib_clip(__global float* out, __global const float* in) {
    int i = get_global_id(0);
    float3 c = vload3(0, in + i * 4);
    float l = in[i * 4 + 3];
    vstore3(clipcolor(c), 0, out + i * 8);
    vstore3(setlum(c, l), 0, out + i * 8 + 4);
}

__kernel void lib_transfer(__global float* out, __global const float* in, QNTX_GammaParameters g, QNTX_LogParameters l) {
    int i = get_global_id(0);
    float x = in[i];
    __global float* o = out + i * 14;
    o[0] = gamma_forward_channel(x, g);
    o[1] = gamma_inverse_channel(x, g);
    o[2] = apply_log_forward((float4)(x), l).x;
    o[3] = apply_log_inverse((float4)(x), l).w;
    o[4] = linear_log(x, 1.5f, 0.25f, QNTX_Forward);
    o[5] = linear_log(x, 1.5f, 0.25f, QNTX_Inverse);
    o[6] = linear_log(x, 1.5f, 0.25f, QNTX_Forward, 0.5f);
    o[7] = linear_pow(x, 2.2f, 9.0f, QNTX_Forward);
    o[8] = linear_pow(x, 2.2f, 9.0f, QNTX_Inverse);
    o[9] = linear_log((float3)(x), 0.0f, 0.25f, QNTX_Forward).y;
    QNTX_StreamSpace s;
    s.transform_func = stream_space_transform_func_identity();
    s.transform_func.cs_params.gamma = g;
    s.transform_func.cs_params.log = l;
    o[10] = transform((float4)(x), s, QNTX_Forward).x;
    o[11] = transform((float4)(x), s, QNTX_Inverse).y;
    o[12] = transform((float4)(x), s, QNTX_None).z;
    o[13] = apply_gamma_forward((float4)(x, x, x, 0.5f), g).w;
}

__kernel void lib_matrix(__global float* out, __global const float* in) {
    float3x3 m, n;
    for (int k = 0; k < 9; ++k) { m.entries[k] = in[k]; n.entries[k] = in[9 + k]; }
    float3 v = vload3(0, in + 18);
    float16 a = vload16(0, in + 21), b = vload16(0, in + 37);
    float4 u = vload4(0, in + 53);
    vstore3(float3_multiply_float3x3(v, m), 0, out);
    float3x3 p = float3x3_multiply_float3x3(m, n);
    for (int k = 0; k < 9; ++k) out[3 + k] = p.entries[k];
    vstore4(float4_multiply_float4x4(u, a), 0, out + 12);
    vstore16(float4x4_multiply_float4x4(a, b), 0, out + 16);
    float3x3 r = make_float3x3(vload3(0, in), vload3(0, in + 3), vload3(0, in + 6));
    vstore3(matrix3x3_mul(r, v), 0, out + 32);
    vstore4(matrix4x4_mul(a, u), 0, out + 35);
}

__kernel void lib_misc(__global float* out) {
    out[0] = get_texel_coords((Texel1d){0, 1});
    out[1] = get_texel_coords((Texel1d){3, 5});
    float2 c = get_texel_coords((Texel2d){(int2)(4, 0), (int2)(5, 1)});
    out[2] = c.x; out[3] = c.y;
    out[4] = get_texel_boundary((Texel2d){(int2)(4, 2), (int2)(5, 3)}) ? 1.0f : 0.0f;
    out[5] = get_texel_boundary((Texel2d){(int2)(5, 2), (int2)(5, 3)}) ? 1.0f : 0.0f;
    out[6] = lum((float3)(1.0f, 0.5f, 0.25f));
    out[7] = permute(3.0f);
    out[8] = taylor_inv_sqrt(0.5f);
    int2 t = to_int2((float2)(-1.7f, 2.9f));
    out[9] = t.x; out[10] = t.y;
    out[11] = fracf(-0.25f);
    out[12] = fract(2.75f);
    out[13] = lerp(2.0f, 6.0f, 0.25f);
    out[14] = reflect((float3)(1.0f, -1.0f, 0.0f), (float3)(0.0f, 1.0f, 0.0f)).y;
    out[15] = compress((float3)(0.5f), (float2)(2.0f, 0.25f)).z;
    out[16] = to_float4((float3)(1.0f, 2.0f, 3.0f), 4.0f).w;
    out[17] = max_component((float4)(1.0f, 7.0f, 3.0f, -2.0f));
}

__kernel void lib_layout(__global uint* out, QNTX_StreamSpace space) {
    int k = 0;
    out[k++] = sizeof(QNTX_StreamSpace);
    out[k++] = sizeof(QNTX_StreamSpace_TransformFunc);
    out[k++] = sizeof(QNTX_StreamSpace_TransformLut);
    out[k++] = sizeof(QNTX_GammaParameters);
    out[k++] = sizeof(QNTX_LogParameters);
    out[k++] = sizeof(QNTX_LutParameters);
    out[k++] = __builtin_offsetof(QNTX_StreamSpace, transform_func);
    out[k++] = __builtin_offsetof(QNTX_StreamSpace, transform_lut);
    out[k++] = sizeof(float3x3);
    out[k++] = sizeof(Size);
    out[k++] = sizeof(ComputeSize);
    out[k++] = (uint)space.type;
    out[k++] = space.expandable;
    out[k++] = space.transform_func.is_identity;
    out[k++] = as_uint(space.transform_func.cs_forward_matrix.s1);
    out[k++] = as_uint(space.transform_func.cs_inverse_matrix.sf);
    out[k++] = as_uint(space.transform_func.cs_params.gamma.lin_side_coeff);
    out[k++] = as_uint(space.transform_func.cs_params.log.log2_base);
    out[k++] = space.transform_lut.is_identity;
    out[k++] = space.transform_lut.forward.size;
    out[k++] = space.transform_lut.inverse.channels;
}
)CL";

// Fixture that gives every test its own OpenCL environment and a program built from the probe
// kernels together with the library text.
class KernelLibrary : public ::testing::Test {
protected:
    // The environment must exist before the build, because build_with_library compiles against
    // env_.
    void SetUp() override {
        env_ = test::make_cl_env();
        program_ = test::build_with_library(env_, library_probes);
    }
    // Context and queue used for every buffer, image and kernel launch in a test.
    ClEnv env_;
    // Set in SetUp from the probe source. Each test creates its kernels from it by name.
    cl_program program_ = nullptr;
};

// --- CPU references ------------------------------------------------------------------------------
std::uint32_t hash_ref(std::uint32_t x) {
    // Integer mixing steps on uint32_t, wrapping modulo 2^32. For x = 0 every step keeps 0, which
    // the hash test relies on. For x = 1 the first two steps give 1025 and then 1025 ^ 16 = 1041.
    x += x << 10;
    x ^= x >> 6;
    x += x << 3;
    x ^= x >> 11;
    x += x << 15;
    return x;
}
// Keeps the low 23 bits as the mantissa under the exponent bits of 1.0f, giving a float in [1, 2),
// then subtracts 1. So m = 0 yields 0, and all mantissa bits set yields 1 - 2^-23, still below 1.
float construct_ref(std::uint32_t m) {
    m = (m & 0x007FFFFFu) | 0x3F800000u;
    float f;
    std::memcpy(&f, &m, 4);
    return f - 1.0f;
}
// Reinterprets the float's bits through memcpy. Hash outputs stored as floats can be NaN patterns,
// and only their bits can be compared reliably.
std::uint32_t bits_of(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Inputs cover zero, the sign bit alone, all bits set (u + 1 wraps to 0 on both sides) and the bit
// pattern of 1.0f.
TEST_F(KernelLibrary, HashAndRandomMatchTheReference) {
    const std::vector<std::uint32_t> inputs = {0u, 1u, 2u, 12345u, 0x3f800000u, 0xffffffffu, 0x80000000u, 777777u};
    test::DeviceInput in(env_, inputs);
    // One work item per input, with nine output floats each.
    const auto out = test::run_buffer_kernel(env_, program_, "lib_hash", inputs.size(), inputs.size() * 9, 0, {in.arg()});
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::uint32_t u = inputs[i];
        const float* o = &out[i * 9];
        EXPECT_EQ(bits_of(o[0]), hash_ref(u));
        // The vector hashes are checked as a chain: the first component xor-ed with the hash of
        // the second, and so on for each further component.
        EXPECT_EQ(bits_of(o[1]), hash_ref(u ^ hash_ref(u + 1)));
        EXPECT_EQ(bits_of(o[2]), hash_ref(u ^ hash_ref(u + 1) ^ hash_ref(u + 2)));
        EXPECT_EQ(bits_of(o[3]), hash_ref(u ^ hash_ref(u + 1) ^ hash_ref(u + 2) ^ hash_ref(u + 3)));
        EXPECT_EQ(o[4], construct_ref(hash_ref(u)));
        // random on vectors hashes the bit patterns of the components. The constants 1.5, -2 and 8
        // are the same ones the kernel packs next to f.
        EXPECT_EQ(o[5], construct_ref(hash_ref(u ^ hash_ref(bits_of(1.5f)))));
        EXPECT_EQ(o[6], construct_ref(hash_ref(u ^ hash_ref(bits_of(1.5f)) ^ hash_ref(bits_of(-2.0f)))));
        EXPECT_EQ(o[7], construct_ref(hash_ref(u ^ hash_ref(bits_of(1.5f)) ^ hash_ref(bits_of(-2.0f)) ^
                                               hash_ref(bits_of(8.0f)))));
        // float_construct takes the raw input bits, without hashing them first.
        EXPECT_EQ(o[8], construct_ref(u));
        // Slots 4 to 8 are all built by construct_ref, so each must land in [0, 1).
        for (int k = 4; k < 9; ++k) {
            EXPECT_GE(o[k], 0.0f);
            EXPECT_LT(o[k], 1.0f);
        }
    }
    EXPECT_EQ(bits_of(out[0]), 0u);  // hash(0) = 0, so random(0.0) = 0
    EXPECT_EQ(out[4], 0.0f);
    // Item 5 is 0xffffffff, so its float_construct slot has every mantissa bit set.
    EXPECT_LT(out[5 * 9 + 8], 1.0f);  // all mantissa bits set still stays below 1
}

// Cubic B-spline weights, which add up to 1 for every a: the cubic and linear terms cancel and the
// constants give 6/6. At a = 0 the weights are 1/6, 4/6, 1/6 and 0, so filter(0, 1, 2, 4, 8) =
// 13/6.
struct CubicRef {
    static float w0(float a) { return (1 - a) * (1 - a) * (1 - a) / 6; }
    static float w1(float a) { return (3 * a * a * a - 6 * a * a + 4) / 6; }
    static float w2(float a) { return (-3 * a * a * a + 3 * a * a + 3 * a + 1) / 6; }
    static float w3(float a) { return a * a * a / 6; }
    static float filter(float a, float c0, float c1, float c2, float c3) {
        return c0 * w0(a) + c1 * w1(a) + c2 * w2(a) + c3 * w3(a);
    }
};

// Fractions stay in [0, 1), the range one cell of interpolation uses.
TEST_F(KernelLibrary, CubicWeightsSumToOne) {
    const std::vector<float> fractions = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.999f};
    test::DeviceInput in(env_, fractions);
    const auto out = test::run_buffer_kernel(env_, program_, "lib_cubic", fractions.size(), fractions.size() * 6, 0,
                                             {in.arg()});
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        const float a = fractions[i];
        const float* o = &out[i * 6];
        EXPECT_NEAR(o[0], CubicRef::w0(a), 1e-6f);
        EXPECT_NEAR(o[1], CubicRef::w1(a), 1e-6f);
        EXPECT_NEAR(o[2], CubicRef::w2(a), 1e-6f);
        EXPECT_NEAR(o[3], CubicRef::w3(a), 1e-6f);
        EXPECT_NEAR(o[4], 1.0f, 1e-6f);
        // filter gets a looser bound than the weights because the samples go up to 8.
        EXPECT_NEAR(o[5], CubicRef::filter(a, 1, 2, 4, 8), 1e-5f);
    }
}

// Row-major RGBA pixels, four floats each, clamped to the edge separately on each axis, so x = -2
// reads column 0.
float texel(const std::vector<float>& p, int w, int h, int x, int y, int ch) {
    x = std::clamp(x, 0, w - 1);
    y = std::clamp(y, 0, h - 1);
    return p[(static_cast<std::size_t>(y) * w + x) * 4 + ch];
}

// Mirrors the kernel's sampling, in which the point is shifted back by 0.1 before flooring. For x
// = 3: 2.9 floors to 2 with fraction 0.9, and the taps are columns 1 to 4. Four filtered rows (v -
// 1 to v + 2) are then filtered again along y.
float bicubic_ref(const std::vector<float>& p, int w, int h, float x, float y, int ch) {
    x -= 0.1f;
    y -= 0.1f;
    const float px = std::floor(x), py = std::floor(y);
    const float fx = x - px, fy = y - py;
    const int u = static_cast<int>(px), v = static_cast<int>(py);
    float rows[4];
    for (int dy = -1; dy <= 2; ++dy)
        rows[dy + 1] = CubicRef::filter(fx, texel(p, w, h, u - 1, v + dy, ch), texel(p, w, h, u, v + dy, ch),
                                        texel(p, w, h, u + 1, v + dy, ch), texel(p, w, h, u + 2, v + dy, ch));
    return CubicRef::filter(fy, rows[0], rows[1], rows[2], rows[3]);
}

// Alpha is always 1. The colour is the mean of the 3x3 block around floor(x - 0.1). For x = 0 the
// centre is -1, so the block clamps onto columns 0 and 0 and 0.
float box_ref(const std::vector<float>& p, int w, int h, float x, float y, int ch) {
    if (ch == 3) return 1.0f;
    const int u = static_cast<int>(std::floor(x - 0.1f)), v = static_cast<int>(std::floor(y - 0.1f));
    float sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += texel(p, w, h, u + dx, v + dy, ch);
    return sum / 9;
}

// A 7 x 5 noise image. The odd sizes keep the x and y axes from standing in for each other.
TEST_F(KernelLibrary, ImageInterpolationsMatchTheReference) {
    constexpr int w = 7, h = 5;
    const auto pixels = test::noise_pixels(w, h, 21);
    test::ClEnv& env = env_;
    auto image = test::make_picture(env, w, h, pixels);
    // Integer points (where the -0.1 shift shows), fractions, and points beyond the edges.
    const std::vector<float> coords = {0, 0, 1, 1, 3, 2, 2.5f, 1.25f, 5.9f, 3.7f, 6, 4, -1.5f, 2, 8.25f, -0.75f, 4.1f, 2.1f};
    const std::size_t n = coords.size() / 2;
    test::DeviceInput in(env_, coords);
    // The image is passed as a cl_mem argument by handle size, ahead of the coordinate buffer.
    cl_mem handle = image->get_memory();
    const auto out = test::run_buffer_kernel(env_, program_, "lib_interp", n, n * 16, 0,
                                             {{sizeof(cl_mem), &handle}, in.arg()});
    for (std::size_t i = 0; i < n; ++i) {
        const float x = coords[2 * i], y = coords[2 * i + 1];
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        for (int ch = 0; ch < 4; ++ch) {
            // Only the first three kinds have references here. The smooth bicubic slot is checked
            // in the constant-image test.
            EXPECT_NEAR(out[i * 16 + ch], test::bilinear_reference(pixels, w, h, x, y, ch), 1e-5f);
            EXPECT_NEAR(out[i * 16 + 4 + ch], bicubic_ref(pixels, w, h, x, y, ch), 1e-5f);
            EXPECT_NEAR(out[i * 16 + 8 + ch], box_ref(pixels, w, h, x, y, ch), 1e-5f);
        }
    }
    // At an integer point the bilinear sample is 0.1 of the previous texel and 0.9 of this one.
    const float expected = 0.1f * (0.1f * texel(pixels, w, h, 2, 1, 0) + 0.9f * texel(pixels, w, h, 3, 1, 0)) +
                           0.9f * (0.1f * texel(pixels, w, h, 2, 2, 0) + 0.9f * texel(pixels, w, h, 3, 2, 0));
    EXPECT_NEAR(out[2 * 16], expected, 1e-5f);
}

// A constant image must come back unchanged from every kind of interpolation, including points
// beyond the edges, since weights that add up to 1 reproduce a constant.
TEST_F(KernelLibrary, InterpolationsOfAConstantImageAreThatConstant) {
    constexpr int w = 9, h = 6;
    std::vector<float> pixels(w * h * 4);
    // Channel ch of every pixel is 0.125 + 0.25 * ch, so pixels[ch] is the expected value for that
    // channel everywhere.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0.25f * static_cast<float>(i % 4) + 0.125f;
    auto image = test::make_picture(env_, w, h, pixels);
    const std::vector<float> coords = {0, 0, 4.5f, 2.5f, 8, 5, -2, 7, 3.3f, 0.6f};
    test::DeviceInput in(env_, coords);
    cl_mem handle = image->get_memory();
    const std::size_t n = coords.size() / 2;
    const auto out = test::run_buffer_kernel(env_, program_, "lib_interp", n, n * 16, 0,
                                             {{sizeof(cl_mem), &handle}, in.arg()});
    for (std::size_t i = 0; i < n; ++i)
        for (int kind = 0; kind < 4; ++kind)
            for (int ch = 0; ch < 4; ++ch) {
                // The box average forces alpha to 1. Every other kind returns the pixel's own
                // channel.
                const float expected = (kind == 2 && ch == 3) ? 1.0f : pixels[ch];
                EXPECT_NEAR(out[i * 16 + kind * 4 + ch], expected, 2e-4f) << "point " << i << " kind " << kind;
            }
}

// The buffer holds one float per element in rows of 5, with no RGBA interleaving.
TEST_F(KernelLibrary, ChannelBuffersReadRowMajorAndClampToTheEdge) {
    // 5 x 3, so that swapped axes show. A read past a row's end takes that row's last element, never
    // the next row's first: a highlight at the right edge must not turn up at the left edge.
    const int size[2] = {5, 3};
    std::vector<float> buffer(15);
    for (int i = 0; i < 15; ++i) buffer[i] = static_cast<float>(i * i % 7) + 0.5f;
    // Each axis is clamped on its own before the row-major index y * 5 + x. This is what keeps a
    // read past the right edge in the same row.
    auto read = [&](int x, int y) { return buffer[std::clamp(y, 0, 2) * 5 + std::clamp(x, 0, 4)]; };
    // Same 0.1 shift as the image samplers. Lerps along x on two rows, then lerps between the rows
    // along y.
    auto bilinear = [&](float x, float y) {
        x -= 0.1f;
        y -= 0.1f;
        const float fx = std::floor(x), fy = std::floor(y);
        const int u = static_cast<int>(fx), v = static_cast<int>(fy);
        const float px = x - fx, py = y - fy;
        const float top = read(u, v) + (read(u + 1, v) - read(u, v)) * px;
        const float bottom = read(u, v + 1) + (read(u + 1, v + 1) - read(u, v + 1)) * px;
        return top + (bottom - top) * py;
    };
    // Same scheme as bicubic_ref, over the single-channel buffer.
    auto bicubic = [&](float x, float y) {
        x -= 0.1f;
        y -= 0.1f;
        const float px = std::floor(x), py = std::floor(y);
        const int u = static_cast<int>(px), v = static_cast<int>(py);
        float rows[4];
        for (int dy = -1; dy <= 2; ++dy)
            rows[dy + 1] = CubicRef::filter(x - px, read(u - 1, v + dy), read(u, v + dy), read(u + 1, v + dy),
                                            read(u + 2, v + dy));
        return CubicRef::filter(y - py, rows[0], rows[1], rows[2], rows[3]);
    };
    // Points left and right of the rows, above and below, at integers, at fractions, and near 0
    // where the shift moves the floor to -1.
    const std::vector<float> coords = {-1, 1, 5, 0, 1, 1, 2.5f, 1.25f, 4, 2, 0.05f, 0.05f, 4.9f, 1.5f, 7, -3, -2, 5};
    test::DeviceInput in(env_, buffer), points(env_, coords);
    const std::size_t n = coords.size() / 2;
    const auto out = test::run_buffer_kernel(env_, program_, "lib_channel", n, n * 3, 0,
                                             {in.arg(), {sizeof size, size}, points.arg()});
    for (std::size_t i = 0; i < n; ++i) {
        const float x = coords[2 * i], y = coords[2 * i + 1];
        // read_channel floors the point with no 0.1 shift and interpolates nothing, so the value
        // must match exactly.
        EXPECT_EQ(out[i * 3], read(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))));
        EXPECT_NEAR(out[i * 3 + 1], bilinear(x, y), 1e-5f);
        EXPECT_NEAR(out[i * 3 + 2], bicubic(x, y), 1e-5f);
    }
    EXPECT_EQ(out[0], buffer[5]);   // (-1, 1): the first element of row 1, not the last of row 0
    EXPECT_EQ(out[3], buffer[4]);   // (5, 0): the last element of row 0, not the first of row 1
    EXPECT_EQ(out[21], buffer[4]);  // (7, -3): the corner
}

// --- blending --------------------------------------------------------------------------------------
struct Rgba {
    // The code reaches the four floats through a pointer to r, so they are indexed as one
    // contiguous array.
    float r, g, b, a;
};
// Weighted sum of R, G and B, with weights that add up to 1.
float lum_ref(const float* c) { return c[0] * 0.299f + c[1] * 0.587f + c[2] * 0.114f; }
// Pulls an out-of-range colour toward its luminance until the lowest channel is 0 or the highest
// is 1. The positive-difference guards skip the division for greys. Example (-0.2, 0.5, 0.9): l ≈
// 0.336, and the scale l / (l + 0.2) ≈ 0.627 takes the red channel to 0.
void clip_ref(float* c) {
    const float l = lum_ref(c);
    const float n = std::min({c[0], c[1], c[2]}), x = std::max({c[0], c[1], c[2]});
    if (n < 0 && l - n > 0)
        for (int i = 0; i < 3; ++i) c[i] = l + (c[i] - l) * l / (l - n);
    if (x > 1 && x - l > 0)
        for (int i = 0; i < 3; ++i) c[i] = l + (c[i] - l) * (1 - l) / (x - l);
}
// Moves every channel by the same amount to reach luminance l, then clips whatever left the range.
void setlum_ref(float* c, float l) {
    const float d = l - lum_ref(c);
    for (int i = 0; i < 3; ++i) c[i] += d;
    clip_ref(c);
}
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Plain linear mix: t = 0 gives a and t = 1 gives b, with no clamping of t.
float mixf(float a, float b, float t) { return a + (b - a) * t; }

// start carries the overlay colour with the opacity alpha, so o[3] is opacity.a rather than
// overlay.a. Only modes 3, 5 and 6 read overlay.a. At the end, the per-channel opacity, clamped to
// [0, 1], mixes the base with the mode result, and alpha comes from the result unmixed. Modes
// outside 0 to 8 leave the result as start.
Rgba blend_ref(Rgba base, Rgba overlay, int mode, Rgba opacity) {
    const float* b = &base.r;
    const Rgba start{overlay.r, overlay.g, overlay.b, opacity.a};
    const float* o = &start.r;
    Rgba result = start;
    float* r = &result.r;
    switch (mode) {
        case 0: {  // normal
            // Alpha composited over the base. When the combined alpha is 0 the divisor becomes 1,
            // so both alphas 0 gives colour 0 and alpha 0.
            const float a = o[3] + b[3] * (1 - o[3]);
            const float d = a > 0 ? a : a + 1;
            for (int i = 0; i < 3; ++i) r[i] = clamp01((o[i] * o[3] + b[i] * b[3] * (1 - o[3])) / d);
            r[3] = clamp01(a);
            break;
        }
        // Mode 1 gives the base colour the overlay's luminance. Mode 2 gives the overlay colour
        // the base luminance. Either is then mixed over the base by o[3], and the base alpha is
        // kept.
        case 1: case 2: {  // luminosity, color
            float c[3] = {b[0], b[1], b[2]};
            float from[3] = {o[0], o[1], o[2]};
            if (mode == 1) setlum_ref(c, lum_ref(o)); else { std::copy(from, from + 3, c); setlum_ref(c, lum_ref(b)); }
            for (int i = 0; i < 3; ++i) r[i] = b[i] * (1 - o[3]) + c[i] * o[3];
            r[3] = b[3];
            break;
        }
        // Mixes all four channels, alpha included, toward the overlay by opacity.a.
        case 3: for (int i = 0; i < 4; ++i) r[i] = mixf(b[i], (&overlay.r)[i], opacity.a); break;
        // Chooses a formula for each channel by comparing twice the base channel with the base
        // alpha. Both formulas carry alpha-weighted terms for the uncovered parts, and the alpha
        // is set to 1.
        case 4:
            for (int i = 0; i < 3; ++i)
                r[i] = 2 * b[i] < b[3] ? 2 * o[i] * b[i] + o[i] * (1 - b[3]) + b[i] * (1 - o[3])
                                       : o[3] * b[3] - 2 * (b[3] - b[i]) * (o[3] - o[i]) + o[i] * (1 - b[3]) + b[i] * (1 - o[3]);
            r[3] = 1;
            break;
        // Mode 5 mixes toward the channel-wise minimum and mode 6 toward the maximum, over all
        // four channels by opacity.a.
        case 5: for (int i = 0; i < 4; ++i) r[i] = mixf(b[i], std::min((&overlay.r)[i], b[i]), opacity.a); break;
        case 6: for (int i = 0; i < 4; ++i) r[i] = mixf(b[i], std::max((&overlay.r)[i], b[i]), opacity.a); break;
        // Mode 7 adds, mode 8 subtracts, each clamped before and after the mix by o[3]. Alpha
        // becomes 1.
        case 7: case 8:
            for (int i = 0; i < 3; ++i) r[i] = clamp01(mixf(b[i], clamp01(mode == 7 ? b[i] + o[i] : b[i] - o[i]), o[3]));
            r[3] = 1;
            break;
        default: break;
    }
    const float* w = &opacity.r;
    return {mixf(b[0], r[0], clamp01(w[0])), mixf(b[1], r[1], clamp01(w[1])), mixf(b[2], r[2], clamp01(w[2])), r[3]};
}

// Each mode runs on four cases, including both alphas at 0 and an overlay and opacities outside
// [0, 1].
TEST_F(KernelLibrary, EveryBlendModeMatchesTheReference) {
    struct Case {
        Rgba base, overlay, opacity;
    };
    const Case cases[] = {
        {{0.2f, 0.4f, 0.6f, 1.0f}, {0.9f, 0.1f, 0.5f, 0.7f}, {1, 1, 1, 1}},
        {{0.8f, 0.3f, 0.5f, 0.6f}, {0.5f, 0.5f, 0.9f, 1.0f}, {0.5f, 0.25f, 1, 0.6f}},
        {{0.3f, 0.7f, 0.1f, 0.0f}, {0.6f, 0.2f, 0.4f, 0.0f}, {1, 1, 1, 0}},    // both alphas 0
        {{0.1f, 0.9f, 0.3f, 1.0f}, {1.2f, -0.3f, 0.5f, 1.0f}, {2, -1, 0.5f, 0.8f}},
    };
    std::vector<float> in;
    std::vector<int> modes;
    // Modes 9 and -1 fall outside the switch and exercise its default path.
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1})
        for (const auto& c : cases) {
            // Thirteen floats per case: base, overlay and opacity as RGBA, then the mode. This
            // matches the kernel's stride of 13.
            for (const Rgba* v : {&c.base, &c.overlay, &c.opacity}) in.insert(in.end(), &v->r, &v->r + 4);
            in.push_back(static_cast<float>(mode));
            modes.push_back(mode);
        }
    test::DeviceInput input(env_, in);
    const auto out = test::run_buffer_kernel(env_, program_, "lib_blend", modes.size(), modes.size() * 4, 0, {input.arg()});
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const float* c = &in[i * 13];
        const Rgba expected = blend_ref({c[0], c[1], c[2], c[3]}, {c[4], c[5], c[6], c[7]}, modes[i],
                                        {c[8], c[9], c[10], c[11]});
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(out[i * 4 + ch], (&expected.r)[ch], 2e-5f) << "mode " << modes[i] << " case " << i % 4 << " ch " << ch;
    }
    // Normal at full opacity: the overlay clamped, alpha 1; at opacity 0: the base with its alpha.
    const std::size_t normal_full = 0, normal_zero_alpha = 2;
    // Normal mode, case 0: opacity alpha 1 gives a combined alpha of 1 and red 0.9, and the full
    // per-channel opacity keeps it.
    EXPECT_NEAR(out[normal_full * 4 + 0], 0.9f, 1e-6f);
    EXPECT_NEAR(out[normal_zero_alpha * 4 + 3], 0.0f, 1e-6f);
    EXPECT_NEAR(out[normal_zero_alpha * 4 + 0], 0.0f, 1e-6f);
}

// Each input row is a colour followed by the luminance that setlum aims for.
TEST_F(KernelLibrary, ClipColorKeepsInRangeColoursAndGreysFinite) {
    const std::vector<float> in = {0.2f, 0.5f, 0.9f, 0.3f,     // in range; setlum to 0.3
                                   -0.2f, 0.5f, 0.9f, 0.5f,    // below 0
                                   0.4f, 1.5f, 0.9f, 0.5f,     // above 1
                                   -0.5f, -0.5f, -0.5f, 0.2f,  // grey below 0: nothing to pull
                                   1.5f, 1.5f, 1.5f, 0.9f};    // grey above 1
    test::DeviceInput input(env_, in);
    const std::size_t n = in.size() / 4;
    // Eight output floats per row: clipcolor in the first three, a spare float, setlum in the next
    // three, and another spare.
    const auto out = test::run_buffer_kernel(env_, program_, "lib_clip", n, n * 8, 0, {input.arg()});
    for (std::size_t i = 0; i < n; ++i) {
        float clip[3] = {in[i * 4], in[i * 4 + 1], in[i * 4 + 2]};
        float set[3] = {in[i * 4], in[i * 4 + 1], in[i * 4 + 2]};
        clip_ref(clip);
        setlum_ref(set, in[i * 4 + 3]);
        for (int ch = 0; ch < 3; ++ch) {
            // Grey rows have their lowest and highest channels equal to the luminance up to
            // rounding, where a division would blow up. This checks that they stay finite before
            // comparing values.
            ASSERT_TRUE(std::isfinite(out[i * 8 + ch])) << i;
            EXPECT_NEAR(out[i * 8 + ch], clip[ch], 1e-5f) << i;
            EXPECT_NEAR(out[i * 8 + 4 + ch], set[ch], 1e-5f) << i;
        }
    }
    // The first row is already in range, so clipcolor must return it bit for bit.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(out[ch], in[ch]);
}

// pow_nonneg against std::pow over the bases and exponents the film kernels meet, and its edges.
TEST_F(KernelLibrary, PowOfNonNegativeBasesMatchesPow) {
    std::vector<float> bases, exponents;
    // Bases run from tiny to large values and include the neighbours of 1/sqrt(2), 1 and sqrt(2).
    // Each is paired with every exponent, a negative one among them.
    for (float b : {1e-30f, 1e-6f, 0.001f, 0.0137f, 0.25f, 0.5f, 0.70710677f, 0.7071068f, 0.999f, 1.0f, 1.0001f,
                    1.41421354f, 1.5f, 2.0f, 3.7f, 64.0f, 1000.0f, 65504.0f})
        for (float e : {0.2f, 0.0365f, 0.95f, 1.1f, 2.4f, 1.5583f, 0.5f, 3.0f, -0.7f}) {
            bases.push_back(b);
            exponents.push_back(e);
        }
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Special cases: zero bases with positive, zero and negative exponents; infinities; NaN;
    // 1e30^8, which overflows to infinity; and 1e-30^8, which underflows to 0.
    const std::pair<float, float> edges[] = {{0.0f, 2.4f}, {0.0f, 0.0f}, {0.0f, -1.0f}, {5.0f, 0.0f},
                                             {inf, 0.5f},  {inf, -0.5f}, {nan, 2.0f}, {1e-30f, 8.0f},
                                             {1e30f, 8.0f}, {2.0f, 127.5f}};
    for (const auto& [b, e] : edges) {
        bases.push_back(b);
        exponents.push_back(e);
    }
    // The kernel loads four bases per work item, so the list is padded to a multiple of 4 with
    // 1^1.
    while (bases.size() % 4) {
        bases.push_back(1.0f);
        exponents.push_back(1.0f);
    }
    test::DeviceInput in(env_, bases), ex(env_, exponents);
    const std::size_t n = bases.size() / 4;
    // Each item writes four vector results, followed by n scalar results in the tail.
    const auto out = test::run_buffer_kernel(env_, program_, "lib_pow", n, n * 5, 0, {in.arg(), ex.arg()});
    // A NaN must stay NaN, and infinities and zeros must match exactly. Anything else may differ
    // by 4e-6 relative to std::pow.
    const auto check = [](float actual, float base, float exponent) {
        const float expected = std::pow(base, exponent);
        SCOPED_TRACE(testing::Message() << base << " ^ " << exponent);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << actual;
        else if (std::isinf(expected) || expected == 0.0f)
            EXPECT_EQ(actual, expected);
        else
            EXPECT_NEAR(actual, expected, 4e-6f * expected);
    };
    for (std::size_t i = 0; i < bases.size(); ++i) check(out[i], bases[i], exponents[i]);
    // The scalar form is checked only on the first base of each group of four, which is all the
    // kernel feeds it.
    for (std::size_t i = 0; i < n; ++i) check(out[n * 4 + i], bases[i * 4], exponents[i * 4]);
}

// --- transfer curves -------------------------------------------------------------------------------
TEST_F(KernelLibrary, TransferCurvesMatchTheReference) {
    // Rec.709-like parameters. The gamma-side break 0.081 is the linear break 0.018 times the
    // coefficient 4.5, so each side of the curve switches at the point the other maps to.
    QNTX_GammaParameters g;
    g.enabled = 1;
    g.base = 0.45f;
    g.lin_side_break = 0.018f;
    g.lin_side_coeff = 4.5f;
    g.lin_side_offset = 0.099f;
    g.lin_side_slope = 1.099f;
    g.gamma_side_break = 0.081f;
    QNTX_LogParameters l;
    l.enabled = 1;
    l.log_side_slope = 0.247190f;
    l.log_side_offset = 0.385537f;
    l.lin_side_slope = 5.555556f;
    l.lin_side_offset = 0.052272f;
    l.lin_side_break = 0.010591f;
    l.log_side_break = 0.149658f;
    l.linear_slope = 5.367655f;
    l.linear_offset = 0.092809f;
    l.log2_base = 0.30103f;  // log10(2): a base-10 curve

    // Below the break a straight line with slope lin_side_coeff, above it slope * x^base - offset.
    auto gamma_fwd = [&](float x) {
        return x < g.lin_side_break ? x * g.lin_side_coeff : g.lin_side_slope * std::pow(x, g.base) - g.lin_side_offset;
    };
    auto gamma_inv = [&](float x) {
        return x < g.gamma_side_break ? x / g.lin_side_coeff
                                      : std::pow((x + g.lin_side_offset) / g.lin_side_slope, 1.0f / g.base);
    };
    // Maps code values back to linear: a straight segment below log_side_break, above it exp2 of
    // the scaled distance from the offset, then undoing the linear slope and offset.
    auto log_fwd = [&](float x) {
        return x < l.log_side_break
                   ? (x - l.linear_offset) / l.linear_slope
                   : (std::exp2((x - l.log_side_offset) * l.log2_base / l.log_side_slope) - l.lin_side_offset) /
                         l.lin_side_slope;
    };
    // The max with FLT_MIN keeps the log2 argument positive for inputs that would make it zero or
    // negative.
    auto log_inv = [&](float x) {
        return x < l.lin_side_break ? l.linear_slope * x + l.linear_offset
                                    : std::log2(std::max(1.17549435e-38f, x * l.lin_side_slope + l.lin_side_offset)) *
                                              l.log_side_slope / l.log2_base + l.log_side_offset;
    };
    const std::vector<float> inputs = {0.0f, 0.005f, 0.01f, 0.045f, 0.1f, 0.18f, 0.5f, 1.0f, 2.0f};
    test::DeviceInput input(env_, inputs);
    const auto out = test::run_buffer_kernel(env_, program_, "lib_transfer", inputs.size(), inputs.size() * 14, 0,
                                             {input.arg(), {sizeof g, &g}, {sizeof l, &l}});
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const float x = inputs[i];
        const float* o = &out[i * 14];
        SCOPED_TRACE(x);
        // The tolerance is relative for values above 1 and absolute (1e-4) below.
        auto near = [](float got, float want) { EXPECT_NEAR(got, want, 1e-4f * std::max(1.0f, std::fabs(want))); };
        near(o[0], gamma_fwd(x));
        near(o[1], gamma_inv(x));
        near(o[2], log_fwd(x));
        near(o[3], log_inv(x));
        // linear_log forward is exp2(slope * x - offset) with slope 1.5 and offset 0.25. The
        // inverse is only defined for x > 0, so x = 0 skips it.
        near(o[4], std::exp2(x * 1.5f - 0.25f));
        if (x > 0) near(o[5], (std::log2(x) + 0.25f) / 1.5f);
        const float t = 0.5f;  // smoothstep(0, 1, 0.5)
        // The trailing 0.5 mixes halfway between x and the forward curve.
        near(o[6], x + (std::exp2(x * 1.5f - 0.25f) - x) * t);
        near(o[7], std::pow(x, 2.2f));
        near(o[8], std::pow(x, 1.0f / 2.2f));
        EXPECT_EQ(o[9], x);  // zero slope leaves the value
        // The forward stream transform applies the log curve and then gamma. The inverse undoes
        // gamma first and then the log curve, and QNTX_None is held to that same inverse
        // composition.
        near(o[10], gamma_fwd(log_fwd(x)));
        near(o[11], log_inv(gamma_inv(x)));
        near(o[12], log_inv(gamma_inv(x)));
        near(o[13], gamma_fwd(0.5f));  // alpha goes through the curve too
    }
    // The documented points of a Rec.709-like curve.
    EXPECT_NEAR(out[2 * 14 + 0], 0.045f, 1e-6f);
    EXPECT_NEAR(out[7 * 14 + 0], 1.0f, 1e-5f);
    EXPECT_NEAR(out[3 * 14 + 1], 0.01f, 1e-6f);
}

// Runs lib_transfer for the single input 1.0 with g and l as declared here, and checks only the
// three stream-transform slots.
TEST_F(KernelLibrary, LinearLogEdgePoints) {
    const std::vector<float> inputs = {1.0f};
    test::DeviceInput input(env_, inputs);
    QNTX_GammaParameters g;
    QNTX_LogParameters l;
    const auto out =
        test::run_buffer_kernel(env_, program_, "lib_transfer", 1, 14, 0, {input.arg(), {sizeof g, &g}, {sizeof l, &l}});
    // Disabled records: the stream transform leaves the value in every direction.
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[11], 1.0f);
    EXPECT_EQ(out[12], 1.0f);
}

// --- matrices --------------------------------------------------------------------------------------
TEST_F(KernelLibrary, MatrixHelpersMatchTheReference) {
    // Input layout: m at 0 to 8, n at 9 to 17, v at 18 to 20, a at 21 to 36, b at 37 to 52, u at
    // 53 to 56.
    std::vector<float> in(57);
    // Small mixed-sign values in [-5, 5.5]. For example i = 1 gives 7 - 5 + 0.25 = 2.25.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 7) % 11) - 5.0f + 0.25f * (i % 3);
    test::DeviceInput input(env_, in);
    // One work item, 39 outputs: 3 + 9 + 4 + 16 + 3 + 4.
    const auto out = test::run_buffer_kernel(env_, program_, "lib_matrix", 1, 39, 0, {input.arg()});
    const float* m = &in[0];
    const float* n = &in[9];
    const float* v = &in[18];
    const float* a = &in[21];
    const float* b = &in[37];
    const float* u = &in[53];
    for (int r = 0; r < 3; ++r) {
        // The matrices are read row-major, so float3_multiply_float3x3(v, m) must give row r of m
        // dotted with v.
        EXPECT_NEAR(out[r], m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2], 1e-4f);
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) sum += m[3 * r + k] * n[3 * k + c];
            EXPECT_NEAR(out[3 + 3 * r + c], sum, 1e-4f);
        }
        // make_float3x3 from the same rows and matrix3x3_mul: row . v
        EXPECT_NEAR(out[32 + r], m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2], 1e-4f);
    }
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(out[12 + r], a[4 * r] * u[0] + a[4 * r + 1] * u[1] + a[4 * r + 2] * u[2] + a[4 * r + 3] * u[3], 1e-4f);
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
            // Four-term sums of products up to about 30 get a looser bound than the 3x3 results.
            EXPECT_NEAR(out[16 + 4 * r + c], sum, 1e-3f);
        }
        EXPECT_EQ(out[35 + r], u[r]);  // the stream transforms do not apply their matrices
    }
}

TEST_F(KernelLibrary, SmallHelpers) {
    const auto out = test::run_buffer_kernel(env_, program_, "lib_misc", 1, 18, 0, {});
    EXPECT_EQ(out[0], 0.0f);  // one texel wide: 0 rather than 0/0
    // A texel coordinate is index / (count - 1): 3 / (5 - 1) = 0.75. Likewise (4, 0) in a 5 x 1
    // grid gives 1 and 0.
    EXPECT_EQ(out[1], 0.75f);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[3], 0.0f);
    // Column 4 is the last one of a width of 5, so the first check reports 1. Column 5 lies past
    // it, so the second reports 0.
    EXPECT_EQ(out[4], 1.0f);
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_NEAR(out[6], 0.299f + 0.5f * 0.587f + 0.25f * 0.114f, 1e-6f);
    // (34 * 3 + 1) * 3 = 309, and 309 mod 289 = 20.
    EXPECT_EQ(out[7], std::floor(std::fmod((34.0f * 3 + 1) * 3, 289.0f)));
    // The two-term expansion at 0.5 gives about 1.366.
    EXPECT_NEAR(out[8], 1.79284291400159f - 0.85373472095314f * 0.5f, 1e-6f);
    // to_int2 truncates toward zero: -1.7 becomes -1 and 2.9 becomes 2.
    EXPECT_EQ(out[9], -1.0f);
    EXPECT_EQ(out[10], 2.0f);
    // fracf(-0.25) = -0.25 - floor(-0.25) = 0.75. It is never negative.
    EXPECT_EQ(out[11], 0.75f);
    EXPECT_EQ(out[12], 0.75f);
    // 2 + (6 - 2) * 0.25 = 3.
    EXPECT_EQ(out[13], 3.0f);
    // (1, -1, 0) minus 2 * (-1) * (0, 1, 0) gives (1, 1, 0).
    EXPECT_EQ(out[14], 1.0f);
    // The expected 1.25 equals 0.5 * 2 + 0.25.
    EXPECT_EQ(out[15], 1.25f);
    EXPECT_EQ(out[16], 4.0f);
    EXPECT_EQ(out[17], 7.0f);
}

// --- shared record layouts -------------------------------------------------------------------------
TEST_F(KernelLibrary, StreamSpaceRecordHasTheHostLayout) {
    // Every field that is read back gets a distinct value, so a field misplaced in the layout
    // cannot match by chance.
    StreamSpace space;
    space.type = QNTX_Pass;
    space.expandable = 1;
    space.transform_func.is_identity = 0;
    space.transform_func.cs_forward_matrix(1, 0) = 2.5f;
    space.transform_func.cs_inverse_matrix(3, 3) = 6.0f;
    space.transform_func.cs_params.gamma.lin_side_coeff = 4.5f;
    space.transform_func.cs_params.log.log2_base = 0.30103f;
    space.transform_lut.is_identity = 0;
    space.transform_lut.forward.size = 33;
    space.transform_lut.inverse.channels = 3;
    // The packed record is what crosses to the device. Its byte size is the size given to
    // clSetKernelArg.
    const opencl::StreamSpaceRecord record = opencl::pack_stream_space(space);
    std::vector<float> words(32);
    cl_int status = CL_SUCCESS;
    // Room for 32 words, more than the 21 the kernel writes.
    cl_mem out = clCreateBuffer(env_.context, CL_MEM_WRITE_ONLY, words.size() * 4, nullptr, &status);
    ASSERT_EQ(status, CL_SUCCESS);
    cl_kernel kernel = clCreateKernel(program_, "lib_layout", &status);
    ASSERT_EQ(status, CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 0, sizeof out, &out), CL_SUCCESS);
    ASSERT_EQ(clSetKernelArg(kernel, 1, sizeof record, &record), CL_SUCCESS);
    const std::size_t one = 1;
    ASSERT_EQ(clEnqueueNDRangeKernel(env_.queue, kernel, 1, nullptr, &one, nullptr, 0, nullptr, nullptr), CL_SUCCESS);
    std::vector<std::uint32_t> w(32);
    // A blocking read, so w is complete before the kernel and buffer are released and the checks
    // run.
    ASSERT_EQ(clEnqueueReadBuffer(env_.queue, out, CL_TRUE, 0, w.size() * 4, w.data(), 0, nullptr, nullptr), CL_SUCCESS);
    clReleaseKernel(kernel);
    clReleaseMemObject(out);

    // These follow the kernel's first eleven outputs in order. The transform function starts at 8,
    // and 8 + 204 = 212 is where the lookup-table part starts, and 212 + 28 = 240 is the whole
    // record.
    const std::uint32_t sizes[] = {240, 204, 28, 28, 44, 12, 8, 212, 48, 12, 28};
    for (std::size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(w[i], sizes[i]) << "layout value " << i;
    // QNTX_Pass comes back as the signed value -1.
    EXPECT_EQ(static_cast<std::int32_t>(w[11]), -1);
    EXPECT_EQ(w[12], 1u);
    EXPECT_EQ(w[13], 0u);
    // The host's cs_forward_matrix(1, 0) lands in element 1 of the device float16, and (3, 3)
    // lands in element 15.
    EXPECT_EQ(w[14], bits_of(2.5f));
    EXPECT_EQ(w[15], bits_of(6.0f));
    EXPECT_EQ(w[16], bits_of(4.5f));
    EXPECT_EQ(w[17], bits_of(0.30103f));
    EXPECT_EQ(w[18], 0u);
    EXPECT_EQ(w[19], 33u);
    EXPECT_EQ(w[20], 3u);
}

} // namespace
} // namespace quenatix
