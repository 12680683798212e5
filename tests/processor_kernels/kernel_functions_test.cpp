// The film-tool kernel functions, each run in a small test kernel over a grid of inputs (greys,
// primaries, 0, 1, above 1, negatives) and compared with a double-precision computation of its
// formula.
#include <gtest/gtest.h>

#include <CL/cl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gpu_core/cl_env.h"
#include "support/image_reference.h"
#include "support/kernel_function_reference.h"

namespace quenatix {
namespace {

using Float4 = std::array<float, 4>;
using test::ref::V3;
using test::ref::V4;

// Every test kernel reads two float4 inputs per item and writes one float4.
const char* const test_kernels = R"CLC(
#define T(name, expr)                                                                                  \
    __kernel void name(__global const float4* a, __global const float4* b, __global float4* out) {    \
        size_t i = get_global_id(0);                                                                   \
        float4 A = a[i];                                                                               \
        float4 B = b[i];                                                                               \
        out[i] = expr;                                                                                 \
    }
T(t_rgb_2_xyz, (float4)(IMPrgb_2_XYZ(A.xyz), 0.0f))
T(t_xyz_2_rgb, (float4)(IMPXYZ_2_rgb(A.xyz), 0.0f))
T(t_xyz_2_lab, (float4)(IMPXYZ_2_Lab(A.xyz), 0.0f))
T(t_lab_2_xyz, (float4)(IMPLab_2_XYZ(A.xyz), 0.0f))
T(t_rgb2lab, (float4)(IMPrgb2lab(A.xyz), 0.0f))
T(t_lab2rgb, (float4)(IMPlab2rgb(A.xyz), 0.0f))
T(t_lab_2_lch, (float4)(IMPLab_2_Lch(A.xyz), 0.0f))
T(t_lch_2_lab, (float4)(IMPLch_2_Lab(A.xyz), 0.0f))
T(t_rgb2lch, (float4)(IMPrgb2lch(A.xyz), 0.0f))
T(t_lch2rgb, (float4)(IMPlch2rgb(A.xyz), 0.0f))
T(t_rgb2hsv, (float4)(IMPrgb2hsv(A.xyz), IMPrgb2hsv(A.x, A.y, A.z).x))
T(t_hsv2rgb, (float4)(IMPhsv2rgb(A.xyz), IMPhsv2rgb(A.x, A.y, A.z).y))
T(t_rec709_to_linear, (float4)(rec709_gamma22_to_rec709_linear(A.xyz), rec709_gamma22_to_rec709_linear_channel(A.w)))
T(t_rec2020_to_linear, (float4)(rec2020_gamma22_to_rec2020_linear(A.xyz), rec2020_gamma22_to_rec2020_linear_channel(A.w)))
T(t_linear_to_rec709, (float4)(rec709_linear_to_rec709_gamma22(A.xyz), rec709_linear_to_rec709_gamma22_channel(A.w)))
T(t_linear_to_rec2020, (float4)(rec2020_linear_to_rec2020_gamma22(A.xyz), rec2020_linear_to_rec2020_gamma22_channel(A.w)))
T(t_srgb2rgb, (float4)(srgb2rgb_transform_r3(A.xyz, B.x), srgb2rgb_transform(A.w, B.x)))
T(t_rgb2srgb, (float4)(rgb2srgb_transform_r3(A.xyz, B.x), rgb2srgb_transform(A.w, B.x)))
T(t_imp_srgb2rgb, (float4)(IMPsrgb2rgb(A.xyz), 0.0f))
T(t_imp_rgb2srgb, (float4)(IMPrgb2srgb(A.xyz), 0.0f))
T(t_rgb2yuv, (float4)(IMPrgb2yuv(A.xyz), 0.0f))
T(t_yuv2rgb, (float4)(IMPyuv2rgb(A.xyz), 0.0f))
T(t_rgb2yuv_n, (float4)(IMPrgb2yuv_n(A.xyz), 0.0f))
T(t_yuv_n2rgb, (float4)(IMPyuv_n2rgb(A.xyz), IMPyuv_n2rgb(A.x, A.y, A.z).z))
T(t_ca_color, ca_reduction_color(A, B.x != 0.0f))
T(t_ca_impact, (float4)(ca_reduction_impact(A, (float4)(B.xyz, 0.25f), B.w), 0.0f, 0.0f, 0.0f))
T(t_mat2, (float4)(mat2x2_mul_vec2(A, B.xy), 0.0f, 0.0f))
T(t_mat3, (float4)(mat3x3_mul_vec3(make_float3x3(A.xyz, B.xyz, A.zxy), B.zyx), 0.0f))
T(t_mat3_swapped, (float4)(mat3x3_mul_vec3(B.zyx, make_float3x3(A.xyz, B.xyz, A.zxy)), 0.0f))
T(t_mat4, mat4x4_mul_vec4((float16)(A, B, A.wzyx, B.yxwz), (float4)(B.w, A.x, -B.y, A.z)))
T(t_lin_2_lms, (float4)(mat3x3_mul_vec3(lin_2_lms_mat, A.xyz), 0.0f))
T(t_lms_2_lin, (float4)(mat3x3_mul_vec3(lms_2_lin_mat, A.xyz), 0.0f))
T(t_white_balance, (float4)(source_white_balance(A.xyz, B.x, B.y), 0.0f))
T(t_blend_overlay, (float4)(blendOverlay(A.xyz, B.xyz), blendOverlay(A.w, B.w)))
T(t_squares, (float4)(geforce_pow2(A.x), op_pow(A.y), geforce_pow2(A.xyz).z, op_pow(A.xyz).x))
T(t_opacity, (float4)(get_grain_opacity(A.x, A.y), get_split_opacity(A.x, A.y, A.z), get_split_compression(A.x, A.y, A.z), 0.0f))
T(t_grad4, grad4(A.x, B))
T(t_snoise, snoise(A.x, B))
T(t_rnm, rnm(A.xy, A.z))
T(t_fade, (float4)(fade(A.x), fade(A.yzw)))
T(t_pnoise, (float4)(pnoise3D(A.xyz, B.x, B.y), 0.0f, 0.0f, 0.0f))
T(t_coord_rot, (float4)(coord_rot(A.xy, A.z, B.x, B.y), 0.0f, 0.0f))
T(t_print_exposure, (float4)(solve_print_exposure_value(make_print_exposure_solver(B.x, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), A.x),
                             solve_print_exposure_value(make_print_exposure_solver(B.x, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), A.y),
                             solve_print_exposure_value(make_print_exposure_solver(B.x, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), A.z),
                             solve_print_exposure_value(make_print_exposure_solver(B.x, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), A.w)))
T(t_print_row, (float4)(get_print_exposure_coeff(make_print_exposure_solver(0.0f, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), (int)B.w).a,
                        get_print_exposure_coeff(make_print_exposure_solver(0.0f, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), (int)B.w).b,
                        get_print_exposure_coeff(make_print_exposure_solver(0.0f, B.y != 0.0f, (QNTX_PrintExposureModel)(int)B.z), (int)B.w).c, 0.0f))
T(t_print_contrast, (float4)(solve_print_contrast_value(make_print_contrast_solver(B.x, B.y), A.x),
                             solve_print_contrast_value(make_print_contrast_solver(B.x, B.y), A.y),
                             solve_print_contrast_value(make_print_contrast_solver(B.x, B.y), A.z),
                             solve_print_contrast_value(make_print_contrast_solver(B.x, B.y), A.w)))
T(t_rgb_to_xyzw, rgb_to_xyzw(A))
T(t_xyzw_to_rgb, xyzw_to_rgb(A))
T(t_acescg_to_xyzw, acescg_to_xyzw(A))
T(t_xyzw_to_acescg, xyzw_to_acescg(A))
T(t_ap0_to_xyzw, aces_ap0_to_xyzw(A))
T(t_xyzw_to_ap0, xyzw_to_aces_ap0(A))
T(t_rec2020_encode, rec2020_gamma_encode(A))
T(t_rec2020_decode, rec2020_gamma_decode(A))
T(t_cg_to_cct, acescg_to_acescct(A))
T(t_cct_to_cg, acescct_to_acescg(A))
T(t_ap0_to_cct, aces_ap0_to_acescct(A))
T(t_cct_to_ap0, acescct_to_aces_ap0(A))
T(t_cct_to_linear, acescct_to_linear_rgb(A))
T(t_linear_to_cct, linear_rgb_to_acescct(A))
T(t_normalize_cct, normalize_acescct(A, B, B + (float4)(2.0f)))
T(t_denormalize_cct, denormalize_acescct(A, B, B + (float4)(2.0f)))

// Neighbourhood samplers: 15 floats per line (left, centre, right, the three intensities, the three
// lumas), 16 per line in the output.
static inline void put_line(__global float* out, QNTX_LineColors l) {
    vstore3(l.left, 0, out);
    vstore3(l.center, 1, out);
    vstore3(l.right, 2, out);
    out[9] = l.leftIntensity;
    out[10] = l.centerIntensity;
    out[11] = l.rightIntensity;
    out[12] = left_luma(l);
    out[13] = center_luma(l);
    out[14] = right_luma(l);
    out[15] = 0.0f;
}
__kernel void t_lines_int(__read_only image2d_t image, __global const int4* in, __global float* out) {
    size_t i = get_global_id(0);
    int4 p = in[i];
    put_line(out + 64 * i, make_LineColors(image, p.xy, p.z, p.w));
    QNTX_Kernel3x3Colors k = make_Kernel3x3Colors(image, p.xy, p.w);
    put_line(out + 64 * i + 16, k.top);
    put_line(out + 64 * i + 32, k.mid);
    put_line(out + 64 * i + 48, k.bottom);
}
__kernel void t_lines_float(__read_only image2d_t image, __global const float4* in, __global float* out) {
    size_t i = get_global_id(0);
    float4 p = in[i];
    put_line(out + 64 * i, make_LineColors(image, p.xy, p.z, p.w));
    QNTX_Kernel3x3Colors k = make_Kernel3x3Colors(image, p.xy, p.w);
    put_line(out + 64 * i + 16, k.top);
    put_line(out + 64 * i + 32, k.mid);
    put_line(out + 64 * i + 48, k.bottom);
}

// The Lab round trip of this library beside the one of the chroma average.
__kernel void t_lab_round_trip_image(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float4 c = read_image(source, t.gid);
    write_image(destination, (float4)(IMPlab2rgb(IMPrgb2lab(c.xyz)), c.w), t.gid);
}
)CLC";

// Each test uploads its inputs, runs one kernel from test_kernels through this fixture and checks
// every item against a double-precision reference. The kernels call functions that the string
// itself never defines (IMPrgb_2_XYZ, snoise, the print solvers and so on), so they compile only
// when built together with the library.
class KernelFunctions : public ::testing::Test {
protected:
    // Every test asks the same shared environment for its context and queue, so the fixture holds
    // no OpenCL state of its own.
    static const test::ClEnv& env() { return test::shared_env(); }
    // The fixture stores no program: every run calls program() again and passes test_kernels to
    // build_with_library each time.
    static cl_program program() { return test::build_with_library(env(), test_kernels); }

