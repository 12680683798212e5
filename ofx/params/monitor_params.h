#pragma once
// Names of the monitor page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::monitor_params {

inline constexpr char page[] = "falseColorGroup";
inline constexpr char false_colors[] = "falseColorEnabled";
inline constexpr char clipping[] = "clippingColorsEnabled";

} // namespace quenatix::ofx::monitor_params
