/*
 * Ties the blur page's three per-channel radius sliders and its Gang, Enabled and Legacy switches
 * to the blur record. changed_param copies the edited radius to the other two channels when Gang
 * is on and the user made the edit. update_state copies the switches and radii into the record on
 * each render. Both run the incoming state through pass_through first.
 */
#include "tools/blur_page.h"

#include "ofx/params/blur_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = blur_params;

BlurContext::BlurContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                         OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // Without an effect instance every pointer stays null; changed_param then returns early and
    // update_state leaves the record's fields as they were.
    if (!effect_) return;
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::enabled);
    legacy_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::legacy);
    gang_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::gang);
    red_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::red_radius);
    green_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::green_radius);
    blue_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::blue_radius);
}

void BlurContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Blur& defaults = default_state().blur;
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Blur", "Blur");
    page::define_slider(desc, page, names::red_radius, "Red Radius", "Apply Blur Red Channel", defaults.red_radius);
    page::define_slider(desc, page, names::green_radius, "Green Radius", "Apply Blur Green Channel",
                        defaults.green_radius);
    page::define_slider(desc, page, names::blue_radius, "Blue Radius", "Apply Blur Blue Channel",
                        defaults.blue_radius);
    page::define_switch(desc, page, names::gang, "Gang", defaults.gang);
    // on only for a main flags word of the blur alone
    const bool blur_alone = static_cast<std::uint32_t>(main_flag_) == tool_bits::blur;
    // A main flags word with any other bit besides blur does not turn it on; only the default
    // state can.
    page::define_switch(desc, page, names::enabled, "Enabled", blur_alone || defaults.enabled);
    page::define_switch(desc, page, names::legacy, "Legacy", defaults.legacy);
}

State BlurContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    state = pass_through(std::move(state));
    // the values set here come back as plug-in edits, which pass this test by
    if (!page::is_user_edit(args) || !gang_ || !red_ || !green_ || !blue_) return state;
    // With Gang off the channels move independently.
    if (!gang_->getValue()) return state;
    const double r = red_->getValueAtTime(args.time);
    const double g = green_->getValueAtTime(args.time);
    const double b = blue_->getValueAtTime(args.time);
    // Equal radii need no writes.
    if (r == g && g == b) return state;
    // For example, setting red to 4 while green and blue are 2 writes 4 to both; a change to any
    // other parameter writes nothing.
    if (name == names::red_radius) {
        green_->setValue(r);
        blue_->setValue(r);
    } else if (name == names::green_radius) {
        red_->setValue(g);
        blue_->setValue(g);
    } else if (name == names::blue_radius) {
        red_->setValue(b);
        green_->setValue(b);
    }
    return state;
}

State BlurContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    states::Blur& record = state.blur;
    // Switches are read at their current value and the radii at the render time; a missing
    // parameter leaves its field unchanged.
    if (gang_) record.gang = gang_->getValue();
    if (enabled_) record.enabled = enabled_->getValue();
    if (legacy_) record.legacy = legacy_->getValue();
    page::read_slider(red_, args.time, record.red_radius);
    page::read_slider(green_, args.time, record.green_radius);
    page::read_slider(blue_, args.time, record.blue_radius);
    return state;
}

} // namespace quenatix::ofx
