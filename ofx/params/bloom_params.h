#pragma once
// Names of the bloom page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::bloom_params {

inline constexpr char page[] = "bloomGroup";
inline constexpr char profile_selector[] = "bloomProfileSelector";
inline constexpr char highlights_threshold[] = "bloomHighlightsThreshold";
inline constexpr char falloff[] = "bloomFalloff";
inline constexpr char details[] = "bloomDetails";
inline constexpr char diffusion[] = "bloomDiffusionDepth";
inline constexpr char amplify[] = "bloomAmplifyBrightness";
inline constexpr char save_lights[] = "bloomLightsMaskLevel";
inline constexpr char saturation[] = "bloomSaturation";
inline constexpr char impact[] = "bloomImpact";
inline constexpr char mask_mode[] = "bloomMaskMode";
inline constexpr char enabled[] = "bloomCorrectionEnabled";

} // namespace quenatix::ofx::bloom_params
