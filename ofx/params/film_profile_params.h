#pragma once
// Names of the film profile page's parameters (film stock and developer), for its describe and fetch
// and for the tests.
#include "ofx/params/options_params.h"

namespace quenatix::ofx::film_profile_params {

inline constexpr char page[] = "profilesGroup";
inline constexpr char profile_list[] = "profileList";
inline constexpr const char* download_button = options_params::film_download_button;
inline constexpr char push_pull[] = "indexISO";
inline constexpr char enabled[] = "profileEnabled";

// with the developer bit
inline constexpr char developer_page[] = "developerGroup";
inline constexpr char contrast_gain[] = "developerContrastGain";
inline constexpr char contrast_base[] = "developerContrastBase";
inline constexpr char contrast_color[] = "developerContrastColor";
inline constexpr char color_boost[] = "developerColorBoost";
inline constexpr char developer_enabled[] = "developerEnabled";

} // namespace quenatix::ofx::film_profile_params
