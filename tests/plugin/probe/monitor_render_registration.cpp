// A test bundle with the monitor page (false colours and clipping colours) beside the registered
// effect's input and halation.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    const std::uint32_t tools = bits::input | bits::defringe | bits::halation | bits::monitor_colors;
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_monitor_render",
                                     "Quenatix Tolvenmark Monitor Render", "The monitor page for tests",
                                     static_cast<std::int32_t>(tools), static_cast<std::int32_t>(bits::halation));
}

} // namespace OFX::Plugin
