#pragma once
// Names of the blur page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::blur_params {

// The film expand page declares its parameters on this page too.
inline constexpr char page[] = "blurGroup";
inline constexpr char red_radius[] = "blurRRadius";
inline constexpr char green_radius[] = "blurGRadius";
inline constexpr char blue_radius[] = "blurBRadius";
inline constexpr char gang[] = "blurGang";
inline constexpr char enabled[] = "blurEnabled";
inline constexpr char legacy[] = "blurLegacy";

} // namespace quenatix::ofx::blur_params