    // Runs `name` over the inputs; b defaults to zeros.
    static std::vector<Float4> run(const char* name, const std::vector<Float4>& a, std::vector<Float4> b = {}) {
        // Every test kernel reads b[i] for each item, so b needs as many entries as a. Zeros here
        // give kernels that never read B well-defined input, and leave B.x == 0 as "false" where a
        // kernel tests B.x != 0.0f.
        if (b.empty()) b.assign(a.size(), Float4{0, 0, 0, 0});
        // Both buffers stay alive until run returns, which covers the whole kernel run and the
        // read-back.
        const test::DeviceInput in_a(env(), a), in_b(env(), b);
        // One work item per input and four output floats per item. The 2 matches the position of
        // the out parameter in every kernel signature, after a and b.
        const std::vector<float> flat =
            test::run_buffer_kernel(env(), program(), name, a.size(), a.size() * 4, 2, {in_a.arg(), in_b.arg()});
        // Item i occupies flat[4i] to flat[4i+3]; for example item 2 is read from flat[8..11].
        std::vector<Float4> out(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) out[i] = {flat[4 * i], flat[4 * i + 1], flat[4 * i + 2], flat[4 * i + 3]};
        return out;
    }
};

// |gpu - reference| <= abs + rel * |reference| for every lane.
void expect_near(const std::vector<Float4>& gpu, const std::vector<V4>& ref, double abs, double rel,
                 const std::vector<Float4>& inputs, const std::string& what, int lanes = 4) {
    // An ASSERT inside a void helper returns from the helper only. This keeps the loops below from
    // indexing past the shorter vector when the sizes differ.
    ASSERT_EQ(gpu.size(), ref.size());
    // The failure cap is checked only between items, so the last item can still add all of its
    // failing lanes. With four lanes a run can therefore report up to 11 failures.
    int failures = 0;
    for (std::size_t i = 0; i < gpu.size() && failures < 8; ++i) {
        for (int c = 0; c < lanes; ++c) {
            // The float lane is widened to double before subtracting, so the difference is not
            // rounded a second time in single precision.
            const double d = std::fabs(gpu[i][c] - ref[i][c]);
            // The bound is written as !(d <= bound) so that a NaN from the GPU counts as a
            // failure; with d > bound, a NaN would compare false and pass. Example: abs 1e-5, rel
            // 1e-5 and reference 100 give a bound of 1.01e-3.
            if (!(d <= abs + rel * std::fabs(ref[i][c]))) {
                ADD_FAILURE() << what << " item " << i << " lane " << c << ": gpu " << gpu[i][c] << " reference "
                              << ref[i][c] << " input (" << inputs[i][0] << ", " << inputs[i][1] << ", "
                              << inputs[i][2] << ", " << inputs[i][3] << ")";
                ++failures;
            }
        }
    }
}

// Drops the fourth lane and widens to double, the form that the scalar reference functions take.
V3 xyz(const Float4& v) { return {v[0], v[1], v[2]}; }
// The default w of 0 matches the kernels that write 0.0f into the fourth lane, although most
// callers compare three lanes only.
V4 v4(const V3& v, double w = 0.0) { return {v[0], v[1], v[2], w}; }

// Greys, primaries, secondaries, 0, 1, above 1, negatives, and a few mixed colours.
std::vector<Float4> colour_grid() {
    // Later tests index this grid by position: item 2 is mid grey (0.5, 0.5, 0.5) and item 4 is
    // pure red. The fourth lane changes between items so that tests can see whether alpha is
    // passed through.
    std::vector<Float4> grid = {
        {0, 0, 0, 1},          {0.18f, 0.18f, 0.18f, 0.5f}, {0.5f, 0.5f, 0.5f, 0},   {1, 1, 1, 1},
        {1, 0, 0, 1},          {0, 1, 0, 1},                {0, 0, 1, 1},             {1, 1, 0, 0.3f},
        {0, 1, 1, 0.7f},       {1, 0, 1, 1},                {0.8f, 0.3f, 0.9f, 1},    {0.6f, 0.2f, 0.8f, 0.9f},
        {0.03f, 0.02f, 0.01f, 1}, {0.2f, 0.7f, 0.4f, 1},    {0.95f, 0.5f, 0.05f, 1},  {0.1f, 0.45f, 0.9f, 1},
        {1.5f, 1.5f, 1.5f, 1}, {2.0f, 0.5f, 0.1f, 1},       {1.2f, 0.9f, 1.4f, 0.2f}, {-0.2f, 0.3f, 0.5f, 1},
        {-0.1f, -0.1f, -0.1f, 1}, {0.4f, -0.05f, 0.2f, 1},  {0.001f, 0.0031f, 0.04f, 1}, {0.05f, 0.0405f, 0.081f, 1},
    };
    return grid;
}

// Values on both sides of every curve break, and out of range.
std::vector<Float4> curve_grid() {
    // Seven rows of four values, 28 values in all. Each value sits in its own lane, so the fourth
    // lane drives the scalar _channel variants while the first three drive the vector forms.
    return {{0, 0.001f, 0.0031308f, 0.004f},  {0.01f, 0.018f, 0.0181f, 0.02f}, {0.04f, 0.04045f, 0.05f, 0.08f},
            {0.081f, 0.0813f, 0.0815f, 0.09f}, {0.18f, 0.5f, 0.75f, 1.0f},      {1.2f, 2.0f, 4.0f, 16.0f},
            {-0.01f, -0.2f, -1.0f, 0.3f}};
}

// Each conversion is run over inputs that fit its domain. RGB conversions use the colour grid, XYZ
// conversions use scaled copies of it, and Lab conversions use a lightness-by-ab grid.
TEST_F(KernelFunctions, CieXyzAndLabConversionsMatchTheirFormulas) {
    const auto rgb = colour_grid();
    std::vector<Float4> xyz_in, lab_in;
    // The three channels are scaled unequally; for example (0.18, 0.18, 0.18) becomes (18, 16.2,
    // 19.8), so grey RGB does not map to a neutral XYZ.
    for (const auto& c : rgb) xyz_in.push_back({c[0] * 100, c[1] * 90, c[2] * 110, 0});
    // There are 7 lightness values by 4 ab values, 28 items. b is -ab * 0.5 + 10, so ab = 30 gives
    // (a, b) = (30, -5) and ab = 0 gives (0, 10). The lightness list includes small values (5, 8)
    // and values out of range (110, -5).
    for (float l : {0.0f, 5.0f, 8.0f, 50.0f, 100.0f, 110.0f, -5.0f})
        for (float ab : {0.0f, 30.0f, -60.0f, 100.0f}) lab_in.push_back({l, ab, -ab * 0.5f + 10, 0});

    // The reference takes the first three lanes only, and only three lanes are compared, because
    // these kernels write 0 into w. f is a plain function pointer, and the capture-less lambdas
    // further down convert to it.
    auto check = [&](const char* kernel, const std::vector<Float4>& in, V3 (*f)(const V3&), double abs, double rel) {
        std::vector<V4> ref;
        // The reference is applied to the float input that the GPU actually receives, widened to
        // double, so both sides start from the same values.
        for (const auto& c : in) ref.push_back(v4(f(xyz(c))));
        expect_near(run(kernel, in), ref, abs, rel, in, kernel, 3);
    };
    check("t_rgb_2_xyz", rgb, test::ref::rgb_to_xyz, 1e-4, 1e-5);
    check("t_xyz_2_rgb", xyz_in, test::ref::xyz_to_rgb, 1e-5, 1e-5);
    check("t_xyz_2_lab", xyz_in, test::ref::xyz_to_lab, 1e-3, 1e-5);
    check("t_lab_2_xyz", lab_in, test::ref::lab_to_xyz, 1e-3, 1e-5);
    check("t_rgb2lab", rgb, test::ref::rgb_to_lab, 1e-3, 1e-5);
    check("t_lab2rgb", lab_in, test::ref::lab_to_rgb, 1e-5, 1e-5);
    check("t_lab_2_lch", lab_in, test::ref::lab_to_lch, 1e-3, 1e-5);
    check("t_lch_2_lab", lab_in, test::ref::lch_to_lab, 1e-3, 1e-5);
    // The hue of an (almost) grey colour is noise: compare it only where there is chroma.
    std::vector<Float4> chromatic;
    // Chroma is lane 1 of the double reference LCh. Colours at or below 1.0 are left out because
    // their hue swings with rounding.
    for (const auto& c : rgb)
        if (test::ref::lab_to_lch(test::ref::rgb_to_lab(xyz(c)))[1] > 1.0) chromatic.push_back(c);
    // The LCh lanes include a hue, so this check gets a looser absolute bound, 2e-3, than the
    // other conversions.
    check("t_rgb2lch", chromatic, [](const V3& c) { return test::ref::lab_to_lch(test::ref::rgb_to_lab(c)); }, 2e-3, 1e-5);
    // The reverse chain uses lab_in as LCh input without filtering, because going from LCh to RGB
    // has no hue ambiguity.
    check("t_lch2rgb", lab_in, [](const V3& c) { return test::ref::lab_to_rgb(test::ref::lch_to_lab(c)); }, 1e-5, 1e-5);
}

TEST_F(KernelFunctions, LabRoundTripKeepsInRangeColoursAndClampsTheRest) {
    const auto rgb = colour_grid();
    // The Lab output of the first run is fed straight into the second, so the float rounding of
    // the intermediate Lab values is part of what is measured.
    const auto back = run("t_lab2rgb", run("t_rgb2lab", rgb));
    std::vector<V4> ref;
    for (const auto& c : rgb) ref.push_back(v4(test::ref::lab_to_rgb(test::ref::rgb_to_lab(xyz(c)))));
    // The reference runs the same two steps in double. Any clamping that lab2rgb applies to
    // out-of-range colours must therefore match the reference too.
    expect_near(back, ref, 2e-5, 1e-5, rgb, "Lab round trip", 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Only the three colour lanes decide whether a colour is in range; alpha is ignored.
        const bool in_range = std::all_of(rgb[i].begin(), rgb[i].begin() + 3, [](float x) { return x >= 0 && x <= 1; });
        for (int c = 0; c < 3; ++c) {
            // The two matrices are inverses to about four decimals only.
            if (in_range) EXPECT_NEAR(back[i][c], rgb[i][c], 5e-4) << "colour " << i;
            // These bounds hold for every item, including inputs such as 2.0 and -0.2, so the
            // round trip always lands in [0, 1].
            EXPECT_GE(back[i][c], 0.0f);
            EXPECT_LE(back[i][c], 1.0f);
        }
    }
    // Greys keep (almost) no chroma; a = b = 0 reads a hue of 360.
    const auto lch = run("t_rgb2lch", {{0, 0, 0, 0}, {1, 1, 1, 0}, {0.5f, 0.5f, 0.5f, 0}});
    for (const auto& c : lch) EXPECT_LT(c[1], 0.02f);
    // EXPECT_EQ compares floats exactly, so the kernel must produce exactly 360, not a value close
    // to it.
    EXPECT_EQ(run("t_lab_2_lch", {{50, 0, 0, 0}})[0][2], 360.0f);
    // Here a = 20 and b = 0: there is chroma, yet a zero angle is still expected to read as 360
    // and not 0.
    EXPECT_EQ(run("t_lab_2_lch", {{50, 20, 0, 0}})[0][2], 360.0f);
}

TEST_F(KernelFunctions, HsvConversionsMatchTheirFormulas) {
    // The kernel puts the scalar three-argument overload's .x in w. Copying h[0] into w makes the
    // vector overload and the scalar overload both face the same reference.
    auto rgb = colour_grid();
    std::vector<V4> ref;
    for (const auto& c : rgb) {
        const V3 h = test::ref::rgb_to_hsv(xyz(c));
        ref.push_back(v4(h, h[0]));
    }
    const auto hsv = run("t_rgb2hsv", rgb);
    // Tight bounds (2e-6 absolute and relative) apply to all four lanes.
    expect_near(hsv, ref, 2e-6, 2e-6, rgb, "IMPrgb2hsv");
    // Grey: no hue and no saturation; red: (0, 1, 1).
    EXPECT_EQ(hsv[2][0], 0.0f);
    EXPECT_EQ(hsv[2][1], 0.0f);
    // hsv[4] comes from grid item 4, (1, 0, 0).
    EXPECT_NEAR(hsv[4][0], 0.0f, 1e-7);
    EXPECT_NEAR(hsv[4][1], 1.0f, 1e-7);
    EXPECT_NEAR(hsv[4][2], 1.0f, 1e-7);

    std::vector<Float4> in;
    // There are 9 hues by 4 saturations, 36 items. The hues include 1.2 and -0.3, outside [0, 1).
    // Saturation 1.5 is paired with value 2.0 and all others with 0.8.
    for (float h : {0.0f, 0.1f, 1.0f / 6, 0.4f, 0.5f, 0.75f, 0.99f, 1.2f, -0.3f})
        for (float s : {0.0f, 0.5f, 1.0f, 1.5f}) in.push_back({h, s, s > 1 ? 2.0f : 0.8f, 0});
    ref.clear();
    for (const auto& c : in) {
        const V3 r = test::ref::hsv_to_rgb(xyz(c));
        // The kernel's w is the scalar overload's .y, so lane 1 of the reference is copied there.
        ref.push_back(v4(r, r[1]));
    }
    expect_near(run("t_hsv2rgb", in), ref, 2e-5, 1e-5, in, "IMPhsv2rgb");
}

TEST_F(KernelFunctions, TransferCurvesMatchTheirFormulas) {
    const auto in = curve_grid();
    // Pairs a kernel name with the scalar double reference that each of its four lanes must
    // follow.
    struct Curve {
        const char* kernel;
        double (*f)(double);
    };
    const Curve curves[] = {{"t_rec709_to_linear", test::ref::rec709_to_linear},
                            {"t_rec2020_to_linear", test::ref::rec2020_to_linear},
                            {"t_linear_to_rec709", test::ref::linear_to_rec709},
                            {"t_linear_to_rec2020", test::ref::linear_to_rec2020}};
    for (const auto& curve : curves) {
        std::vector<V4> ref;
        // All four lanes are compared: xyz checks the vector function and w checks the matching
        // _channel function.
        for (const auto& c : in) ref.push_back({curve.f(c[0]), curve.f(c[1]), curve.f(c[2]), curve.f(c[3])});
        expect_near(run(curve.kernel, in), ref, 1e-6, 2e-5, in, curve.kernel);
    }
    // The kernel takes gamma from B.x. Including 1.0 checks that the generic transform also
    // handles a gamma of one.
    for (float gamma : {2.4f, 2.2f, 1.0f}) {
        // Only lane 0 of B carries the gamma; the other lanes stay zero.
        const std::vector<Float4> b(in.size(), Float4{gamma, 0, 0, 0});
        std::vector<V4> to_linear, to_srgb;
        for (const auto& c : in) {
            to_linear.push_back({test::ref::srgb_to_linear(c[0], gamma), test::ref::srgb_to_linear(c[1], gamma),
                                 test::ref::srgb_to_linear(c[2], gamma), test::ref::srgb_to_linear(c[3], gamma)});
            to_srgb.push_back({test::ref::linear_to_srgb(c[0], gamma), test::ref::linear_to_srgb(c[1], gamma),
                               test::ref::linear_to_srgb(c[2], gamma), test::ref::linear_to_srgb(c[3], gamma)});
        }
        expect_near(run("t_srgb2rgb", in, b), to_linear, 1e-6, 2e-5, in, "srgb2rgb_transform");
        expect_near(run("t_rgb2srgb", in, b), to_srgb, 1e-6, 2e-5, in, "rgb2srgb_transform");
        // The IMP variants take no gamma argument. They are compared only with the gamma-2.4
        // references, and only on three lanes because they write 0 into w. The float comparison is
        // exact but safe here, since gamma was set from the same literal.
        if (gamma == 2.4f) {
            expect_near(run("t_imp_srgb2rgb", in), to_linear, 1e-6, 2e-5, in, "IMPsrgb2rgb", 3);
            expect_near(run("t_imp_rgb2srgb", in), to_srgb, 1e-6, 2e-5, in, "IMPrgb2srgb", 3);
        }
    }
}

TEST_F(KernelFunctions, YuvConversionsMatchTheirFormulas) {
    // rgb255 spans 0 to 255 and the yuv samples are given on that same scale, so the integer-scale
    // pair sees integer-scale inputs.
    std::vector<Float4> rgb255, rgb = colour_grid(), yuv = {{16, 128, 128, 0}, {235, 128, 128, 0}, {81, 90, 240, 0}, {0, 0, 255, 0}};
    for (const auto& c : rgb) rgb255.push_back({c[0] * 255, c[1] * 255, c[2] * 255, 0});
    std::vector<V4> ref;
    for (const auto& c : rgb255) ref.push_back(v4(test::ref::rgb_to_yuv(xyz(c))));
    // An absolute bound of 1e-3 suits outputs on the 0 to 255 scale.
    expect_near(run("t_rgb2yuv", rgb255), ref, 1e-3, 1e-5, rgb255, "IMPrgb2yuv", 3);
    ref.clear();
    for (const auto& c : yuv) ref.push_back(v4(test::ref::yuv_to_rgb(xyz(c))));
    expect_near(run("t_yuv2rgb", yuv), ref, 1e-3, 1e-5, yuv, "IMPyuv2rgb", 3);
    ref.clear();
    // The normalised pair works on the unscaled grid.
    for (const auto& c : rgb) ref.push_back(v4(test::ref::rgb_to_yuv_n(xyz(c))));
    const auto yuv_n = run("t_rgb2yuv_n", rgb);
    expect_near(yuv_n, ref, 1e-6, 1e-5, rgb, "IMPrgb2yuv_n", 3);
    ref.clear();
    // The inverse is fed the GPU's forward output, and its reference is built from those same
    // floats. This checks the inverse on its own, without the error of the forward step.
    for (const auto& c : yuv_n) {
        const V3 r = test::ref::yuv_n_to_rgb(xyz(c));
        // The kernel puts the scalar overload's .z in w, so lane 2 of the reference is copied
        // there.
        ref.push_back(v4(r, r[2]));
    }
    expect_near(run("t_yuv_n2rgb", yuv_n), ref, 1e-6, 1e-5, yuv_n, "IMPyuv_n2rgb");
    // The normalised pair is its own inverse to about four decimals.
    for (std::size_t i = 0; i < rgb.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(ref[i][c], rgb[i][c], 1e-4);
}

TEST_F(KernelFunctions, ChromaticAberrationColourFunctionsMatchTheirFormulas) {
    const auto colours = colour_grid();
    // The kernel reads B.x != 0.0f as a flag, so 1.0f and 0.0f select the two modes.
    for (bool mask_only : {false, true}) {
        const std::vector<Float4> b(colours.size(), Float4{mask_only ? 1.0f : 0.0f, 0, 0, 0});
        std::vector<V4> ref;
        // The reference takes all four lanes, so the alpha handling of ca_reduction_color is
        // checked too.
        for (const auto& c : colours) ref.push_back(test::ref::ca_reduction_color({c[0], c[1], c[2], c[3]}, mask_only));
        expect_near(run("t_ca_color", colours, b), ref, 2e-6, 2e-6, colours, "ca_reduction_color");
    }
    // Purple turns grey (its luma), pure red stays red.
    const auto turned = run("t_ca_color", {{0.6f, 0.2f, 0.8f, 0.5f}, {1, 0, 0, 1}});
    // The luma here is 0.1794 + 0.1174 + 0.0912 = 0.388, and all three output channels must equal
    // it.
    const float y = 0.299f * 0.6f + 0.587f * 0.2f + 0.114f * 0.8f;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(turned[0][c], y, 1e-6);
    // Alpha must pass through unchanged, as an exact float.
    EXPECT_EQ(turned[0][3], 0.5f);
    EXPECT_NEAR(turned[1][0], 1.0f, 1e-6);
    EXPECT_NEAR(turned[1][1], 0.0f, 1e-6);

    std::vector<Float4> paths;
    std::vector<V4> ref;
    const float amounts[] = {0.0f, 0.25f, 0.5f, 1.0f};
    for (std::size_t i = 0; i < colours.size(); ++i)
        paths.push_back({0.2f * static_cast<float>(i % 5), 0.9f - 0.1f * static_cast<float>(i % 7), 0.3f, amounts[i % 4]});
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = colours[i];
        const auto& p = paths[i];
        // The reference gets only three path lanes, while the kernel builds its path from B.xyz
        // with a fixed 0.25 as the fourth lane. Only the scalar result in lane 0 is checked.
        ref.push_back({test::ref::ca_reduction_impact({c[0], c[1], c[2], c[3]}, {p[0], p[1], p[2]}, p[3]), 0, 0, 0});
    }
    // The impact is a scalar, so only lane 0 is compared.
    expect_near(run("t_ca_impact", colours, paths), ref, 2e-6, 2e-6, colours, "ca_reduction_impact", 1);
}

TEST_F(KernelFunctions, MatrixProductsMultiplyMatrixByColumn) {
    const std::vector<Float4> a = {{1, 2, 3, 4}, {0.5f, -1, 2, 0}, {-3, 0.25f, 1, 7}};
    const std::vector<Float4> b = {{-1, 0.5f, 2, 3}, {4, 1, -2, 0.5f}, {0, 0, 1, -1}};
    std::vector<V4> m2, m3, m4;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& A = a[i];
        const auto& B = b[i];
        // A is read as a row-major 2x2 matrix {A0 A1; A2 A3} times (B0, B1). Item 0 gives (1 * -1
        // + 2 * 0.5, 3 * -1 + 4 * 0.5) = (0, -1).
        m2.push_back({A[0] * B[0] + A[1] * B[1], A[2] * B[0] + A[3] * B[1], 0, 0});
        // The rows follow the order of make_float3x3's arguments (A.xyz, B.xyz, A.zxy), and the
        // vector is B.zyx. Each result lane is one row dotted with that vector.
        const double m[3][3] = {{A[0], A[1], A[2]}, {B[0], B[1], B[2]}, {A[2], A[0], A[1]}};
        const double v[3] = {B[2], B[1], B[0]};
        V4 r3{0, 0, 0, 0};
        for (int r = 0; r < 3; ++r) r3[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
        m3.push_back(r3);
        // The rows mirror the float16 built in t_mat4: A, B, A.wzyx and B.yxwz. The vector is
        // (B.w, A.x, -B.y, A.z).
        const double m16[4][4] = {{A[0], A[1], A[2], A[3]}, {B[0], B[1], B[2], B[3]}, {A[3], A[2], A[1], A[0]},
                                  {B[1], B[0], B[3], B[2]}};
        const double v4_[4] = {B[3], A[0], -B[1], A[2]};
        V4 r4;
        for (int r = 0; r < 4; ++r) r4[r] = m16[r][0] * v4_[0] + m16[r][1] * v4_[1] + m16[r][2] * v4_[2] + m16[r][3] * v4_[3];
        m4.push_back(r4);
    }
    expect_near(run("t_mat2", a, b), m2, 1e-6, 1e-6, a, "mat2x2_mul_vec2");
    expect_near(run("t_mat3", a, b), m3, 1e-6, 1e-6, a, "mat3x3_mul_vec3 (matrix, vector)");
    // The overload that takes the vector first must give the same product as the matrix-first
    // form, so both are checked against one reference.
    expect_near(run("t_mat3_swapped", a, b), m3, 1e-6, 1e-6, a, "mat3x3_mul_vec3 (vector, matrix)");
    // Sums of four products reach larger magnitudes here, so the absolute bound is looser than for
    // the smaller products.
    expect_near(run("t_mat4", a, b), m4, 1e-5, 1e-6, a, "mat4x4_mul_vec4");
}

TEST_F(KernelFunctions, GrainToneAndBlendFunctionsMatchTheirFormulas) {
    std::vector<Float4> base, blend;
    // There are 8 base values by 4 blend values, 32 pairs. Base lanes are (x, x/2, 1-x, x) and
    // blend lanes (y, 1-y, y, 0.5), so every lane combines x and y differently. The lists include
    // values outside [0, 1] and 0.5 and 0.51, on either side of 0.5.
    for (float x : {0.0f, 0.25f, 0.5f, 0.51f, 0.8f, 1.0f, 1.3f, -0.2f})
        for (float y : {0.0f, 0.5f, 0.9f, 1.2f}) {
            base.push_back({x, x * 0.5f, 1 - x, x});
            blend.push_back({y, 1 - y, y, 0.5f});
        }
    std::vector<V4> ref, squares, fades;
    for (std::size_t i = 0; i < base.size(); ++i) {
        V4 r;
        // Overlay is applied lane by lane, so the w lane always pairs x with a blend of 0.5.
        for (int c = 0; c < 4; ++c) r[c] = test::ref::blend_overlay(base[i][c], blend[i][c]);
        ref.push_back(r);
        const auto& x = base[i];
        // This follows the kernel's lane order: geforce_pow2(A.x), op_pow(A.y), the .z of the
        // vector geforce_pow2, and the .x of the vector op_pow, which squares x again.
        squares.push_back({double(x[0]) * x[0], double(x[1]) * x[1], double(x[2]) * x[2], double(x[0]) * x[0]});
        fades.push_back({test::ref::fade(x[0]), test::ref::fade(x[1]), test::ref::fade(x[2]), test::ref::fade(x[3])});
    }
    expect_near(run("t_blend_overlay", base, blend), ref, 1e-6, 1e-6, base, "blendOverlay");
    expect_near(run("t_squares", base), squares, 1e-7, 1e-6, base, "geforce_pow2 / op_pow");
    expect_near(run("t_fade", base), fades, 1e-6, 1e-5, base, "fade");
    // An overlay of 0.5 returns the base inside [0, 1].
    const auto half = run("t_blend_overlay", {{0.1f, 0.5f, 0.7f, 0.95f}}, {{0.5f, 0.5f, 0.5f, 0.5f}});
    EXPECT_NEAR(half[0][0], 0.1f, 1e-6);
    EXPECT_NEAR(half[0][2], 0.7f, 1e-6);
    EXPECT_NEAR(half[0][3], 0.95f, 1e-6);

    std::vector<Float4> tones;
    // There are 6 luma values by 3 mu values, 18 items. The width is 0.3 + mu * 0.2, for example
    // 0.4 when mu = 0.5.
    for (float luma : {0.0f, 0.2f, 0.5f, 1.0f, 1.4f, -0.3f})
        for (float mu : {0.0f, 0.5f, 1.0f}) tones.push_back({luma, mu, 0.3f + mu * 0.2f, 0});
    ref.clear();
    for (const auto& t : tones) {
        // The grain opacity uses a fixed width of 0.2. The split opacity and the split compression
        // both use the width in lane 2, so they share one reference value.
        const double g = test::ref::gaussian_bell(t[0], t[1], 0.2);
        const double s = test::ref::gaussian_bell(t[0], t[1], t[2]);
        ref.push_back({g, s, s, 0});
    }
    expect_near(run("t_opacity", tones), ref, 1e-6, 1e-5, tones, "grain and split opacities");

    std::vector<Float4> rot_in, rot_size;
    ref.clear();
    // There are 4 angles by 4 coordinates, 16 items, with the angle as the outer loop. Items 0 to
    // 3 are therefore the angle-0 cases checked below.
    for (float angle : {0.0f, 0.3f, -1.2f, 3.0f})
        for (Float4 tc : {Float4{0, 0, 0, 0}, Float4{0.5f, 0.5f, 0, 0}, Float4{0.9f, 0.2f, 0, 0}, Float4{1.3f, -0.1f, 0, 0}}) {
            rot_in.push_back({tc[0], tc[1], angle, 0});
            // The size goes to the kernel as B.x = 97 and B.y = 61; the reference gets the same
            // numbers.
            rot_size.push_back({97, 61, 0, 0});
            const auto r = test::ref::coord_rot({tc[0], tc[1]}, angle, 97, 61);
            ref.push_back({r[0], r[1], 0, 0});
        }
    const auto rotated = run("t_coord_rot", rot_in, rot_size);
    expect_near(rotated, ref, 1e-5, 1e-5, rot_in, "coord_rot");
    // Angle 0 leaves the coordinate.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(rotated[i][0], rot_in[i][0], 1e-6);
        EXPECT_NEAR(rotated[i][1], rot_in[i][1], 1e-6);
    }
}

