// A test bundle of a wider tool set than the registered effect: the input page with its source
// choice, exposure and white balance, defringe on by default, and the blue compensation hidden.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_tool_set(
        ids, "com.quenatix.test.tolvenmark_wide", "Quenatix Tolvenmark Wide", "A wider tool set for tests",
        bits::input | bits::camera_source | bits::defringe | bits::halation, bits::defringe | bits::halation);
}

} // namespace OFX::Plugin
