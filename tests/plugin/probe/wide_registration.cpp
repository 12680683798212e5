// A test bundle of a wider tool set than the registered effect: the input page with its source
// choice, exposure and white balance, defringe on by default, and the blue compensation hidden.
#include "ofx/plugin.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    ids.push_back(new quenatix::ofx::QuenatixTolvenmarkHalationOpenCL_x86_64::v7::Factory(
        "com.quenatix.test.tolvenmark_wide", "Quenatix Tolvenmark Wide", "A wider tool set for tests",
        0x1 | 0x2 | 0x4 | 0x200, 0x4 | 0x200));
}

} // namespace OFX::Plugin