TEST_F(KernelFunctions, Grad4AndSnoiseMatchTheirFormulas) {
    std::vector<Float4> j, ip;
    // There are 3 j values by 3 points, 9 items. j goes in A.x and the point in B, as t_grad4
    // reads them.
    for (float jv : {0.5f, 0.13f, 2.0f})
        for (Float4 v : {Float4{0.3f, 0.61f, 0.27f, 0}, Float4{0.9f, 0.05f, 0.5f, 1}, Float4{1.7f, -0.4f, 0.8f, 0}}) {
            j.push_back({jv, 0, 0, 0});
            ip.push_back(v);
        }
    std::vector<V4> ref;
    for (std::size_t i = 0; i < j.size(); ++i)
        ref.push_back(test::ref::grad4(j[i][0], {ip[i][0], ip[i][1], ip[i][2], ip[i][3]}));
    // The input printed on failure is j, the scalar that varies slowest here.
    expect_near(run("t_grad4", j, ip), ref, 1e-5, 1e-6, j, "grad4");

    // Times and points whose intermediate products are exact in single precision, so the hash of the
    // moved point is the same on both sides.
    std::vector<Float4> t, v;
    // There are 3 times by 4 points, 12 items, including the zero point and the all-ones point.
    for (float tv : {0.0f, 0.5f, 1.0f})
        for (Float4 p : {Float4{0.5f, 0.25f, 2.0f, 1.0f}, Float4{-0.5f, 4.0f, 0.125f, 0.0f}, Float4{1, 1, 1, 1},
                         Float4{0.0f, 0.0f, 0.0f, 0.0f}}) {
            t.push_back({tv, 0, 0, 0});
            v.push_back(p);
        }
    ref.clear();
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The reference rebuilds snoise in float, not double, so that its hash inputs round
        // exactly as the kernel's do. r is the hash of the point.
        const float r = test::ref::random(v[i]);
        const float tv = t[i][0];
        std::array<float, 4> u;
        // Each lane moves to r + (t - r) * (t * v). At t = 0 every lane collapses to r, so the
        // second hash sees (r, r, r, r).
        for (int c = 0; c < 4; ++c) u[c] = r + (tv - r) * (tv * v[i][c]);
        const float w = test::ref::random(u);
        // snoise is expected to equal grad4 with j = 0.5 applied to four copies of the second
        // hash.
        ref.push_back(test::ref::grad4(0.5, {w, w, w, w}));
    }
    const auto noise = run("t_snoise", t, v);
    expect_near(noise, ref, 1e-5, 1e-6, t, "snoise");
    for (const auto& n : noise) {
        // These follow from grad4 getting four equal inputs: lanes 0 and 1 must match exactly, and
        // lane 3 must be 1.5 - 3|lane 0|.
        EXPECT_EQ(n[0], n[1]);
        EXPECT_NEAR(n[3], 1.5f - 3 * std::fabs(n[0]), 1e-5);
    }
}

