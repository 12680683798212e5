#pragma once
// Names of the colour-chart page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::color_checker_params {

inline constexpr char page[] = "cc_Group";
inline constexpr char chart[] = "cc_Selector";
inline constexpr char enabled[] = "cc_Enabled";

} // namespace quenatix::ofx::color_checker_params
