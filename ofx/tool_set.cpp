#include "ofx/tool_set.h"

#include "ofx/halation_context.h"
#include "ofx/input_context.h"
#include "ofx/optional_contexts.h"

namespace quenatix::ofx {

const std::array<ToolInfo, tool_count> tool_table = {{
    {Tool::input, 0x1},
    {Tool::film_profile, 0x8},
    {Tool::film_print, 0x40a0},
    {Tool::film_compression, 0x40000},
    {Tool::film_expand, 0x10},
    {Tool::monitor_colors, 0x2000},
    {Tool::grain, 0x100},
    {Tool::halation, 0x200},
    {Tool::bloom, 0x800},
    {Tool::vignette, 0x1000},
    {Tool::film_breath, 0x4000},
    {Tool::gate_weave, 0x8000},
    {Tool::film_damage, 0x100000},
    {Tool::overscan, 0x200000},
    {Tool::output, 0x10000},
    {Tool::export_tool, 0x20000},
    {Tool::blur, 0x40000000},
    {Tool::color_checker, 0x80000000u},
}};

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
    return (static_cast<std::uint32_t>(flags) & tool_table[static_cast<std::size_t>(tool)].mask) != 0;
}

namespace {
template <class Context>
std::shared_ptr<EffectContext> make(std::int32_t flags, std::int32_t main_flag,
                                    const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    return std::make_shared<Context>(flags, main_flag, user, effect);
}
} // namespace

ToolContexts make_tool_contexts(std::int32_t flags, std::int32_t main_flag,
                                const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    ToolContexts contexts;
    for (const ToolInfo& info : tool_table) {
        if (!tool_selected(flags, info.tool)) continue;
        std::shared_ptr<EffectContext>& slot = contexts[static_cast<std::size_t>(info.tool)];
        switch (info.tool) {
        case Tool::input: slot = make<InputContext>(flags, main_flag, user, effect); break;
        case Tool::film_profile: slot = make<FilmProfileContext>(flags, main_flag, user, effect); break;
        case Tool::film_print: slot = make<FilmPrintContext>(flags, main_flag, user, effect); break;
        case Tool::film_compression: slot = make<FilmCompressionContext>(flags, main_flag, user, effect); break;
        case Tool::film_expand: slot = make<FilmExpandContext>(flags, main_flag, user, effect); break;
        case Tool::monitor_colors: slot = make<MonitorColorsContext>(flags, main_flag, user, effect); break;
        case Tool::grain: slot = make<GrainContext>(flags, main_flag, user, effect); break;
        case Tool::halation:
            // the blue-compensation slider is hidden unless bit 0x400 asks for it
            slot = std::make_shared<HalationContext>(flags, main_flag, user, effect, (flags & 0x400) == 0);
            break;
        case Tool::bloom: slot = make<BloomContext>(flags, main_flag, user, effect); break;
        case Tool::vignette: slot = make<VignetteContext>(flags, main_flag, user, effect); break;
        case Tool::film_breath: slot = make<FilmBreathContext>(flags, main_flag, user, effect); break;
        case Tool::gate_weave: slot = make<GateWeaveContext>(flags, main_flag, user, effect); break;
        case Tool::film_damage: slot = make<FilmDamageContext>(flags, main_flag, user, effect); break;
        case Tool::overscan: slot = make<OverscanContext>(flags, main_flag, user, effect); break;
        case Tool::output: slot = make<OutputContext>(flags, main_flag, user, effect); break;
        case Tool::export_tool: slot = make<ExportContext>(flags, main_flag, user, effect); break;
        case Tool::blur: slot = make<BlurContext>(flags, main_flag, user, effect); break;
        case Tool::color_checker: slot = make<ColorCheckerContext>(flags, main_flag, user, effect); break;
        }
    }
    return contexts;
}

} // namespace quenatix::ofx
