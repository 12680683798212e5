#pragma once
// Names of the halation page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::halation_params {

inline constexpr char page[] = "halationGroup";
inline constexpr char profile_selector[] = "halationProfileSelector";
inline constexpr char threshold_low[] = "halationExposureThresholdLow";
inline constexpr char threshold_high[] = "halationExposureThresholdHigh";
inline constexpr char smoothness[] = "halationEdgeBlending";
inline constexpr char local_diffusion[] = "halationDiffusion";
inline constexpr char global_diffusion[] = "halationSaveLights";
inline constexpr char power[] = "halationPower";
inline constexpr char hue[] = "halationHue";
inline constexpr char blue_compensation[] = "halationDefringe";
inline constexpr char opacity[] = "halationOpacity";
inline constexpr char mask_mode[] = "halationMaskMode";
inline constexpr char enabled[] = "halationEnabled";

} // namespace quenatix::ofx::halation_params
