// A test bundle of the plug-in code carrying the overscan page beside the registered tools, with the
// vignette that the overscan kernel draws inside its frame.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    const std::uint32_t tools = bits::input | bits::defringe | bits::halation | bits::vignette | bits::overscan;
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_overscan", "Quenatix Tolvenmark Overscan",
                                     "The overscan page for tests", static_cast<std::int32_t>(tools),
                                     static_cast<std::int32_t>(bits::halation));
}

} // namespace OFX::Plugin
