/*
 * Computes the ACES output transform to Rec.709 code values, and its inverse, in double precision
 * for the LUT generator. The forward path applies glow and the red modifier on AP0, clamps, moves
 * to AP1 with RRT desaturation, applies the RRT tone spline per channel and returns to AP0. The
 * ODT then goes to AP1 again, applies the 48-nit spline normalised between cinema black and white,
 * dim-surround gamma and ODT desaturation, clips to Rec.709 and raises to 1/2.4. Each inverse step
 * undoes these in reverse order. Gamut matrices and splines are function-local statics built on
 * first use.
 */
#pragma once
// The ACES 1.0 output transform for Rec.709 displays (Reference Rendering Transform followed by the
// Rec.709 100-nit dim-surround Output Device Transform, BT.1886 gamma 2.4) and its inverse, as the
// Academy publishes them. ACES values are linear AP0; display values are Rec.709 code values 0..1.
#include <algorithm>
#include <cmath>
#include <limits>

#include "colour_math.h"

namespace quenatix::lutgen::aces {

constexpr double half_max = 65504.0;

inline const Mat3& ap0_to_ap1() {
    static const Mat3 m = gamut_to_gamut(aces_ap0_gamut, aces_ap1_gamut);
    return m;
}
inline const Mat3& ap1_to_ap0() {
    static const Mat3 m = inverse(ap0_to_ap1());
    return m;
}

// out = sat * rgb + (1 - sat) * luminance, luminance weights of AP1.
inline Mat3 saturation_matrix(double sat) {
    // Row 1 of RGB->XYZ holds each AP1 primary's Y, and these sum to 1 because white maps to Y =
    // 1. Every row of m therefore sums to (1 - sat) + sat = 1, so a grey passes unchanged.
    const Vec3 y = rgb_to_xyz(aces_ap1_gamut)[1];
    Mat3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = (1.0 - sat) * y[j] + (i == j ? sat : 0.0);
    return m;
}

// The segmented quadratic B-spline tone scales, in log10 of luminance.
struct Spline {
    const double* coefs_low;
    const double* coefs_high;
    int knots;  // knots per half; coefficient arrays hold knots + 2 entries
    // These are the end points and midpoint of the curved part, in linear units. Outside
    // min_x..max_x the curve continues as a straight line in log-log space with slope slope_low or
    // slope_high.
    double min_x, min_y, mid_x, mid_y, max_x, max_y;
    double slope_low, slope_high;
};

// Evaluates one quadratic piece at t in [0, 1). At t = 0 it gives the mean of cf[0] and cf[1], and
// at t = 1 the mean of cf[1] and cf[2], so adjacent pieces meet.
inline double spline_segment(const double* cf, double t) {
    // cf * M with M = {{0.5, -1, 0.5}, {-1, 1, 0.5}, {0.5, 0, 0}}, dotted with (t^2, t, 1)
    const double a = 0.5 * cf[0] - cf[1] + 0.5 * cf[2];
    const double b = -cf[0] + cf[1];
    const double c = 0.5 * cf[0] + 0.5 * cf[1];
    return a * t * t + b * t + c;
}

inline double spline_forward(const Spline& s, double x) {
    const double log_x = std::log10(std::max(x, 5.96046448e-08));  // smallest positive half
    const double lo = std::log10(s.min_x), mid = std::log10(s.mid_x), hi = std::log10(s.max_x);
    double log_y;
    if (log_x <= lo) {
        log_y = log_x * s.slope_low + (std::log10(s.min_y) - s.slope_low * lo);
    } else if (log_x < mid) {
        // Maps the lower log range onto knots - 1 segments. For the RRT (knots 4), a point two
        // thirds of the way from lo to mid gives coord 2, so j = 2 and t = 0. Because log_x < mid,
        // j stays at most knots - 2 and the read stays within knots + 2 entries.
        const double coord = (s.knots - 1) * (log_x - lo) / (mid - lo);
        const int j = static_cast<int>(coord);
        log_y = spline_segment(s.coefs_low + j, coord - j);
    } else if (log_x < hi) {
        const double coord = (s.knots - 1) * (log_x - mid) / (hi - mid);
        const int j = static_cast<int>(coord);
        log_y = spline_segment(s.coefs_high + j, coord - j);
    } else {
        log_y = log_x * s.slope_high + (std::log10(s.max_y) - s.slope_high * hi);
    }
    return std::pow(10.0, log_y);
}

// The inverse clamps to the spline's end points (its linear extensions are not inverted).
inline double spline_reverse(const Spline& s, double y) {
    // The 1e-10 floor keeps log10 finite for zero or negative input, and such values fall into the
    // low clamp branch.
    const double log_y = std::log10(std::max(y, 1e-10));
    const double lo = std::log10(s.min_x), mid = std::log10(s.mid_x), hi = std::log10(s.max_x);
    auto solve = [&](const double* coefs, double base, double step) {
        int j = 0;
        while (j < s.knots - 2 && log_y > 0.5 * (coefs[j + 1] + coefs[j + 2])) ++j;
        const double a = 0.5 * coefs[j] - coefs[j + 1] + 0.5 * coefs[j + 2];
        const double b = -coefs[j] + coefs[j + 1];
        const double c = 0.5 * coefs[j] + 0.5 * coefs[j + 1] - log_y;
        const double d = std::sqrt(b * b - 4.0 * a * c);
        // Root of a t^2 + b t + c = 0 written as 2c / (-b - d). This form stays finite when a is 0
        // (a straight segment) and gives -c / b there.
        const double t = 2.0 * c / (-d - b);
        return base + (t + j) * step;
    };
    double log_x;
    if (log_y <= std::log10(s.min_y))
        log_x = lo;
    else if (log_y <= std::log10(s.mid_y))
        log_x = solve(s.coefs_low, lo, (mid - lo) / (s.knots - 1));
    else if (log_y < std::log10(s.max_y))
        log_x = solve(s.coefs_high, mid, (hi - mid) / (s.knots - 1));
    else
        log_x = hi;
    return std::pow(10.0, log_x);
}

// RRT tone scale (5 coefficients per half plus one).
inline const Spline& rrt_spline() {
    static const double low[] = {-4.0000000000, -4.0000000000, -3.1573765773, -0.4852499958, 1.8477324706, 1.8477324706};
    static const double high[] = {-0.7185482425, 2.0810307172, 3.6681241237, 4.0000000000, 4.0000000000, 4.0000000000};
    static const Spline s = {low, high, 4, 0.18 * std::pow(2.0, -15.0), 0.0001, 0.18, 4.8, 0.18 * std::pow(2.0, 18.0),
                             10000.0, 0.0, 0.0};
    return s;
}

// ODT tone scale for a 48-nit peak; its end points are the RRT's images of 0.18 * 2^(-6.5, 0, 6.5).
inline const Spline& odt_spline_48nits() {
    static const double low[] = {-1.6989700043, -1.6989700043, -1.4779000000, -1.2291000000, -0.8648000000,
                                 -0.4480000000, 0.0051800000,  0.4511080334,  0.9113744414,  0.9113744414};
    static const double high[] = {0.5154386965, 0.8470437783, 1.1358000000, 1.3802000000, 1.5197000000,
                                  1.5985000000, 1.6467000000, 1.6746091357, 1.6878733390, 1.6878733390};
    static const Spline s = {low,
                             high,
                             8,
                             spline_forward(rrt_spline(), 0.18 * std::pow(2.0, -6.5)),
                             0.02,
                             spline_forward(rrt_spline(), 0.18),
                             4.8,
                             spline_forward(rrt_spline(), 0.18 * std::pow(2.0, 6.5)),
                             48.0,
                             0.0,
                             0.04};
    return s;
}

// --- RRT helpers: glow and red modifier ---

inline double max3(const Vec3& c) { return std::max({c[0], c[1], c[2]}); }
inline double min3(const Vec3& c) { return std::min({c[0], c[1], c[2]}); }

inline double rgb_saturation(const Vec3& c) {
    // Spread of the channels over the largest. The floors keep zero or negative channels from
    // making the ratio negative or infinite; for example, (0.5, 0.25, 0) gives (0.5 - 1e-10) /
    // 0.5, about 1.
    return (std::max(max3(c), 1e-10) - std::max(min3(c), 1e-10)) / std::max(max3(c), 1e-2);
}

inline double rgb_yc(const Vec3& c) {
    const double chroma = std::sqrt(std::max(0.0, c[2] * (c[2] - c[1]) + c[1] * (c[1] - c[0]) + c[0] * (c[0] - c[2])));
    return (c[0] + c[1] + c[2] + 1.75 * chroma) / 3.0;
}

inline double sigmoid_shaper(double x) {
    // Smooth step from 0 to 1 over x in -2..2. It gives 0.5 at x = 0, and x = 1 gives t = 0.5, so
    // (1 + 0.75) / 2 = 0.875.
    const double t = std::max(1.0 - std::fabs(x / 2.0), 0.0);
    const double sign = x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0;
    return (1.0 + sign * (1.0 - t * t)) / 2.0;
}

inline double glow_forward(double yc, double gain, double mid) {
    // The middle formula meets both ends: yc = 2/3 mid gives gain * (1.5 - 0.5) = gain, and yc = 2
    // mid gives 0.
    if (yc <= 2.0 / 3.0 * mid) return gain;
    if (yc >= 2.0 * mid) return 0.0;
    return gain * (mid / yc - 0.5);
}

inline double glow_inverse(double yc, double gain, double mid) {
    // The lower threshold is scaled by 1 + gain because forward glow multiplied dark values by 1 +
    // gain. Returning -gain / (1 + gain) makes 1 + result equal 1 / (1 + gain).
    if (yc <= (1.0 + gain) * 2.0 / 3.0 * mid) return -gain / (1.0 + gain);
    if (yc >= 2.0 * mid) return 0.0;
    return gain * (mid / yc - 0.5) / (gain / 2.0 - 1.0);
}

// Hue in degrees, centred on red (-180..180); NaN for greys, which then take no red modification.
inline double centred_hue(const Vec3& c) {
    if (c[0] == c[1] && c[1] == c[2]) return std::numeric_limits<double>::quiet_NaN();
    // Red (1,0,0) gives atan2(0, 2) = 0, green about 120 and blue about -120. The two adjustments
    // fold the result into -180..180.
    double hue = std::atan2(std::sqrt(3.0) * (c[1] - c[2]), 2.0 * c[0] - c[1] - c[2]) * 180.0 / M_PI;
    if (hue < 0.0) hue += 360.0;
    if (hue > 180.0) hue -= 360.0;
    return hue;
}

// Uniform cubic B-spline bump of full width `width` degrees, peak 1.
inline double cubic_basis_shaper(double x, double width) {
    if (!(x > -width / 2.0 && x < width / 2.0)) return 0.0;
    // Splits the width into four quarter-width segments. Width 135 and x = 0 give coord 2, j = 2
    // and t = 0, so y = 4/6, which times 1.5 is the peak 1.
    const double coord = (x + width / 2.0) * 4.0 / width;
    const int j = static_cast<int>(coord);
    const double t = coord - j;
    double y;
    switch (j) {
    case 3: y = (-t * t * t + 3.0 * t * t - 3.0 * t + 1.0) / 6.0; break;
    case 2: y = (3.0 * t * t * t - 6.0 * t * t + 4.0) / 6.0; break;
    case 1: y = (-3.0 * t * t * t + 3.0 * t * t + 3.0 * t + 1.0) / 6.0; break;
    case 0: y = t * t * t / 6.0; break;
    default: y = 0.0;
    }
    return y * 1.5;
}

constexpr double glow_gain = 0.05, glow_mid = 0.08;
constexpr double red_scale = 0.82, red_pivot = 0.03, red_width = 135.0;
constexpr double rrt_saturation = 0.96, odt_saturation = 0.93;
constexpr double dim_surround_gamma = 0.9811;
constexpr double cinema_white = 48.0, cinema_black = 0.02;
constexpr double display_gamma = 2.4;

inline Vec3 clamp3(Vec3 c, double lo, double hi) {
    for (double& v : c) v = std::clamp(v, lo, hi);
    return c;
}

// ACES -> OCES
inline Vec3 rrt(Vec3 aces) {
    const double sat = rgb_saturation(aces);
    // The glow gain ramps with saturation through the sigmoid centred on sat 0.4. A grey has sat
    // 0, giving sigmoid(-2) = 0 and no glow.
    const double glow = 1.0 + glow_forward(rgb_yc(aces), glow_gain * sigmoid_shaper((sat - 0.4) / 0.2), glow_mid);
    for (double& v : aces) v *= glow;

    const double weight = cubic_basis_shaper(centred_hue(aces), red_width);
    // Pulls red toward red_pivot. The weight is 0 for greys (NaN hue) and for hues 67.5 degrees or
    // more from red.
    aces[0] += weight * sat * (red_pivot - aces[0]) * (1.0 - red_scale);

    aces = clamp3(aces, 0.0, std::numeric_limits<double>::infinity());
    Vec3 rgb = mul(saturation_matrix(rrt_saturation), clamp3(mul(ap0_to_ap1(), aces), 0.0, half_max));
    for (double& v : rgb) v = spline_forward(rrt_spline(), v);
    return mul(ap1_to_ap0(), rgb);
}

// OCES -> ACES
inline Vec3 rrt_inverse(const Vec3& oces) {
    Vec3 rgb = mul(ap0_to_ap1(), oces);
    for (double& v : rgb) v = spline_reverse(rrt_spline(), v);
    rgb = clamp3(mul(inverse(saturation_matrix(rrt_saturation)), rgb), 0.0, half_max);
    Vec3 aces = clamp3(mul(ap1_to_ap0(), rgb), 0.0, half_max);

    const double hue = centred_hue(aces);
    const double weight = cubic_basis_shaper(hue, red_width);
    // The smallest channel is green for negative hues and blue for positive ones. Putting sat = (r
    // - min) / r into the forward update and multiplying by r gives a r^2 + b r + c = 0, which is
    // solved below.
    const double min_channel = hue < 0.0 ? aces[1] : aces[2];
    const double a = weight * (1.0 - red_scale) - 1.0;
    const double b = aces[0] - weight * (red_pivot + min_channel) * (1.0 - red_scale);
    const double c = weight * red_pivot * min_channel * (1.0 - red_scale);
    aces[0] = (-b - std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);

    const double sat = rgb_saturation(aces);
    // Glow was applied first, so it is undone last. Saturation is unchanged by the uniform glow
    // scale, while yc here is the glowed value that glow_inverse's thresholds are written for.
    const double glow = 1.0 + glow_inverse(rgb_yc(aces), glow_gain * sigmoid_shaper((sat - 0.4) / 0.2), glow_mid);
    for (double& v : aces) v *= glow;
    return aces;
}

// Luminance of AP1 RGB raised to a power at constant chromaticity (dim <-> dark surround).
inline Vec3 surround_gamma(const Vec3& rgb, double gamma) {
    static const Mat3 to_xyz = rgb_to_xyz(aces_ap1_gamut), from_xyz = inverse(to_xyz);
    const Vec3 xyz = mul(to_xyz, rgb);
    double sum = xyz[0] + xyz[1] + xyz[2];
    // For black input, the substitute sum keeps x and y at 0, and safe_y keeps the divisions
    // finite, so black maps to black.
    if (sum == 0.0) sum = 1e-10;
    const double x = xyz[0] / sum, y = xyz[1] / sum;
    const double big_y = std::pow(std::clamp(xyz[1], 0.0, half_max), gamma);
    const double safe_y = std::max(y, 1e-10);
    return mul(from_xyz, Vec3{x * big_y / safe_y, big_y, (1.0 - x - y) * big_y / safe_y});
}

inline const Mat3& ap1_to_rec709() {
    static const Mat3 m = gamut_to_gamut(aces_ap1_gamut, rec709_gamut);
    return m;
}

// OCES -> Rec.709 code values
inline Vec3 odt_rec709(const Vec3& oces) {
    Vec3 rgb = mul(ap0_to_ap1(), oces);
    // Maps spline output from 0.02..48 onto 0..1, so cinema black becomes 0 and the 48-nit peak
    // becomes 1.
    for (double& v : rgb) v = (spline_forward(odt_spline_48nits(), v) - cinema_black) / (cinema_white - cinema_black);
    rgb = mul(saturation_matrix(odt_saturation), surround_gamma(rgb, dim_surround_gamma));
    Vec3 display = clamp3(mul(ap1_to_rec709(), rgb), 0.0, 1.0);
    for (double& v : display) v = std::pow(v, 1.0 / display_gamma);
    return display;
}

// Rec.709 code values -> OCES
inline Vec3 odt_rec709_inverse(const Vec3& code) {
    Vec3 display;
    for (int i = 0; i < 3; ++i) display[i] = std::pow(std::max(code[i], 0.0), display_gamma);
    Vec3 rgb = mul(inverse(saturation_matrix(odt_saturation)), mul(inverse(ap1_to_rec709()), display));
    rgb = surround_gamma(rgb, 1.0 / dim_surround_gamma);
    // Undoes the black/white normalisation before the 48-nit spline. Values outside 0.02..48 come
    // back as that spline's end points.
    for (double& v : rgb) v = spline_reverse(odt_spline_48nits(), v * (cinema_white - cinema_black) + cinema_black);
    return mul(ap1_to_ap0(), rgb);
}

// Takes scene-linear AP0 and returns Rec.709 code values in 0..1. The inverse composes the two
// inverses in the opposite order.
inline Vec3 output_transform_rec709(const Vec3& aces) { return odt_rec709(rrt(aces)); }
inline Vec3 output_transform_rec709_inverse(const Vec3& code) { return rrt_inverse(odt_rec709_inverse(code)); }

} // namespace quenatix::lutgen::aces
