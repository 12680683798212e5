/*
 * Keeps one process-wide reset function in an atomic pointer. reset_gate_cache loads it once, so a
 * concurrent removal cannot make it call null.
 */
#include "processor/gate_cache_reset.h"

#include <atomic>

namespace quenatix::processor {

namespace {
std::atomic<GateCacheReset> installed_reset{nullptr};
}

void set_gate_cache_reset(GateCacheReset reset) { installed_reset.store(reset); }

GateCacheReset get_gate_cache_reset() { return installed_reset.load(); }

void reset_gate_cache() {
    if (GateCacheReset reset = installed_reset.load()) reset();
}

} // namespace quenatix::processor
