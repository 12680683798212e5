#pragma once
// Names of the output page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::output_params {

inline constexpr char page[] = "outputGroup";
inline constexpr char impact[] = "outputImpact";

} // namespace quenatix::ofx::output_params
