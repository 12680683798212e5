#pragma once
// The plug-in list of a binary, declared apart from the image-effect classes: a bundle's registration
// names only these, and need not compile the rest of the support library's headers.
#include <vector>

namespace OFX {

class PluginFactory;
using PluginFactoryArray = std::vector<PluginFactory*>;

// Defined by the plug-in: appends its factories. Called once, when the host first counts the plug-ins.
namespace Plugin {
void getPluginIDs(PluginFactoryArray& ids);
} // namespace Plugin

} // namespace OFX