TEST_F(KernelFunctions, RnmMatchesItsFormulaForSmallArguments) {
    // sin(x) * 43758.5453 magnifies every rounding of x; near 0 the formula stays comparable.
    std::vector<Float4> in;
    // There are 7 by 5 items, 35 in all. Item 17, the middle one, has i = k = 0 and so all-zero
    // input.
    for (int i = -3; i <= 3; ++i)
        for (int k = -2; k <= 2; ++k) in.push_back({1e-4f * i, -2e-4f * k, 3e-5f * (i + k), 0});
    std::vector<V4> ref;
    auto fract = [](double x) { return x - std::floor(x); };
    for (const auto& c : in) {
        // The reference uses double sin and then the four lane multipliers. Each fractional part
        // is mapped from [0, 1) to [-1, 1) by * 2 - 1.
        const double n = std::sin((c[0] + c[2]) * 12.9898 + (c[1] + c[2]) * 78.233) * 43758.5453;
        ref.push_back({fract(n) * 2 - 1, fract(n * 1.2154) * 2 - 1, fract(n * 1.3453) * 2 - 1, fract(n * 1.3647) * 2 - 1});
    }
    const auto gpu = run("t_rnm", in);
    // fract wraps: compare on the circle.
    for (std::size_t i = 0; i < in.size(); ++i)
        for (int c = 0; c < 4; ++c) {
            const double d = std::fabs(gpu[i][c] - ref[i][c]);
            // Values near ±1 are the same point after wrapping. For example a GPU value of 0.999
            // against a reference of -0.999 gives d = 1.998, whose distance on the circle is
            // 0.002, which passes.
            EXPECT_LT(std::min(d, 2 - d), 5e-3) << "item " << i << " lane " << c;
        }
    // With zero input n = 0, so fract gives 0 and 0 * 2 - 1 gives exactly -1.
    EXPECT_EQ(gpu[in.size() / 2][0], -1.0f);  // rnm(0, 0): sin 0 = 0
}

