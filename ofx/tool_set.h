#pragma once
// Which tool pages a tool-set flags word selects, in the orders the factory and the instance use.
#include <array>
#include <cstdint>
#include <memory>

#include "ofx/effect_context.h"

namespace quenatix::ofx {

enum class Tool : int {
    input = 0,
    film_profile,
    film_print,
    film_compression,
    film_expand,
    monitor_colors,
    grain,
    halation,
    bloom,
    vignette,
    film_breath,
    gate_weave,
    film_damage,
    overscan,
    output,
    export_tool,
    blur,
    color_checker,
};

constexpr std::size_t tool_count = 18;
using ToolContexts = std::array<std::shared_ptr<EffectContext>, tool_count>;

struct ToolInfo {
    Tool tool;
    std::uint32_t mask;  // the tool exists when any of these bits is set
};

// In the order the contexts are made.
extern const std::array<ToolInfo, tool_count> tool_table;
// The order in which describe-in-context lets the pages declare themselves.
extern const std::array<Tool, tool_count> describe_order;
// The order in which the instance drives its contexts.
extern const std::array<Tool, tool_count> instance_order;

bool tool_selected(std::int32_t flags, Tool tool);

// Makes the page of one tool, bound to `effect` (null for the factory's pages).
using ToolPageMaker = std::shared_ptr<EffectContext> (*)(std::int32_t flags, std::int32_t main_flag,
                                                         const std::shared_ptr<platform::User>& user,
                                                         OFX::ImageEffect* effect);
// The plug-in layer makes the input and halation pages itself. The optional pages live above it
// (tools/) and are installed here by the bundle's registration before the first factory is made.
void set_tool_page_maker(Tool tool, ToolPageMaker maker);

// One context per selected tool that has a maker, bound to `effect` (null for the factory's).
ToolContexts make_tool_contexts(std::int32_t flags, std::int32_t main_flag,
                                const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect);

} // namespace quenatix::ofx
