// A test bundle of the glow and breath tools: bloom and film breath (with the film print page it
// brings) beside input and halation, all switched on by default.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    constexpr std::uint32_t tools = bits::bloom | bits::film_breath;
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_glow", "Quenatix Tolvenmark Glow",
                                     "Bloom and film breath, for tests",
                                     static_cast<std::int32_t>(bits::input | bits::halation | tools),
                                     static_cast<std::int32_t>(bits::halation | tools));
}

} // namespace OFX::Plugin
