/*
 * Holds the keys under which the overscan page's parameters are declared and fetched; each is an
 * inline constexpr array, so every file that includes the header shares one definition.
 */
#pragma once
// Names of the overscan page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::overscan_params {

// Unlike most pages' keys this one has no "Group" suffix; the host knows the page by this text, so
// changing it renames the page.
inline constexpr char page[] = "overscanName";
inline constexpr char gate[] = "overscanGateSelector";
inline constexpr char gate_shape[] = "overscanGateShapeShapeSelector";
inline constexpr char perforation[] = "overscanPerforationType";
inline constexpr char orientation[] = "overscanOrientation";
inline constexpr char exposure[] = "overscanExposure";
inline constexpr char scale[] = "overscanScale";
inline constexpr char lens_zoom[] = "overscanLensZoom";
inline constexpr char offset_x[] = "overscanLensOffsetX";
inline constexpr char offset_y[] = "overscanLensOffsetY";
inline constexpr char gate_defocus[] = "overscanGateDefocus";
inline constexpr char static_gate[] = "overscanGateChangingOn";
inline constexpr char flip[] = "overscanFlip";
inline constexpr char enabled[] = "overscanEnabled";

} // namespace quenatix::ofx::overscan_params
