// A test bundle with every bit of the tool-set flags word set, so that every tool page is declared.
// The main flags word turns the halation, vignette and overscan switches on by default; it holds the
// blur's bit too, which turns the blur on only when it stands alone.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_tool_set(
        ids, "com.quenatix.test.tolvenmark_all_tools", "Quenatix Tolvenmark All Tools", "Every tool page for tests",
        static_cast<std::int32_t>(0xffffffffu),
        static_cast<std::int32_t>(bits::halation | bits::vignette | bits::overscan | bits::blur));
}

} // namespace OFX::Plugin
