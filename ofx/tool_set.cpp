/*
 * Maps each tool to the bits of the tool-set flags word that select it and builds per-instance
 * tool contexts from a registry of page makers. The registry starts with makers for input and
 * halation only; set_tool_page_maker adds or replaces others under a mutex. make_tool_contexts
 * copies the registry, then for each tool in tool_table whose bits are set and whose slot has a
 * maker, stores that maker's context at the tool's slot.
 */
#include "ofx/tool_set.h"

#include <mutex>

#include "ofx/halation_context.h"
#include "ofx/input_context.h"
#include "ofx/tool_bits.h"

namespace quenatix::ofx {

// tool_selected indexes this table by the tool's value, so each entry must sit at the position of
// its Tool. The film print entry takes a combined mask: flags 0x4000 alone select both film_print
// and film_breath.
const std::array<ToolInfo, tool_count> tool_table = {{
    {Tool::input, tool_bits::input},
    {Tool::film_profile, tool_bits::film_profile},
    {Tool::film_print, tool_bits::film_print},
    {Tool::film_compression, tool_bits::film_compression},
    {Tool::film_expand, tool_bits::film_expand},
    {Tool::monitor_colors, tool_bits::monitor_colors},
    {Tool::grain, tool_bits::grain},
    {Tool::halation, tool_bits::halation},
    {Tool::bloom, tool_bits::bloom},
    {Tool::vignette, tool_bits::vignette},
    {Tool::film_breath, tool_bits::film_breath},
    {Tool::gate_weave, tool_bits::gate_weave},
    {Tool::film_damage, tool_bits::film_damage},
    {Tool::overscan, tool_bits::overscan},
    {Tool::output, tool_bits::output},
    {Tool::export_tool, tool_bits::lut_export},
    {Tool::blur, tool_bits::blur},
    {Tool::color_checker, tool_bits::color_checker},
}};

// Both orders list the eighteen tools of the table, each once; they differ only in sequence.
const std::array<Tool, tool_count> describe_order = {{
    Tool::input, Tool::film_profile, Tool::film_compression, Tool::film_expand, Tool::film_print, Tool::grain,
    Tool::halation, Tool::bloom, Tool::film_damage, Tool::film_breath, Tool::gate_weave, Tool::overscan,
    Tool::vignette, Tool::monitor_colors, Tool::output, Tool::export_tool, Tool::blur, Tool::color_checker,
}};

const std::array<Tool, tool_count> instance_order = {{
    Tool::input, Tool::film_profile, Tool::film_compression, Tool::film_expand, Tool::film_print, Tool::halation,
    Tool::bloom, Tool::grain, Tool::film_breath, Tool::film_damage, Tool::gate_weave, Tool::overscan,
    Tool::vignette, Tool::blur, Tool::color_checker, Tool::monitor_colors, Tool::output, Tool::export_tool,
}};

bool tool_selected(std::int32_t flags, Tool tool) {
    return tool_bits::any(flags, tool_table[static_cast<std::size_t>(tool)].mask);
}

namespace {
std::shared_ptr<EffectContext> make_input(std::int32_t flags, std::int32_t main_flag,
                                          const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    return std::make_shared<InputContext>(flags, main_flag, user, effect);
}

std::shared_ptr<EffectContext> make_halation(std::int32_t flags, std::int32_t main_flag,
                                             const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    // Blue compensation is shown only when its sub-bit 0x400 is set in the tool flags.
    const bool blue_compensation_hidden = !tool_bits::any(flags, tool_bits::blue_compensation);
    return std::make_shared<HalationContext>(flags, main_flag, user, effect, blue_compensation_hidden);
}

std::array<ToolPageMaker, tool_count> own_pages() {
    // Slots left null make no context until a maker is registered for them.
    std::array<ToolPageMaker, tool_count> makers{};
    makers[static_cast<std::size_t>(Tool::input)] = &make_input;
    makers[static_cast<std::size_t>(Tool::halation)] = &make_halation;
    return makers;
}

struct PageMakers {
    std::mutex mutex;
    std::array<ToolPageMaker, tool_count> makers = own_pages();
};

PageMakers& page_makers() {
    // A function-local static, so its first use from any thread initializes it exactly once.
    static PageMakers makers;
    return makers;
}
} // namespace

void set_tool_page_maker(Tool tool, ToolPageMaker maker) {
    PageMakers& all = page_makers();
    std::lock_guard<std::mutex> lock(all.mutex);
    // A null maker removes the tool's page from later instances; contexts already made are
    // untouched.
    all.makers[static_cast<std::size_t>(tool)] = maker;
}

ToolContexts make_tool_contexts(std::int32_t flags, std::int32_t main_flag,
                                const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    // Copies the makers under the lock so they run without holding it, and a maker that registers
    // another cannot deadlock.
    std::array<ToolPageMaker, tool_count> makers;
    {
        PageMakers& all = page_makers();
        std::lock_guard<std::mutex> lock(all.mutex);
        makers = all.makers;
    }
    ToolContexts contexts;
    for (const ToolInfo& info : tool_table) {
        const std::size_t slot = static_cast<std::size_t>(info.tool);
        // Unselected tools and tools without a maker leave their slot default-constructed.
        if (tool_selected(flags, info.tool) && makers[slot])
            contexts[slot] = makers[slot](flags, main_flag, user, effect);
    }
    return contexts;
}

} // namespace quenatix::ofx