TEST_F(KernelFunctions, Pnoise3DInterpolatesTheLatticeGradients) {
    // The hash values come from the kernel's own rnm at the exact lattice points (the hash is chaotic
    // in single precision); lattice, gradients, fade and the trilinear mix are recomputed here.
    const float unit = 1.0f / 256.0f;
    std::vector<Float4> points, params;
    // There are 5 points by 2 timer values, 10 items. The coordinates are exact binary fractions
    // or integers, so floor and the fractional part round the same way in float and double.
    for (Float4 p : {Float4{0.25f, 0.5f, 0.0f, 0}, Float4{3.75f, 1.125f, 1.0f, 0}, Float4{10.5f, 7.25f, 2.0f, 0},
                     Float4{0.0f, 0.0f, 0.0f, 0}, Float4{5.9375f, 2.0625f, 0.5f, 0}})
        for (float timer : {0.0f, 0.25f}) {
            points.push_back(p);
            // The timer goes in B.x and the lattice step in B.y, the order t_pnoise passes to
            // pnoise3D.
            params.push_back({timer, unit, 0, 0});
        }
    const auto gpu = run("t_pnoise", points, params);

    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const float timer = params[i][0];
        float pi[3];
        double pf[3];
        for (int c = 0; c < 3; ++c) {
            // The cell centre in hash coordinates. For example p = 3.75 gives (3 + 0.5) / 256.
            pi[c] = unit * std::floor(p[c]) + 0.5f * unit;
            // The offset inside the cell: 3.75 gives 0.75. This is what the gradients are dotted
            // with.
            pf[c] = p[c] - std::floor(p[c]);
        }
        // The hashes come from separate t_rnm runs, so the reference uses exactly the kernel's own
        // single-precision hash values.
        auto rnm = [&](const std::vector<Float4>& tc) { return run("t_rnm", tc); };
        std::vector<Float4> columns;
        for (int dx = 0; dx <= 1; ++dx)
            for (int dy = 0; dy <= 1; ++dy) columns.push_back({pi[0] + dx * unit, pi[1] + dy * unit, timer, 0});
        const auto perms = rnm(columns);
        std::vector<Float4> grads_in;
        for (int col = 0; col < 4; ++col)
            for (int dz = 0; dz <= 1; ++dz) grads_in.push_back({perms[col][3], pi[2] + dz * unit, timer, 0});
        const auto grads = rnm(grads_in);
        double n[2][2][2];
        for (int dx = 0; dx <= 1; ++dx)
            for (int dy = 0; dy <= 1; ++dy)
                for (int dz = 0; dz <= 1; ++dz) {
                    // This index is (dx * 2 + dy) * 2 + dz, the same order in which grads_in was
                    // filled.
                    const auto& g = grads[(dx * 2 + dy) * 2 + dz];
                    // Each gradient lane g is mapped to g * 4 - 1 and dotted with the offset from
                    // its corner, (pf - corner).
                    n[dx][dy][dz] = (g[0] * 4.0 - 1) * (pf[0] - dx) + (g[1] * 4.0 - 1) * (pf[1] - dy) +
                                    (g[2] * 4.0 - 1) * (pf[2] - dz);
                }
        auto mix = [](double a, double b, double t) { return a + (b - a) * t; };
        // Faded weights along each axis. The corner values are mixed along x first, then y, then
        // z.
        const double fx = test::ref::fade(pf[0]), fy = test::ref::fade(pf[1]), fz = test::ref::fade(pf[2]);
        double ax[2][2];
        for (int dy = 0; dy <= 1; ++dy)
            for (int dz = 0; dz <= 1; ++dz) ax[dy][dz] = mix(n[0][dy][dz], n[1][dy][dz], fx);
        const double expected = mix(mix(ax[0][0], ax[1][0], fy), mix(ax[0][1], ax[1][1], fy), fz);
        // pnoise3D's result is in lane 0, and only that lane is compared.
        EXPECT_NEAR(gpu[i][0], expected, 1e-5) << "point " << i;
    }
}

