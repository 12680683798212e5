#pragma once
// Names of the vignette page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::vignette_params {

inline constexpr char page[] = "vignetteGroup";
inline constexpr char exposure[] = "vignetteExposure";
inline constexpr char size[] = "vignetteGradientSize";
inline constexpr char feather[] = "vignetteGradientFeather";
inline constexpr char interaction[] = "vignettePositionInteraction";
inline constexpr char ratio[] = "vignetteRatio";
inline constexpr char position[] = "vignettePosition";
inline constexpr char mask_mode[] = "vignetteMaskMode";
inline constexpr char enabled[] = "vignetteEnabled";

} // namespace quenatix::ofx::vignette_params
