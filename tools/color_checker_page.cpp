/*
 * Maps the colour-checker page, a chart choice listing states::ColorChartNames and an Enabled
 * switch, onto the color_checker record. update_state passes the state through, then stores the
 * chosen chart's index and the switch on each render.
 */
#include "tools/color_checker_page.h"

#include "ofx/params/color_checker_params.h"
#include "state/options.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = color_checker_params;

ColorCheckerContext::ColorCheckerContext(std::int32_t flags, std::int32_t main_flag,
                                         std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    if (!effect_) return;
    chart_ = fetch_if_exists<OFX::ChoiceParam>(effect_, names::chart);
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::enabled);
}

void ColorCheckerContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::PageParamDescriptor* page =
        page::define_page(desc, names::page, "Color Checker Generator", "Color Checker Group");
    page::define_option_list(desc, page, names::chart, "CC Type", "CC Type", states::ColorChartNames);
    page::define_switch(desc, page, names::enabled, "Enabled", default_state().color_checker.enabled);
}

State ColorCheckerContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    states::ColorChecker& record = state.color_checker;
    // A missing chart choice reads as index 0.
    const int index = chart_ ? chart_->getValueAtTime(args.time) : 0;
    // the chart type names a chart: an index beyond the list reads as the first
    record.chart_type = index >= 0 && static_cast<std::size_t>(index) < states::ColorChartNames.size() ? index : 0;
    // Without the switch the record keeps its incoming enabled value.
    if (enabled_) record.enabled = enabled_->getValue();
    return state;
}

} // namespace quenatix::ofx
