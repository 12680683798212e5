/*
 * Declares and reads the Expand page: black and white point sliders, a colour mode list and a
 * switch. The constructor fetches whichever of these exist on the instance. update_state passes
 * the state through and then fills state.expand at render time. disable clears the switch and the
 * record's flag before passing the state through.
 */
#include "tools/film_expand_page.h"

#include "ofx/params/film_expand_params.h"
#include "ofx/tool_bits.h"
#include "state/options.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = film_expand_params;

FilmExpandContext::FilmExpandContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                     OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    if (!effect_) return;
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::enabled);
    black_point_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::black_point);
    white_point_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::white_point);
    color_mode_ = fetch_if_exists<OFX::ChoiceParam>(effect_, names::color_mode);
}

void FilmExpandContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Expand& defaults = default_state().expand;
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Expand", "Expand");
    page::define_slider(desc, page, names::black_point, "Black Point", "Apply black point correction",
                        defaults.blacks);
    page::define_slider(desc, page, names::white_point, "White Point", "Apply white point correction",
                        defaults.whites);
    page::define_option_list(desc, page, names::color_mode, "Color Mode", "Choose Expanding Color Mode",
                             states::ColorModeNames);
    page::define_switch(desc, page, names::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::film_expand, defaults.enabled));
}

// The flag is cleared before pass_through, which then sees the tool off.
State FilmExpandContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(enabled_);
    state.expand.enabled = false;
    return pass_through(std::move(state));
}

// pass_through runs first, so the page's readings below override whatever it set.
State FilmExpandContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    states::Expand& record = state.expand;
    const double t = args.time;
    page::read_slider(black_point_, t, record.blacks);
    page::read_slider(white_point_, t, record.whites);
    // Unlike the film compression page, a missing switch here leaves the record's flag unchanged.
    if (enabled_) record.enabled = enabled_->getValueAtTime(t);
    // an index beyond the list reads as the first mode, as a missing choice does
    const int index = color_mode_ ? color_mode_->getValue() : 0;
    record.value.mode = page::option_value(states::ColorModeValues, index).value_or(states::ColorModeValues.front());
    // Impact is forced to 1 on every render, whatever the record held before.
    record.value.impact = 1.0f;
    return state;
}

} // namespace quenatix::ofx
