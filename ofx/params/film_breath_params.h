#pragma once
// Names of the film breath page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::film_breath_params {

inline constexpr char page[] = "filmBreath";
inline constexpr char profile_selector[] = "filmBreathProfileSelector";
inline constexpr char period[] = "filmBreathPeriod";
inline constexpr char exposure[] = "filmBreathExposure";
inline constexpr char contrast[] = "filmBreathContrast";
inline constexpr char color[] = "filmBreathColor";
inline constexpr char impact[] = "filmBreathImpact";
inline constexpr char enabled[] = "filmBreathEnabled";

} // namespace quenatix::ofx::film_breath_params