TEST_F(KernelFunctions, PrintExposureInterpolatesItsCurves) {
    // The two value rows include 0, 1, a negative value and a value above 1.
    const std::vector<Float4> values = {{0, 0.18f, 0.5f, 1}, {1.3f, -0.2f, 0.05f, 0.9f}};
    std::vector<Float4> in, solver;
    // There are 13 exposures by 2 emulation flags by 2 model codes by 2 value rows, 104 items. The
    // kernel casts B.z through int into QNTX_PrintExposureModel, so 100 and 200 must be valid
    // codes of that enumeration.
    for (float exposure : {-5.0f, -3.6f, -3.0f, -2.5f, -1.0f, -0.3f, 0.0f, 0.7f, 1.5f, 2.0f, 3.0f, 3.6f, 4.2f})
        for (int emulation : {0, 1})
            for (int model : {100, 200})
                for (const auto& v : values) {
                    in.push_back(v);
                    // Solver lanes: exposure in B.x, emulation flag in B.y (read as != 0), model
                    // code in B.z.
                    solver.push_back({exposure, float(emulation), float(model), 0});
                }
    std::vector<V4> ref;
    for (std::size_t i = 0; i < in.size(); ++i) {
        V4 r;
        for (int c = 0; c < 4; ++c) r[c] = test::ref::print_exposure(solver[i][0], solver[i][1] != 0, int(solver[i][2]), in[i][c]);
        ref.push_back(r);
    }
    const auto gpu = run("t_print_exposure", in, solver);
    // solver is printed as the input on failure, so messages show the settings that failed rather
    // than the values.
    expect_near(gpu, ref, 2e-6, 2e-5, solver, "solve_print_exposure_value");
    // Every output must be finite, including those from negative inputs and from the extreme
    // exposures.
    for (std::size_t i = 0; i < in.size(); ++i)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(gpu[i][c])) << "item " << i;

    // Exposure 0, normal model, no emulation: the identity on values at or above 0.
    const auto identity = run("t_print_exposure", {{0, 0.18f, 0.5f, 1.3f}}, {{0, 0, 200, 0}});
    EXPECT_NEAR(identity[0][1], 0.18f, 1e-6);
    EXPECT_NEAR(identity[0][3], 1.3f, 1e-6);
    // Exposure 1.5 is the mean of rows 4 and 5.
    const auto half = run("t_print_exposure", {{0.5f, 0.5f, 0.5f, 0.5f}}, {{1.5f, 0, 200, 0}});
    // The reference is the mean of two power curves a * x^b at x = 0.5, about 0.5 * (0.5916 +
    // 0.6917) ≈ 0.6416.
    const double mean = 0.5 * (0.9939 * std::pow(0.5, 0.7486) + 0.9923 * std::pow(0.5, 0.5206));
    EXPECT_NEAR(half[0][0], mean, 2e-6);

    // Rows are read within the table whatever the index.
    std::vector<Float4> rows;
    // The indices include values below 0 (-4, -1) and above the table (7, 40). There are 7 indices
    // by 2 flags by 2 models, 28 items.
    for (int index : {-4, -1, 0, 3, 6, 7, 40})
        for (int emulation : {0, 1})
            for (int model : {100, 200}) rows.push_back({0, float(emulation), float(model), float(index)});
    ref.clear();
    for (const auto& r : rows) {
        const auto w = test::ref::print_exposure_row(r[1] != 0, int(r[2]), int(r[3]));
        ref.push_back({w[0], w[1], w[2], 0});
    }
    // rows serves as both A and B; t_print_row reads only B. Three lanes are compared, the
    // coefficients a, b and c.
    expect_near(run("t_print_row", rows, rows), ref, 1e-7, 1e-6, rows, "get_print_exposure_coeff", 3);
}

