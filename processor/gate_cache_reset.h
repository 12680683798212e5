#pragma once
// The film-gate texture cache lives with the gate kernels, above the frame chain; the overscan page
// empties it when the user switches the tool off. The gate library installs the reset here, as it
// installs its kernels' makers.
namespace quenatix::processor {

using GateCacheReset = void (*)();

// Installs the reset for the whole process; null removes it.
void set_gate_cache_reset(GateCacheReset reset);
GateCacheReset get_gate_cache_reset();
// Runs the installed reset; nothing when none is installed.
void reset_gate_cache();

} // namespace quenatix::processor
