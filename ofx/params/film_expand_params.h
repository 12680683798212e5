#pragma once
// Names of the film expand page's parameters, for its describe and fetch and for the tests.
#include "ofx/params/blur_params.h"

namespace quenatix::ofx::film_expand_params {

// The page is the blur page's: both pages declare their parameters on it.
inline constexpr const char* page = blur_params::page;
inline constexpr char black_point[] = "blackPoint";
inline constexpr char white_point[] = "whitePoint";
inline constexpr char color_mode[] = "colorMode";
inline constexpr char enabled[] = "expandEnabled";

} // namespace quenatix::ofx::film_expand_params