TEST_F(KernelFunctions, PrintContrastFollowsBothBranches) {
    // The third row sits close to 0.5 on both sides (0.49 and 0.51), so each value set reaches
    // both branches of the solver.
    const std::vector<Float4> values = {{0, 0.18f, 0.5f, 1}, {1.3f, -0.2f, 0.05f, 0.9f}, {0.3f, 0.49f, 0.51f, 0.7f}};
    std::vector<Float4> in, solver;
    // There are 5 contrasts by 3 densities by 3 value rows, 45 items. Contrast goes in B.x and
    // density in B.y.
    for (float contrast : {-0.8f, -0.3f, 0.0f, 0.4f, 1.0f})
        for (float density : {1.0f, 2.2f, 4.0f})
            for (const auto& v : values) {
                in.push_back(v);
                solver.push_back({contrast, density, 0, 0});
            }
    std::vector<V4> ref;
    for (std::size_t i = 0; i < in.size(); ++i) {
        V4 r;
        for (int c = 0; c < 4; ++c) r[c] = test::ref::print_contrast(solver[i][0], solver[i][1], in[i][c]);
        ref.push_back(r);
    }
    const auto gpu = run("t_print_contrast", in, solver);
    expect_near(gpu, ref, 2e-6, 2e-5, solver, "solve_print_contrast_value");
    // Every output must lie in [0, 1], including those for inputs of -0.2 and 1.3.
    for (const auto& g : gpu)
        for (float v : g) EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

TEST_F(KernelFunctions, LinearRgbAndAcesMatricesFollowTheirPrimaries) {
    using test::ref::M3;
    const auto colours = colour_grid();
    struct Matrix {
        const char* kernel;
        M3 m;
    };
    // The reference matrices come from the double helpers, and the inverses are computed in double
    // rather than taken from the kernels.
    const M3 rec709 = test::ref::rec709_to_xyz(), ap0 = test::ref::ap0_to_xyz(), ap1 = test::ref::ap1_to_xyz();
    const Matrix matrices[] = {{"t_rgb_to_xyzw", rec709},
                               {"t_xyzw_to_rgb", test::ref::inverse(rec709)},
                               {"t_acescg_to_xyzw", ap1},
                               {"t_xyzw_to_acescg", test::ref::inverse(ap1)},
                               {"t_ap0_to_xyzw", ap0},
                               {"t_xyzw_to_ap0", test::ref::inverse(ap0)}};
    for (const auto& m : matrices) {
        std::vector<V4> ref;
        // The reference w is the input alpha, so the kernels must carry alpha through unchanged.
        for (const auto& c : colours) ref.push_back(v4(test::ref::mul(m.m, xyz(c)), c[3]));
        // The published matrices are rounded to ten decimals; alpha passes exactly.
        expect_near(run(m.kernel, colours), ref, 2e-6, 1e-5, colours, m.kernel);
    }
}

TEST_F(KernelFunctions, AcesCctCurvesMatchTheirFormulas) {
    const auto in = curve_grid();
    // These values are chosen near the ends of the ACEScct curve and outside it (-0.1, 1.6).
    std::vector<Float4> cct = {{0.0729055f, 0.1f, 0.155f, 0.16f}, {0.4135884f, 0.5f, 1.0f, 1.4679f},
                               {1.468f, 1.6f, -0.1f, 0.0f}};
    // Applies a scalar curve to the three colour lanes and copies alpha.
    auto per_channel = [](const std::vector<Float4>& v, double (*f)(double)) {
        std::vector<V4> out;
        for (const auto& c : v) out.push_back({f(c[0]), f(c[1]), f(c[2]), c[3]});
        return out;
    };
    std::vector<Float4> positive;
    // The chain references start from non-negative colours, with alpha unchanged. The negatives of
    // curve_grid stay in the plain curve checks above.
    for (auto c : in) {
        for (int i = 0; i < 3; ++i) c[i] = std::fabs(c[i]);
        positive.push_back(c);
    }
    expect_near(run("t_cg_to_cct", in), per_channel(in, test::ref::acescg_to_acescct), 1e-6, 1e-5, in, "acescg_to_acescct");
    // The decode is checked with a looser relative bound, 5e-5, than the encode.
    expect_near(run("t_cct_to_cg", cct), per_channel(cct, test::ref::acescct_to_acescg), 1e-6, 5e-5, cct, "acescct_to_acescg");
    expect_near(run("t_rec2020_encode", in), per_channel(in, test::ref::rec2020_encode), 1e-6, 2e-5, in, "rec2020_gamma_encode");
    expect_near(run("t_rec2020_decode", in), per_channel(in, test::ref::rec2020_decode), 1e-6, 2e-5, in, "rec2020_gamma_decode");
    // 18 % grey in ACEScg is 0.4135884 in ACEScct.
    EXPECT_NEAR(run("t_cg_to_cct", {{0.18f, 0, 0.0078125f, 1}})[0][0], 0.4135884f, 1e-5);

    // The chains: AP0 -> XYZ -> AP1 -> ACEScct and back; ACEScct (normalised) -> linear RGB -> Rec.2020
    // curve and back.
    const test::ref::M3 ap0_to_ap1 = [] {
        const auto a = test::ref::inverse(test::ref::ap1_to_xyz());
        const auto b = test::ref::ap0_to_xyz();
        test::ref::M3 m{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 3; ++k) m[r][c] += a[r][k] * b[k][c];
        return m;
    }();
    std::vector<V4> ref;
    for (const auto& c : positive) {
        // AP0 input goes to AP1 through this matrix, then each channel goes through the ACEScct
        // curve, with alpha copied.
        const V3 cg = test::ref::mul(ap0_to_ap1, xyz(c));
        ref.push_back({test::ref::acescg_to_acescct(cg[0]), test::ref::acescg_to_acescct(cg[1]),
                       test::ref::acescg_to_acescct(cg[2]), c[3]});
    }
    const auto ap0_cct = run("t_ap0_to_cct", positive);
    expect_near(ap0_cct, ref, 1e-5, 1e-5, positive, "aces_ap0_to_acescct");
    // The GPU's own ACEScct output is fed back, so this measures the inverse chain plus the float
    // error of the forward chain. The 1e-4 bounds are sized for that.
    expect_near(run("t_cct_to_ap0", ap0_cct), [&] {
        std::vector<V4> back;
        for (const auto& c : positive) back.push_back({c[0], c[1], c[2], c[3]});
        return back;
    }(), 1e-4, 1e-4, positive, "acescct_to_aces_ap0 round trip");

    // The reference rescales each lane as (c - lo) / (hi - lo), so c = lo gives 0 and c = hi gives
    // 1. For example c = 0.5 gives about 0.470 before decoding.
    const double lo = -0.35844748858447484, hi = 1.4679963120447153;
    ref.clear();
    for (const auto& c : cct) {
        V3 cg;
        for (int i = 0; i < 3; ++i) cg[i] = test::ref::acescct_to_acescg((c[i] - lo) / (hi - lo));
        // Decoded AP1 goes to XYZ and then to Rec.709 linear through the inverse matrix, and the
        // Rec.2020 curve is applied last.
        const V3 rgb = test::ref::mul(test::ref::inverse(test::ref::rec709_to_xyz()), test::ref::mul(test::ref::ap1_to_xyz(), cg));
        ref.push_back({test::ref::rec2020_encode(rgb[0]), test::ref::rec2020_encode(rgb[1]), test::ref::rec2020_encode(rgb[2]), c[3]});
    }
    const auto linear = run("t_cct_to_linear", cct);
    expect_near(linear, ref, 1e-4, 1e-4, cct, "acescct_to_linear_rgb");
    // Only the first two cct rows take part in the round trip; the third row, holding -0.1 and
    // 1.6, is left out.
    std::vector<Float4> mid(cct.begin(), cct.begin() + 2);
    const auto back = run("t_linear_to_cct", std::vector<Float4>(linear.begin(), linear.begin() + 2));
    for (std::size_t i = 0; i < mid.size(); ++i)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(back[i][c], mid[i][c], 2e-4) << "round trip " << i;

    // The kernel's maximum is B + 2, so each lane is normalised as (x - min) / 2. Lane 0: (0.5 +
    // 1) / 2 = 0.75. Lane 1: (-1 + 1) / 2 = 0. Lane 2: (2 - 0) / 2 = 1. Lane 3 gives 0.125 and is
    // checked only through the round trip.
    const std::vector<Float4> n_in = {{0.5f, -1, 2, 0.25f}}, n_min = {{-1, -1, 0, 0}};
    const auto normalised = run("t_normalize_cct", n_in, n_min);
    EXPECT_NEAR(normalised[0][0], 0.75f, 1e-6);
    EXPECT_NEAR(normalised[0][1], 0.0f, 1e-6);
    EXPECT_NEAR(normalised[0][2], 1.0f, 1e-6);
    // Denormalising with the same minimum and maximum must restore all four inputs.
    const auto restored = run("t_denormalize_cct", normalised, n_min);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(restored[0][c], n_in[0][c], 1e-6);
}

TEST_F(KernelFunctions, WhiteBalanceMatricesAreInversesInTheRowView) {
    const auto colours = colour_grid();
    const auto lms = run("t_lin_2_lms", colours);
    // This matrix is written here rather than taken from the reference helpers, and it is applied
    // row by row, each output lane being one row dotted with the input.
    const double m[3][3] = {{3.90405e-1, 5.49941e-1, 8.92632e-3}, {7.08416e-2, 9.63172e-1, 1.35775e-3},
                            {2.31082e-2, 1.28021e-1, 9.36245e-1}};
    std::vector<V4> ref;
    for (const auto& c : colours) {
        V4 r{0, 0, 0, 0};
        for (int i = 0; i < 3; ++i) r[i] = m[i][0] * c[0] + m[i][1] * c[1] + m[i][2] * c[2];
        ref.push_back(r);
    }
    expect_near(lms, ref, 1e-6, 1e-6, colours, "lin_2_lms_mat", 3);
    const auto back = run("t_lms_2_lin", lms);
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[i][c], colours[i][c], 3e-5 * std::max(1.0f, std::fabs(colours[i][c])));
}

TEST_F(KernelFunctions, WhiteBalanceFunctionMatchesItsFormula) {
    const auto colours = colour_grid();
    // Six (t, g) settings go in B.x and B.y, including the neutral one and the ends at ±0.8 on
    // each axis.
    for (Float4 setting : {Float4{0, 0, 0, 0}, Float4{-0.8f, 0, 0, 0}, Float4{0.8f, 0, 0, 0}, Float4{0, -0.8f, 0, 0},
                           Float4{0, 0.8f, 0, 0}, Float4{-0.3f, 0.45f, 0, 0}}) {
        const std::vector<Float4> b(colours.size(), setting);
        std::vector<V4> ref;
        for (const auto& c : colours) ref.push_back(v4(test::ref::white_balance(xyz(c), setting[0], setting[1])));
        // Each failure message names the t and g setting that produced it.
        expect_near(run("t_white_balance", colours, b), ref, 2e-5, 2e-5, colours,
                    "source_white_balance t=" + std::to_string(setting[0]) + " g=" + std::to_string(setting[1]), 3);
    }
}

// --- neighbourhood samplers -------------------------------------------------------------------------

struct LineRef {
    // The three expected samples of one line; intensities and lumas are derived from them in
    // expect_line.
    test::Rgba left, center, right;
};

// Follows put_line's layout: colours in floats 0 to 8, intensities in 9 to 11, lumas in 12 to 14.
// Float 15 is padding and is never checked.
void expect_line(const float* gpu, const LineRef& ref, const std::string& what) {
    const test::Rgba* colours[3] = {&ref.left, &ref.center, &ref.right};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(gpu[3 * k + c], (*colours[k])[c], 2e-5) << what << " colour " << k;
        // The intensity of each sample is expected to equal its first channel.
        EXPECT_NEAR(gpu[9 + k], (*colours[k])[0], 2e-5) << what << " intensity " << k;
        EXPECT_NEAR(gpu[12 + k], test::lum(*colours[k]), 2e-5) << what << " luma " << k;
    }
}

