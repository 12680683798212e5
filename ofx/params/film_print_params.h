/*
 * Names the print correction and colour head parameters, which share this header but sit on two
 * pages.
 */
#pragma once
// Names of the film print page's parameters (print correction and colour head), for its describe and
// fetch and for the tests.
#include "ofx/params/options_params.h"

namespace quenatix::ofx::film_print_params {

// The instance counts this page's record as present when the film_print bit is set together with
// print_correction or film_breath.
inline constexpr char page[] = "printCorrectionGroup";
// with the print-media bit
inline constexpr char profile_list[] = "printProfileList";
// Same name as the options button, so the instance's changedParam answers it by starting the
// download helper and calling each context's on_download.
inline constexpr const char* download_button = options_params::print_download_button;
inline constexpr char target_white[] = "printIndexISO";
inline constexpr char profile_hash[] = "printProfileHash";

inline constexpr char exposure[] = "printCorrectionExposure";
inline constexpr char contrast[] = "printCorrectionContrast";
inline constexpr char color_density[] = "printCorrectionColorDensity";
inline constexpr char saturation[] = "printCorrectionSaturation";
inline constexpr char film_emulation[] = "printCorrectionFilmEmulation";
inline constexpr char enabled[] = "printCorrectionEnabled";

// Its record is present under film_print with color_head or film_breath, independent of the print
// correction page.
inline constexpr char color_head_page[] = "colorHeadGroup";
inline constexpr char yellow[] = "slideColorHeadYellow";
inline constexpr char magenta[] = "slideColorHeadMagenta";
inline constexpr char cyan[] = "slideColorHeadCyan";
inline constexpr char gang[] = "colorHeadGang";
inline constexpr char shadows[] = "colorHeadShadowsHue";
inline constexpr char midtones[] = "colorHeadMidtonesHue";
inline constexpr char highlights[] = "colorHeadHighlightsHue";
inline constexpr char preserve_exposure[] = "colorHeadPreserveExposure";
inline constexpr char impact[] = "colorHeadImpact";
inline constexpr char color_head_enabled[] = "colorHeadEnabled";

} // namespace quenatix::ofx::film_print_params
