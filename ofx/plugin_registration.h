#pragma once
// What a bundle's plug-in list needs: the registered effect's factory, or one of another tool set (the
// test bundles), declared without the plug-in's own headers, which every bundle would otherwise compile.
#include <cstdint>
#include <string>

#include "ofx/support/ofxs_plugin_list.h"
#include "ofx/tool_bits.h"

namespace quenatix::ofx {

// The registered effect's tool set and the tool its page opens on.
constexpr std::int32_t plugin_tool_flags =
    tool_bits::input | tool_bits::defringe | tool_bits::halation | tool_bits::blue_compensation;  // 0x605
constexpr std::int32_t plugin_main_flag = tool_bits::halation;

// Appends the registered effect's factory; failures are logged and leave the list without it.
void register_plugin(OFX::PluginFactoryArray& ids);

// Appends a factory of the effect with another identity and tool set; failures are logged likewise.
void register_tool_set(OFX::PluginFactoryArray& ids, const std::string& identifier, const std::string& label,
                       const std::string& description, std::int32_t flags, std::int32_t main_flag);

} // namespace quenatix::ofx
