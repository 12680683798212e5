// A test bundle of the profile pages with fewer parts: film stock without the developer, the print
// corrections without the print list, and the colour head; film and colour head switched on by the
// main flag.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_tool_set(
        ids, "com.quenatix.test.tolvenmark_print_correction", "Quenatix Tolvenmark Print Correction",
        "Film stock, print corrections and colour head for tests",
        bits::film_profile | bits::print_correction | bits::color_head, bits::film_profile | bits::color_head);
}

} // namespace OFX::Plugin
