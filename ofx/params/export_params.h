#pragma once
// Names of the LUT export page's parameters, for its describe and fetch and for the tests. The button
// itself is answered by the instance (options_params::export_button).
#include "ofx/params/options_params.h"

namespace quenatix::ofx::export_params {

inline constexpr char page[] = "exportGroup";
inline constexpr char disable_input_transform[] = "exportDisableInputTransform";
inline constexpr char size[] = "sizeSelector";
inline constexpr const char* button = options_params::export_button;

} // namespace quenatix::ofx::export_params
