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
