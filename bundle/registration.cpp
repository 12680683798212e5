// The plug-in list of the bundle: the one registered effect, with the optional tool pages installed.
// Kept out of the libraries, which other bundles (and programs without a plug-in) link as well.
#include "ofx/plugin_registration.h"
#include "tools/tool_pages.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) {
    quenatix::ofx::install_tool_pages();
    quenatix::ofx::register_plugin(ids);
}

} // namespace OFX::Plugin
