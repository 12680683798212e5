#pragma once
// Double-precision CPU references of the film-tool kernel functions, written from their formulas.
#include <array>
#include <cstdint>

namespace quenatix::test::ref {

using V2 = std::array<double, 2>;
using V3 = std::array<double, 3>;
using V4 = std::array<double, 4>;

// --- colour conversions ---
V3 rgb_to_xyz(const V3& rgb);
V3 xyz_to_rgb(const V3& xyz);  // clamped to [0, 1]
V3 xyz_to_lab(const V3& xyz);
V3 lab_to_xyz(const V3& lab);
V3 rgb_to_lab(const V3& rgb);
V3 lab_to_rgb(const V3& lab);
V3 lab_to_lch(const V3& lab);
V3 lch_to_lab(const V3& lch);
V3 rgb_to_hsv(const V3& rgb);
V3 hsv_to_rgb(const V3& hsv);

double rec709_to_linear(double x);
double rec2020_to_linear(double x);
double linear_to_rec709(double x);
double linear_to_rec2020(double x);
double srgb_to_linear(double c, double gamma);
double linear_to_srgb(double c, double gamma);

V3 rgb_to_yuv(const V3& c);
V3 yuv_to_rgb(const V3& c);
V3 rgb_to_yuv_n(const V3& c);
V3 yuv_n_to_rgb(const V3& c);

// --- chromatic-aberration reduction ---
V4 ca_reduction_color(const V4& colour, bool mask_only);
double ca_reduction_impact(const V4& source, const V3& path, double amount);
double smoothstep(double edge0, double edge1, double x);

// --- grain ---
double blend_overlay(double base, double blend);
double gaussian_bell(double luma, double mu, double point);
V4 grad4(double j, const V4& ip);
double fade(double t);
V2 coord_rot(const V2& tc, double angle, double width, double height);
// The library's hash of float bit patterns, mapped to [0, 1) (exact in single precision).
float random(const std::array<float, 4>& v);

// --- print ---
// model 100 contrast, anything else normal.
double print_exposure(double exposure, bool emulation, int model, double v);
std::array<double, 3> print_exposure_row(bool emulation, int model, int index);
double print_contrast(double contrast, double density, double v);

// --- linear RGB and ACES ---
using M3 = std::array<V3, 3>;
// The matrix from RGB of the given primaries and white (xy chromaticities) to XYZ with Y(white) = 1.
M3 rgb_to_xyz_matrix(const V2& r, const V2& g, const V2& b, const V2& white);
M3 inverse(const M3& m);
V3 mul(const M3& m, const V3& v);
M3 rec709_to_xyz();
M3 ap0_to_xyz();
M3 ap1_to_xyz();
double rec2020_encode(double l);
double rec2020_decode(double v);
double acescg_to_acescct(double c);
double acescct_to_acescg(double c);

// --- white balance ---
V3 white_balance_factors(double temperature, double tint);
V3 white_balance(const V3& rgb, double temperature, double tint);

} // namespace quenatix::test::ref
