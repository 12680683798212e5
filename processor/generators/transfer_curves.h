#pragma once
// Published transfer curves of the built-in LUTs, scalar, double precision.
#include <algorithm>
#include <cmath>

namespace quenatix::lutgen {

// ITU-R BT.709 camera curve (the working space's encoding of scene light).
inline double bt709_encode(double lin) {
    return lin < 0.018 ? 4.5 * lin : 1.099 * std::pow(lin, 0.45) - 0.099;
}
inline double bt709_decode(double v) {
    return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45);
}

// ACEScct (Academy S-2016-001).
inline double acescct_encode(double lin) {
    return lin <= 0.0078125 ? 10.5402377416545 * lin + 0.0729055341958355 : (std::log2(lin) + 9.72) / 17.52;
}
inline double acescct_decode(double v) {
    return v <= 0.155251141552511 ? (v - 0.0729055341958355) / 10.5402377416545 : std::exp2(v * 17.52 - 9.72);
}

// DaVinci Intermediate (Blackmagic Design, DaVinci Wide Gamut Intermediate).
namespace davinci {
constexpr double a = 0.0075, b = 7.0, c = 0.07329248, m = 10.44426855;
constexpr double lin_cut = 0.00262409, log_cut = 0.02740668;
} // namespace davinci
inline double davinci_intermediate_encode(double lin) {
    using namespace davinci;
    return lin <= lin_cut ? lin * m : (std::log2(lin + a) + b) * c;
}
inline double davinci_intermediate_decode(double v) {
    using namespace davinci;
    return v <= log_cut ? v / m : std::exp2(v / c - b) - a;
}

// Kodak Cineon printing density, 10-bit codes normalised to 0..1: reference black at code 95, reference
// white (linear 1.0) at 685, 0.002 density per code, negative gamma 0.6; linear 0 lands on code 95.
namespace cineon {
constexpr double black_code = 95.0, white_code = 685.0, density_per_code = 0.002, film_gamma = 0.6;
inline double offset() { return std::pow(10.0, (black_code - white_code) * density_per_code / film_gamma); }
} // namespace cineon
inline double cineon_encode(double lin) {
    using namespace cineon;
    const double exposure = std::max(lin * (1.0 - offset()) + offset(), 1e-10);
    return (white_code + std::log10(exposure) * film_gamma / density_per_code) / 1023.0;
}
inline double cineon_decode(double code) {
    using namespace cineon;
    return (std::pow(10.0, (code * 1023.0 - white_code) * density_per_code / film_gamma) - offset()) /
           (1.0 - offset());
}

} // namespace quenatix::lutgen
