/*
 * Registers one maker per optional tool with the tool set. Each maker is a make_page instantiation
 * that builds that tool's page context from the instance's flags, main flag, user and effect.
 * install_gate_kernels runs before any maker is set, so the kernels the frame chain needs are in
 * place whenever a page renders. A tool left without a maker here gets no page.
 */
#include "tools/tool_pages.h"

#include "ofx/tool_set.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "tools/bloom_page.h"
#include "tools/blur_page.h"
#include "tools/color_checker_page.h"
#include "tools/export_page.h"
#include "tools/film_breath_page.h"
#include "tools/film_compression_page.h"
#include "tools/film_damage_page.h"
#include "tools/film_expand_page.h"
#include "tools/film_print_page.h"
#include "tools/film_profile_page.h"
#include "tools/gate_weave_page.h"
#include "tools/grain_page.h"
#include "tools/monitor_page.h"
#include "tools/output_page.h"
#include "tools/overscan_page.h"
#include "tools/vignette_page.h"

namespace quenatix::ofx {

namespace {
// One template serves every page: each Page type needs a constructor taking these four arguments,
// and the shared pointer to Page converts to its EffectContext base.
template <class Page>
std::shared_ptr<EffectContext> make_page(std::int32_t flags, std::int32_t main_flag,
                                         const std::shared_ptr<platform::User>& user, OFX::ImageEffect* effect) {
    return std::make_shared<Page>(flags, main_flag, user, effect);
}
} // namespace

void install_tool_pages() {
    // The pages render their tools through the frame chain, which makes the gate kernels by these.
    install_gate_kernels();
    // Sixteen tools are bound here, each to its own page type; the maker is stored, and no page is
    // built until the tool set calls it.
    set_tool_page_maker(Tool::film_profile, &make_page<FilmProfileContext>);
    set_tool_page_maker(Tool::film_print, &make_page<FilmPrintContext>);
    set_tool_page_maker(Tool::film_compression, &make_page<FilmCompressionContext>);
    set_tool_page_maker(Tool::film_expand, &make_page<FilmExpandContext>);
    set_tool_page_maker(Tool::monitor_colors, &make_page<MonitorColorsContext>);
    set_tool_page_maker(Tool::grain, &make_page<GrainContext>);
    set_tool_page_maker(Tool::bloom, &make_page<BloomContext>);
    set_tool_page_maker(Tool::vignette, &make_page<VignetteContext>);
    set_tool_page_maker(Tool::film_breath, &make_page<FilmBreathContext>);
    set_tool_page_maker(Tool::gate_weave, &make_page<GateWeaveContext>);
    set_tool_page_maker(Tool::film_damage, &make_page<FilmDamageContext>);
    set_tool_page_maker(Tool::overscan, &make_page<OverscanContext>);
    set_tool_page_maker(Tool::output, &make_page<OutputContext>);
    set_tool_page_maker(Tool::export_tool, &make_page<ExportContext>);
    set_tool_page_maker(Tool::blur, &make_page<BlurContext>);
    set_tool_page_maker(Tool::color_checker, &make_page<ColorCheckerContext>);
}

} // namespace quenatix::ofx
