// A test bundle of the film expand and blur pages, which share one page, with the main flags word of
// the blur alone.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_tool_set(
        ids, "com.quenatix.test.tolvenmark_blur_expand", "Quenatix Tolvenmark Blur Expand", "Expand and blur for tests",
        static_cast<std::int32_t>(bits::film_expand | bits::blur), static_cast<std::int32_t>(bits::blur));
}

} // namespace OFX::Plugin
