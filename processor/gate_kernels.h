#pragma once
// The film-gate kernels (overscan, film damage, gate weave) are built above the frame chain, on its
// kernels, so the stages cannot name their classes. The gate library installs a maker for each when
// the bundle registers (and the tests that render them install them the same way); a stage asks for
// its gate kernels here and holds them as plain kernels. Each made kernel also derives StateOptions,
// through which the stage hands it every frame's state; the overscan kernel derives OverscanMask too.
// So does the film damage kernel: OverscanMask::set_mask hands it the overscan kernel's damage mask.
#include <memory>
#include <string>

#include "gpu/kernel.h"
#include "state/state.h"

namespace quenatix::processor {

enum class GateKernel { overscan, film_damage, gate_weave };

using GateKernelMaker = std::shared_ptr<Kernel> (*)(const void* command_queue, const State& state,
                                                    bool wait_until_completed, const std::string& library_path);

// Installs the maker of one kind for the whole process; null removes it.
void set_gate_kernel_maker(GateKernel kind, GateKernelMaker maker);
bool has_gate_kernel_maker(GateKernel kind);

// The kernel of one kind, or null when no maker is installed.
std::shared_ptr<Kernel> make_gate_kernel(GateKernel kind, const void* command_queue, const State& state,
                                         bool wait_until_completed, const std::string& library_path);

} // namespace quenatix::processor
