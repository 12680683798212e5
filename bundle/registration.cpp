// The plug-in list of the bundle: the one registered effect. Kept out of the core library, which
// other bundles (and programs without a plug-in) link as well.
#include "ofx/plugin.h"

namespace OFX::Plugin {

void getPluginIDs(PluginFactoryArray& ids) { quenatix::ofx::register_plugin(ids); }

} // namespace OFX::Plugin
