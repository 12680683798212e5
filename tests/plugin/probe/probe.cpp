// Test seam of the probe bundle: copies an instance's states out, so that tests can see what the
// parameter layer made of their edits. The shipped bundle has no such entry.
#include "ofx/interaction.h"
#include "ofx/support/ofxs_core.h"

extern "C" __attribute__((visibility("default"))) int quenatix_probe_state(OfxImageEffectHandle handle, int working,
                                                                          quenatix::State* out) {
    if (!OFX::Private::gEffectSuite || !handle || !out) return 1;
    OfxPropertySetHandle props = nullptr;
    if (OFX::Private::gEffectSuite->getPropertySet(handle, &props) != kOfxStatOK) return 1;
    auto* effect = static_cast<OFX::ImageEffect*>(OFX::PropertySet(props).propGetPointer(kOfxPropInstanceData, 0, false));
    auto* interaction = dynamic_cast<quenatix::ofx::Interaction*>(effect);
    if (!interaction) return 1;
    *out = working ? interaction->get_working_state() : interaction->get_effective_state();
    return 0;
}

// Counts the film-gate cache resets of the bundle; the first call starts counting (the reset that
// was installed still runs).
#include <atomic>

#include "processor/gate_cache_reset.h"

namespace {
std::atomic<int> gate_cache_resets{0};
quenatix::processor::GateCacheReset chained_reset = nullptr;

void counting_reset() {
    ++gate_cache_resets;
    if (chained_reset) chained_reset();
}
} // namespace

extern "C" __attribute__((visibility("default"))) int quenatix_probe_gate_cache_resets() {
    namespace processor = quenatix::processor;
    if (processor::get_gate_cache_reset() != &counting_reset) {
        chained_reset = processor::get_gate_cache_reset();
        processor::set_gate_cache_reset(&counting_reset);
    }
    return gate_cache_resets.load();
}

// Counts the damage-patch cache resets of the bundle, as the gate cache's above.
#include "processor/patch_cache_reset.h"

namespace {
std::atomic<int> patch_cache_resets{0};
quenatix::processor::PatchCacheReset chained_patch_reset = nullptr;

void counting_patch_reset() {
    ++patch_cache_resets;
    if (chained_patch_reset) chained_patch_reset();
}
} // namespace

extern "C" __attribute__((visibility("default"))) int quenatix_probe_patch_cache_resets() {
    namespace processor = quenatix::processor;
    if (processor::get_patch_cache_reset() != &counting_patch_reset) {
        chained_patch_reset = processor::get_patch_cache_reset();
        processor::set_patch_cache_reset(&counting_patch_reset);
    }
    return patch_cache_resets.load();
}
