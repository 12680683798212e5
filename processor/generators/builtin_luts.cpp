// Writes the eight built-in 65x65x65 colour-space LUTs, one blob after another:
// u64 size, u64 channels, then size^3 RGBA float entries with red fastest.
//
// Working values are Rec.709 primaries with a 2.2 power encoding (the "rec_709_g22" space the frame
// chain works in). A forward LUT maps working values into the named encoding, an inverse LUT maps the
// named encoding back; forward after inverse is the identity wherever the working range can hold it.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 mul(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 mul(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

Mat3 inverse(const Mat3& m) {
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

Vec3 xyz_of(double x, double y) { return {x / y, 1.0, (1.0 - x - y) / y}; }

struct Gamut {
    double rx, ry, gx, gy, bx, by, wx, wy;
};

// RGB -> XYZ from the primaries' and white's chromaticities.
Mat3 rgb_to_xyz(const Gamut& g) {
    const Vec3 r = xyz_of(g.rx, g.ry), gr = xyz_of(g.gx, g.gy), b = xyz_of(g.bx, g.by);
    const Mat3 p = {{{r[0], gr[0], b[0]}, {r[1], gr[1], b[1]}, {r[2], gr[2], b[2]}}};
    const Vec3 s = mul(inverse(p), xyz_of(g.wx, g.wy));
    Mat3 m = p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] *= s[j];
    return m;
}

// Bradford adaptation between two whites.
Mat3 bradford(double sx, double sy, double dx, double dy) {
    const Mat3 b = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Vec3 s = mul(b, xyz_of(sx, sy)), d = mul(b, xyz_of(dx, dy));
    Mat3 scale{};
    for (int i = 0; i < 3; ++i) scale[i][i] = d[i] / s[i];
    return mul(inverse(b), mul(scale, b));
}

// Matrix taking linear working RGB into linear RGB of the target gamut, white mapped to white.
Mat3 working_to(const Gamut& target) {
    const Gamut rec709 = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
    Mat3 m = mul(inverse(rgb_to_xyz(target)),
                 mul(bradford(rec709.wx, rec709.wy, target.wx, target.wy), rgb_to_xyz(rec709)));
    for (auto& row : m) {  // remove rounding so that greys stay exactly grey
        const double sum = row[0] + row[1] + row[2];
        for (double& v : row) v /= sum;
    }
    return m;
}

double decode_working(double v) { return v <= 0.0 ? 0.0 : std::pow(v, 2.2); }
double encode_working(double v) { return v <= 0.0 ? 0.0 : std::min(1.0, std::pow(v, 1.0 / 2.2)); }

// ACEScct
double acescct_encode(double lin) {
    return lin <= 0.0078125 ? 10.5402377416545 * lin + 0.0729055341958355 : (std::log2(lin) + 9.72) / 17.52;
}
double acescct_decode(double v) {
    return v <= 0.155251141552511 ? (v - 0.0729055341958355) / 10.5402377416545 : std::exp2(v * 17.52 - 9.72);
}

// DaVinci Intermediate
constexpr double di_a = 0.0075, di_b = 7.0, di_c = 0.07329248, di_m = 10.44426855;
constexpr double di_lin_cut = 0.00262409, di_log_cut = 0.02740668;
double di_encode(double lin) { return lin <= di_lin_cut ? lin * di_m : (std::log2(lin + di_a) + di_b) * di_c; }
double di_decode(double v) { return v <= di_log_cut ? v / di_m : std::exp2(v / di_c - di_b) - di_a; }

// Kodak Cineon printing density: black at code 95, white at 685, 0.002 density per code, gamma 0.6.
const double cineon_black = std::pow(10.0, (95.0 - 685.0) * 0.002 / 0.6);
double cineon_encode(double lin) {
    const double v = lin * (1.0 - cineon_black) + cineon_black;
    return (685.0 + std::log10(std::max(v, 1e-10)) * 0.6 / 0.002) / 1023.0;
}
double cineon_decode(double code) {
    return (std::pow(10.0, (code * 1023.0 - 685.0) * 0.002 / 0.6) - cineon_black) / (1.0 - cineon_black);
}

using Transform = std::function<Vec3(const Vec3&)>;

Transform forward(const Mat3& to_gamut, double (*encode)(double)) {
    return [to_gamut, encode](const Vec3& w) {
        const Vec3 lin = mul(to_gamut, Vec3{decode_working(w[0]), decode_working(w[1]), decode_working(w[2])});
        return Vec3{encode(lin[0]), encode(lin[1]), encode(lin[2])};
    };
}

Transform inverse(const Mat3& to_gamut, double (*decode)(double)) {
    const Mat3 back = inverse(to_gamut);
    return [back, decode](const Vec3& v) {
        const Vec3 lin = mul(back, Vec3{decode(v[0]), decode(v[1]), decode(v[2])});
        return Vec3{encode_working(lin[0]), encode_working(lin[1]), encode_working(lin[2])};
    };
}

double gamma22_encode(double lin) { return lin <= 0.0 ? 0.0 : std::pow(lin, 1.0 / 2.2); }
double gamma22_decode(double v) { return decode_working(v); }

void write_lut(std::FILE* out, const Transform& transform) {
    constexpr std::uint64_t size = 65, channels = 4;
    std::fwrite(&size, sizeof size, 1, out);
    std::fwrite(&channels, sizeof channels, 1, out);
    std::vector<float> entries(size * size * size * channels);
    std::size_t i = 0;
    for (std::uint64_t b = 0; b < size; ++b)
        for (std::uint64_t g = 0; g < size; ++g)
            for (std::uint64_t r = 0; r < size; ++r) {
                const double d = static_cast<double>(size - 1);
                Vec3 v = transform({r / d, g / d, b / d});
                if (r == g && g == b) v[1] = v[2] = v[0];  // greys stay exactly grey
                entries[i++] = static_cast<float>(v[0]);
                entries[i++] = static_cast<float>(v[1]);
                entries[i++] = static_cast<float>(v[2]);
                entries[i++] = 1.0f;
            }
    std::fwrite(entries.data(), sizeof(float), entries.size(), out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const Gamut ap1 = {0.713, 0.293, 0.165, 0.830, 0.128, 0.044, 0.32168, 0.33767};
    const Gamut dwg = {0.8000, 0.3130, 0.1682, 0.9877, 0.0790, -0.1155, 0.3127, 0.3290};
    const Mat3 identity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const Mat3 to_ap1 = working_to(ap1), to_dwg = working_to(dwg);

    const Transform luts[8] = {
        forward(to_ap1, acescct_encode),  inverse(to_ap1, acescct_decode),  // ACEScct (AP1)
        forward(to_dwg, gamma22_encode),  inverse(to_dwg, gamma22_decode),  // DaVinci Wide Gamut, Rec.709 curve
        forward(to_dwg, di_encode),       inverse(to_dwg, di_decode),       // DaVinci Wide Gamut / Intermediate
        inverse(identity, cineon_decode), forward(identity, cineon_encode), // Cineon log -> working, working -> log
    };

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    for (const auto& lut : luts) write_lut(out, lut);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
