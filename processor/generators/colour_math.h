#pragma once
// 3x3 colour matrices of the LUT generator: RGB <-> XYZ from published primaries, Bradford adaptation,
// and the conversion between two RGB gamuts. Double precision throughout; the LUTs are stored as floats.
#include <array>

namespace quenatix::lutgen {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

inline Vec3 mul(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

inline Mat3 mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

inline Mat3 inverse(const Mat3& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Mat3 r;
    r[0] = {(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det};
    r[1] = {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det};
    r[2] = {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det};
    return r;
}

// XYZ of a chromaticity at Y = 1.
inline Vec3 xyz_of(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

struct Gamut {
    double rx, ry, gx, gy, bx, by, wx, wy;
};

// Published primaries and whites.
constexpr Gamut rec709_gamut = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
constexpr Gamut aces_ap0_gamut = {0.7347, 0.2653, 0.0, 1.0, 0.0001, -0.0770, 0.32168, 0.33767};
constexpr Gamut aces_ap1_gamut = {0.713, 0.293, 0.165, 0.830, 0.128, 0.044, 0.32168, 0.33767};
constexpr Gamut davinci_wide_gamut = {0.8000, 0.3130, 0.1682, 0.9877, 0.0790, -0.1155, 0.3127, 0.3290};

// RGB -> XYZ: the primaries scaled so that RGB (1, 1, 1) is the white at Y = 1.
inline Mat3 rgb_to_xyz(const Gamut& g) {
    const Vec3 r = xyz_of(g.rx, g.ry), gr = xyz_of(g.gx, g.gy), b = xyz_of(g.bx, g.by);
    const Mat3 p = {{{r[0], gr[0], b[0]}, {r[1], gr[1], b[1]}, {r[2], gr[2], b[2]}}};
    const Vec3 s = mul(inverse(p), xyz_of(g.wx, g.wy));
    Mat3 m = p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] *= s[j];
    return m;
}

// Bradford chromatic adaptation of XYZ from one white to another.
inline Mat3 bradford(double from_x, double from_y, double to_x, double to_y) {
    const Mat3 cone = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Vec3 s = mul(cone, xyz_of(from_x, from_y)), d = mul(cone, xyz_of(to_x, to_y));
    Mat3 scale{};
    for (int i = 0; i < 3; ++i) scale[i][i] = d[i] / s[i];
    return mul(inverse(cone), mul(scale, cone));
}

// Linear RGB of one gamut into linear RGB of another, whites adapted with Bradford where they differ.
// Rows are renormalised to sum to one so that greys stay exactly grey despite rounding.
inline Mat3 gamut_to_gamut(const Gamut& from, const Gamut& to) {
    Mat3 m = mul(inverse(rgb_to_xyz(to)), mul(bradford(from.wx, from.wy, to.wx, to.wy), rgb_to_xyz(from)));
    for (auto& row : m) {
        const double sum = row[0] + row[1] + row[2];
        for (double& v : row) v /= sum;
    }
    return m;
}

} // namespace quenatix::lutgen
