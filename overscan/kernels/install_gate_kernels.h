#pragma once
// Hands the frame chain the makers of the film-gate kernels (overscan, film damage, gate weave). A
// bundle's registration calls it before the first instance renders; tests that render these tools
// call it in their set-up.
namespace quenatix {

void install_gate_kernels();

} // namespace quenatix
