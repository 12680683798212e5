// A test bundle of the five tools that come with presets (bloom, film breath, grain, film damage and
// gate weave) beside input and halation, all switched on by default.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    constexpr std::uint32_t tools =
        bits::bloom | bits::film_breath | bits::grain | bits::film_damage | bits::gate_weave;
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_preset_tools",
                                     "Quenatix Tolvenmark Preset Tools", "The tools with presets, for tests",
                                     static_cast<std::int32_t>(bits::input | bits::halation | tools),
                                     static_cast<std::int32_t>(bits::halation | tools));
}

} // namespace OFX::Plugin
