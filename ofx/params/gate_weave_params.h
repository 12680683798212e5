#pragma once
// Names of the gate weave page's parameters, for its describe and fetch and for the tests.
namespace quenatix::ofx::gate_weave_params {

inline constexpr char page[] = "gateWeave";
inline constexpr char profile_selector[] = "gateWeaveProfileSelector";
inline constexpr char period[] = "gateWeavePeriod";
inline constexpr char offset_x[] = "gateWeaveOffset_x";
inline constexpr char offset_y[] = "gateWeaveOffset_y";
inline constexpr char rotation[] = "gateWeaveRotate";
inline constexpr char impact[] = "gateWeaveImpact";
inline constexpr char keep_size[] = "gateWeaveKeepSize";
inline constexpr char enabled[] = "gateWeaveEnabled";

} // namespace quenatix::ofx::gate_weave_params
