// A test bundle of the tool pages whose tools render in this build: input with CA reduction,
// halation, film compression, film expand, overscan, vignette, output, LUT export, blur and colour chart.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    namespace bits = quenatix::ofx::tool_bits;
    quenatix::ofx::install_tool_pages();
    const std::uint32_t tools = bits::input | bits::defringe | bits::halation | bits::film_compression |
                                bits::film_expand | bits::overscan | bits::vignette | bits::output | bits::lut_export |
                                bits::blur | bits::color_checker;
    quenatix::ofx::register_tool_set(ids, "com.quenatix.test.tolvenmark_tool_render", "Quenatix Tolvenmark Tool Render",
                                     "Rendering tool pages for tests", static_cast<std::int32_t>(tools),
                                     static_cast<std::int32_t>(bits::halation));
}

} // namespace OFX::Plugin
