/*
 * Registers with the processor the factories for the overscan, film-damage and gate-weave kernels,
 * plus a hook that resets the shared gate texture cache. Each factory builds its kernel with no
 * source or destination and passes the queue, state, wait flag and library path through unchanged.
 */
#include "overscan/kernels/install_gate_kernels.h"

#include "overscan/kernels/film_damage_kernel.h"
#include "overscan/kernels/gate_weave_kernel.h"
#include "overscan/kernels/gates_cache.h"
#include "overscan/kernels/overscan_kernel.h"
#include "processor/gate_cache_reset.h"
#include "processor/gate_kernels.h"

namespace quenatix {

namespace {

std::shared_ptr<Kernel> make_overscan(const void* queue, const State& state, bool wait, const std::string& library) {
    return std::make_shared<OverscanKernel>(queue, state, nullptr, nullptr, wait, library);
}

// Forwards to the cache returned by get_gates_cache, so a reset requested by the processor reaches
// the same cache that OverscanAssembler fills.
void reset_gates_cache() { impl::get_gates_cache()->reset_locked(); }

std::shared_ptr<Kernel> make_film_damage(const void* queue, const State& state, bool wait, const std::string& library) {
    return std::make_shared<FilmDamageKernel>(queue, state, nullptr, nullptr, wait, library);
}

std::shared_ptr<Kernel> make_gate_weave(const void* queue, const State& state, bool wait, const std::string& library) {
    return std::make_shared<GateWeaveKernel>(queue, state, nullptr, nullptr, wait, library);
}

} // namespace

void install_gate_kernels() {
    // Each gate kernel adds its maker here as it lands.
    processor::set_gate_kernel_maker(processor::GateKernel::overscan, make_overscan);
    // The reset hook is registered together with the overscan maker, since that kernel is the one
    // that fills the gate cache.
    processor::set_gate_cache_reset(reset_gates_cache);
    processor::set_gate_kernel_maker(processor::GateKernel::film_damage, make_film_damage);
    processor::set_gate_kernel_maker(processor::GateKernel::gate_weave, make_gate_weave);
}

} // namespace quenatix
