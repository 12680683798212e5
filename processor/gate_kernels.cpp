/*
 * Holds one atomic maker pointer per gate kernel kind, indexed by the enum's value. Kernels are
 * built through whichever maker is installed at the moment of the call.
 */
#include "processor/gate_kernels.h"

#include <array>
#include <atomic>

namespace quenatix::processor {

namespace {
std::array<std::atomic<GateKernelMaker>, 3> makers{};

std::atomic<GateKernelMaker>& slot(GateKernel kind) { return makers[static_cast<std::size_t>(kind)]; }
} // namespace

void set_gate_kernel_maker(GateKernel kind, GateKernelMaker maker) { slot(kind).store(maker); }

bool has_gate_kernel_maker(GateKernel kind) { return slot(kind).load() != nullptr; }

std::shared_ptr<Kernel> make_gate_kernel(GateKernel kind, const void* command_queue, const State& state,
                                         bool wait_until_completed, const std::string& library_path) {
    // Loaded once, so the null test and the call see the same maker even if another thread swaps
    // it.
    const GateKernelMaker maker = slot(kind).load();
    return maker ? maker(command_queue, state, wait_until_completed, library_path) : nullptr;
}

} // namespace quenatix::processor
