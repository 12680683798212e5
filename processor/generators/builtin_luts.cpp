// Writes the eight built-in 65x65x65 colour-space LUTs, one blob after another:
// u64 size, u64 channels, then size^3 RGBA float entries with red fastest.
//
// Working values are Rec.709 video code values: Rec.709 primaries, scene light encoded with the BT.709
// camera curve. The ACEScct pair renders through the ACES 1.0 Rec.709 output transform instead (and
// its inverse), whose display code values (BT.1886, gamma 2.4) are the working values of that pair.
// Grid point i of every axis stands for the input value i / 64.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "aces_output.h"
#include "colour_math.h"
#include "transfer_curves.h"

namespace {

using namespace quenatix::lutgen;
using Transform = std::function<Vec3(const Vec3&)>;

Vec3 apply(double (*curve)(double), Vec3 v) {
    for (double& c : v) c = curve(c);
    return v;
}

Vec3 clamp_unit(Vec3 v) { return aces::clamp3(v, 0.0, 1.0); }

// Working code values into `gamut` encoded by `encode`.
Transform from_working(const Gamut& gamut, double (*encode)(double)) {
    const Mat3 to_gamut = gamut_to_gamut(rec709_gamut, gamut);
    return [to_gamut, encode](const Vec3& w) { return apply(encode, mul(to_gamut, apply(bt709_decode, w))); };
}

// `gamut` encoded by `decode`'s inverse into working code values; what Rec.709 cannot hold is clipped.
Transform to_working(const Gamut& gamut, double (*decode)(double)) {
    const Mat3 to_rec709 = gamut_to_gamut(gamut, rec709_gamut);
    return [to_rec709, decode](const Vec3& v) {
        return apply(bt709_encode, clamp_unit(mul(to_rec709, apply(decode, v))));
    };
}

// Rec.709 display code values -> ACEScct (AP1) through the inverse ACES output transform.
Vec3 aces_cct_from_display(const Vec3& code) {
    return apply(acescct_encode, mul(aces::ap0_to_ap1(), aces::output_transform_rec709_inverse(code)));
}

// ACEScct (AP1) -> Rec.709 display code values through the ACES output transform.
Vec3 display_from_aces_cct(const Vec3& cct) {
    return aces::output_transform_rec709(mul(aces::ap1_to_ap0(), apply(acescct_decode, cct)));
}

void write_lut(std::FILE* out, const Transform& transform) {
    constexpr std::uint64_t size = 65, channels = 4;
    std::fwrite(&size, sizeof size, 1, out);
    std::fwrite(&channels, sizeof channels, 1, out);
    std::vector<float> entries(size * size * size * channels);
    std::size_t i = 0;
    const double step = 1.0 / static_cast<double>(size - 1);
    for (std::uint64_t b = 0; b < size; ++b)
        for (std::uint64_t g = 0; g < size; ++g)
            for (std::uint64_t r = 0; r < size; ++r) {
                Vec3 v = transform({r * step, g * step, b * step});
                // Greys map to greys; only the last bits of the matrices' rounding could part them.
                if (r == g && g == b) v[1] = v[2] = v[0];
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
    // In storage order. A forward LUT maps working values into the named space, an inverse LUT back;
    // the Cineon pair is stored the other way round (its forward LUT decodes the log codes).
    const Transform luts[8] = {
        aces_cct_from_display,
        display_from_aces_cct,
        from_working(davinci_wide_gamut, bt709_encode),
        to_working(davinci_wide_gamut, bt709_decode),
        from_working(davinci_wide_gamut, davinci_intermediate_encode),
        to_working(davinci_wide_gamut, davinci_intermediate_decode),
        to_working(rec709_gamut, cineon_decode),
        from_working(rec709_gamut, cineon_encode),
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