TEST_F(KernelFunctions, LineAndNeighbourhoodSamplersReadTheirPositions) {
    // A small odd-sized picture, so the picture edges and the reflections below are reached from
    // few points.
    const int w = 13, h = 9;
    const test::Picture picture = test::noise(w, h, 7);
    const auto texture = test::upload(picture);
    cl_mem image = texture->get_memory();
    // The argument holds a pointer to the local handle, which stays valid for both kernel runs in
    // this test.
    const test::KernelArg image_arg{sizeof(cl_mem), &image};

    // Integer form: positions folded back into the picture, read at position / size.
    auto folded_line = [&](int gx, int gy, int y, int radius) {
        // The left, centre and right samples share the row gy + y, and their columns are gx -
        // radius, gx and gx + radius.
        int lx = gx - radius, ly = gy + y, cx = gx, cy = gy + y, rx = gx + radius, ry = gy + y;
        // Positions at or below 0 are mirrored by negation. For example gx = 0 and radius 2 give
        // lx = -2, which becomes 2.
        if (lx <= 0) lx = -lx;
        if (ly <= 0) ly = -ly;
        // A row at or past the bottom becomes h - row. For example gy = 8 and y = 1 give row 9,
        // which becomes 0.
        if (ly >= h) ly = h - ly;
        if (cx <= 0) cx = -cx;
        if (cy <= 0) cy = -cy;
        if (cy >= h) cy = h - cy;
        // A right column at or past the width is replaced by w - radius. For example gx = 12 and
        // radius 1 give 13, which becomes 12.
        if (rx >= w) rx = w - radius;
        if (ry >= h) ry = h - ry;
        if (ry <= 0) ry = -ry;
        auto at = [&](int x, int yy) { return test::linear_normalized(picture, float(x) / w, float(yy) / h); };
        return LineRef{at(lx, ly), at(cx, cy), at(rx, ry)};
    };
    // Each entry is (gx, gy, row offset, radius), read by t_lines_int as p.xy, p.z and p.w. The
    // points include the corners (0, 0) and (12, 8).
    const std::vector<std::array<int, 4>> points = {{6, 4, 0, 1}, {0, 0, -1, 2}, {12, 8, 1, 1}, {2, 7, 2, 3}, {11, 1, -2, 2}};
    {
        // Four ints per point, laid out like the int4 that t_lines_int reads.
        const test::DeviceInput in(env(), points);
        // 64 floats per point: make_LineColors first, then the top, mid and bottom lines of the
        // 3x3 neighbourhood, 16 floats each.
        const auto out = test::run_buffer_kernel(env(), program(), "t_lines_int", points.size(), points.size() * 64, 2,
                                                 {image_arg, in.arg()});
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& p = points[i];
            const std::string what = "integer point " + std::to_string(i);
            expect_line(&out[64 * i], folded_line(p[0], p[1], p[2], p[3]), what);
            // The neighbourhood rows sit at -radius, 0 and +radius from the point and use the same
            // radius for their columns; the p.z offset applies only to the first line.
            expect_line(&out[64 * i + 16], folded_line(p[0], p[1], -p[3], p[3]), what + " top");
            expect_line(&out[64 * i + 32], folded_line(p[0], p[1], 0, p[3]), what + " mid");
            expect_line(&out[64 * i + 48], folded_line(p[0], p[1], p[3], p[3]), what + " bottom");
        }
    }
    // Float form: normalised coordinates, columns radius / width apart, rows offset by y.
    auto float_line = [&](float u, float v, float y, float radius) {
        // The column step in normalised units. For example radius 1.5 on width 13 gives about
        // 0.1154.
        const float dx = radius / w;
        return LineRef{test::linear_normalized(picture, u - dx, v + y), test::linear_normalized(picture, u, v + y),
                       test::linear_normalized(picture, u + dx, v + y)};
    };
    // Each entry is (u, v, row offset, radius). The offsets are already normalised, and the points
    // include some near the edges (0.97, 0.02).
    const std::vector<Float4> coords = {{0.5f, 0.5f, 0.0f, 1.0f}, {0.1f, 0.9f, 0.05f, 2.0f}, {0.97f, 0.02f, -0.1f, 1.5f}};
    const test::DeviceInput in(env(), coords);
    const auto out = test::run_buffer_kernel(env(), program(), "t_lines_float", coords.size(), coords.size() * 64, 2,
                                             {image_arg, in.arg()});
    for (std::size_t i = 0; i < coords.size(); ++i) {
        const auto& c = coords[i];
        const std::string what = "float point " + std::to_string(i);
        // Neighbourhood rows are radius / h apart in normalised units; for example radius 2 on
        // height 9 gives about 0.222.
        const float y = c[3] / h;
        expect_line(&out[64 * i], float_line(c[0], c[1], c[2], c[3]), what);
        expect_line(&out[64 * i + 16], float_line(c[0], c[1], -y, c[3]), what + " top");
        expect_line(&out[64 * i + 32], float_line(c[0], c[1], 0, c[3]), what + " mid");
        expect_line(&out[64 * i + 48], float_line(c[0], c[1], y, c[3]), what + " bottom");
    }
}

// The chroma average of the morphology kernels converts to CIELAB and back on its own; with a window
// of one texel it is that round trip, which must agree with this library's.
TEST_F(KernelFunctions, LabRoundTripAgreesWithTheChromaAverage) {
    // The noise range -0.2 to 1.3 puts some channels outside [0, 1], so clamping in the round trip
    // is exercised.
    const test::Picture picture = test::noise(31, 17, 11, -0.2f, 1.3f);
    const auto source = test::upload(picture);
    // Two destinations start zero-filled, one for each kernel being compared.
    const auto ours = test::upload(test::Picture(31, 17, test::Rgba{0, 0, 0, 0}));
    const auto theirs = test::upload(test::Picture(31, 17, test::Rgba{0, 0, 0, 0}));

    cl_int status = CL_SUCCESS;
    // An ASSERT inside the lambda returns from the lambda only. On failure the test goes on and
    // fails later, in the comparisons.
    auto run_image_kernel = [&](const char* name, const std::shared_ptr<TextureHolder>& out, bool window) {
        cl_kernel kernel = clCreateKernel(program(), name, &status);
        ASSERT_EQ(status, CL_SUCCESS) << name;
        cl_mem in_mem = source->get_memory(), out_mem = out->get_memory();
        clSetKernelArg(kernel, 0, sizeof(cl_mem), &in_mem);
        clSetKernelArg(kernel, 1, sizeof(cl_mem), &out_mem);
        // Only kernel_saturation_average takes the extra window arguments: a size of 0 and a step
        // of (1, 0).
        if (window) {
            const cl_int size = 0;
            const cl_int step[2] = {1, 0};
            clSetKernelArg(kernel, 2, sizeof(cl_int), &size);
            clSetKernelArg(kernel, 3, sizeof(step), step);
        }
        // One work item per texel of the 31 by 17 picture. t_lab_round_trip_image also checks
        // get_texel_boundary before writing.
        const std::size_t global[2] = {31, 17};
        ASSERT_EQ(clEnqueueNDRangeKernel(env().queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr), CL_SUCCESS);
        // The queue is drained before the kernel is released and before the destinations are
        // downloaded.
        clFinish(env().queue);
        clReleaseKernel(kernel);
    };
    run_image_kernel("t_lab_round_trip_image", ours, false);
    run_image_kernel("kernel_saturation_average", theirs, true);
    const test::Picture a = test::download(ours), b = test::download(theirs);
    // The largest difference over the whole picture between the two GPU results must stay below
    // 1e-5.
    EXPECT_LT(test::max_difference(a, b).value, 1e-5f);
    // And both are the double-precision round trip.
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x) {
            const auto c = picture.at(x, y);
            // The expected value is computed from the uploaded source picture, in double.
            const V3 expected = test::ref::lab_to_rgb(test::ref::rgb_to_lab({c[0], c[1], c[2]}));
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(a.at(x, y)[k], expected[k], 2e-5) << x << ", " << y;
            // Alpha must be copied unchanged, as an exact float.
            ASSERT_EQ(a.at(x, y)[3], c[3]);
        }
}

// Bound by no class: the source's lightness and alpha with the chroma of another picture, read at the
// destination's size.
TEST_F(KernelFunctions, SaturationMixTakesTheChromaOfTheAverage) {
    // The average is smaller than the source (15 by 10 against 29 by 19), so the kernel has to
    // read it scaled to the destination size.
    const test::Picture source = test::noise(29, 19, 13, -0.1f, 1.2f);
    const test::Picture average = test::noise(15, 10, 14);
    const auto in = test::upload(source), avg = test::upload(average);
    const auto out = test::upload(test::Picture(29, 19, test::Rgba{0, 0, 0, 0}));
    cl_int status = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program(), "kernel_saturation_mix", &status);
    ASSERT_EQ(status, CL_SUCCESS);
    // Argument order: source, destination, average.
    cl_mem mems[3] = {in->get_memory(), out->get_memory(), avg->get_memory()};
    for (cl_uint i = 0; i < 3; ++i) clSetKernelArg(kernel, i, sizeof(cl_mem), &mems[i]);
    const std::size_t global[2] = {29, 19};
    ASSERT_EQ(clEnqueueNDRangeKernel(env().queue, kernel, 2, nullptr, global, nullptr, 0, nullptr, nullptr), CL_SUCCESS);
    clFinish(env().queue);
    clReleaseKernel(kernel);
    const test::Picture result = test::download(out);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 29; ++x) {
            const auto c = source.at(x, y);
            // The reference samples the average at this texel's position within the 29 by 19
            // destination size, matching how the kernel reads it.
            const auto a = test::sampled(average, 29, 19, x, y);
            const V3 lab = test::ref::rgb_to_lab({c[0], c[1], c[2]});
            const V3 lab_avg = test::ref::rgb_to_lab({a[0], a[1], a[2]});
            // Lightness comes from the source pixel, and a and b come from the sampled average.
            const V3 expected = test::ref::lab_to_rgb({lab[0], lab_avg[1], lab_avg[2]});
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(result.at(x, y)[k], expected[k], 5e-5) << x << ", " << y;
            // Alpha comes from the source pixel unchanged, as an exact float.
            ASSERT_EQ(result.at(x, y)[3], c[3]);
        }
}

} // namespace
} // namespace quenatix
