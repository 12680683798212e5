// A test bundle of the film-look tool set: the input tool with CA reduction, film profile, film expand,
// film print with its print medium and colour head, halation, output and film compression.
#include "ofx/plugin_registration.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_film_look", "Quenatix Tolvenmark Film Look",
                                     "The film-look tools for tests",
                                     0x1 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200 | 0x10000 | 0x40000, 0x200);
}

} // namespace OFX::Plugin
