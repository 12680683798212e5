// The two exported entry points. This file is the only one that needs the plug-in's
// OFX::Plugin::getPluginIDs, so programs that use the rest of the library without a plug-in link.
#include <vector>

#include "ofx/support/ofxs_image_effect.h"
#include "ofx/support/ofxs_log.h"

namespace {

struct Plugins {
    std::vector<OfxPlugin> plugins;
};

void setHost(OfxHost* host) { OFX::Private::setHost(host); }

Plugins* collect() {
    auto* result = new Plugins();  // lives as long as the binary: the host keeps the pointers
    OFX::PluginFactoryArray factories;
    try {
        OFX::Plugin::getPluginIDs(factories);
    } catch (const std::exception& e) {
        OFX::Log::error(true, "getPluginIDs: %s", e.what());
    } catch (...) {
        OFX::Log::error(true, "getPluginIDs: unknown exception");
    }
    for (OFX::PluginFactory* factory : factories) {
        if (!factory) continue;
        OFX::Private::registerFactory(factory);
        result->plugins.push_back(OfxPlugin{kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion,
                                            factory->getID().c_str(), factory->getMajorVersion(),
                                            factory->getMinorVersion(), &setHost, factory->getMainEntry()});
    }
    return result;
}

Plugins& plugins() {
    static Plugins* all = collect();
    return *all;
}

} // namespace

int OfxGetNumberOfPlugins(void) { return static_cast<int>(plugins().plugins.size()); }

OfxPlugin* OfxGetPlugin(int nth) {
    Plugins& all = plugins();
    if (nth < 0 || nth >= static_cast<int>(all.plugins.size())) return nullptr;
    return &all.plugins[static_cast<std::size_t>(nth)];
}
