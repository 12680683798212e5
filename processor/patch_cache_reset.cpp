/*
 * Holds the installed reset function in an atomic pointer, so installing, reading and running it
 * from different threads needs no lock.
 */
#include "processor/patch_cache_reset.h"

#include <atomic>

namespace quenatix::processor {

namespace {
std::atomic<PatchCacheReset> installed_reset{nullptr};
}

void set_patch_cache_reset(PatchCacheReset reset) { installed_reset.store(reset); }

PatchCacheReset get_patch_cache_reset() { return installed_reset.load(); }

void reset_patch_cache() {
    // The pointer is loaded once, so a reset removed after the load still runs this time.
    if (PatchCacheReset reset = installed_reset.load()) reset();
}

} // namespace quenatix::processor
