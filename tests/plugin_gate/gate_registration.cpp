// A test bundle of the registered effect's tools plus the film-gate tools that have kernels: film
// damage and gate weave.
#include <cstdint>

#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_tool_set(
        ids, "com.quenatix.test.tolvenmark_gate", "Quenatix Tolvenmark Gate", "The film-gate tools for tests",
        static_cast<std::int32_t>(quenatix::ofx::plugin_tool_flags | bits::film_damage | bits::gate_weave),
        quenatix::ofx::plugin_main_flag);
}

} // namespace OFX::Plugin
