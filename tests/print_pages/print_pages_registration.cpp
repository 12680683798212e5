// A test bundle of the profile pages: film stock with the developer and the whole print page.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_film_stock", "Quenatix Tolvenmark Film Stock",
                                     "Film stock, developer and print for tests",
                                     bits::input | bits::film_profile | bits::developer | bits::print_correction |
                                         bits::print_media | bits::color_head,
                                     bits::halation);
}

} // namespace OFX::Plugin
