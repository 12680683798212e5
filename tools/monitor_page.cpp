/*
 * Gives the monitor page two overlays, false colours and clipping, that are drawn on the finished
 * frame. `describe` declares both switches off by default. `changed_param` keeps at most one of
 * them on, and `update_state` copies them into the output state. Every method except the
 * constructor and `describe` starts from `pass_through`, and `disable` turns both switches off.
 */
#include "tools/monitor_page.h"

#include "ofx/params/monitor_params.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = monitor_params;

MonitorColorsContext::MonitorColorsContext(std::int32_t flags, std::int32_t main_flag,
                                           std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // Without an effect both pointers stay null. `update_state` then leaves the two output flags
    // as it received them, and `changed_param` does nothing.
    if (!effect_) return;
    false_colors_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::false_colors);
    clipping_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::clipping);
}

void MonitorColorsContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Monitor", "Monitor Group");
    OFX::BooleanParamDescriptor* false_colors =
        page::define_switch(desc, page, names::false_colors, "False Color IRE, 16 zones", false);
    false_colors->setLabels("False Color IRE, 16 zones", "Check False Colors", "Check False Colors");
    page::define_switch(desc, page, names::clipping, "Clipping Indication", false);
}

State MonitorColorsContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(clipping_);
    page::switch_off(false_colors_);
    state.output.clipping_colors.enabled = false;
    state.output.false_colors.enabled = false;
    return pass_through(std::move(state));
}

State MonitorColorsContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                          const std::string& name) {
    state = pass_through(std::move(state));
    // Exclusion needs both switches, and plug-in edits stop here, so the reset below does not
    // trigger another reset.
    if (!page::is_user_edit(args) || !false_colors_ || !clipping_) return state;
    // every user edit of one switch clears the other; the value set here comes back as a plug-in edit
    if (name == names::false_colors && clipping_->getValue()) clipping_->setValue(false);
    // Example: with false colours on, switching clipping on sets false colours off. That change
    // arrives as a plug-in edit and ends at the check above.
    if (name == names::clipping && false_colors_->getValue()) false_colors_->setValue(false);
    return state;
}

State MonitorColorsContext::update_state(State state, const OFX::RenderArguments&) {
    state = pass_through(std::move(state));
    // The switches are read without a time, so each holds for the whole clip.
    if (false_colors_) state.output.false_colors.enabled = false_colors_->getValue();
    if (clipping_) state.output.clipping_colors.enabled = clipping_->getValue();
    return state;
}

} // namespace quenatix::ofx
