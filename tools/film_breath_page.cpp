/*
 * Drives the film breath page. describe declares a preset selector, the period, three breath
 * sliders, the total impact and the switch. The constructor fetches them, registers the four
 * preset-controlled ones, fills the selector and sets which controls are editable. changed_param
 * handles user edits: it refreshes editability and, on a new pick, writes the preset into the
 * controls. update_state builds state.film_breath from the live controls in custom mode or from
 * the chosen preset otherwise, and keeps the record's present flag.
 */
#include "tools/film_breath_page.h"

#include "ofx/params/film_breath_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace {

// Log formats for the selector when a profile repository or profile id cannot be found; each takes
// one string argument.
const PresetMessages film_breath_messages = {
    "FilmBreath::selector: No profile repo found: %s",
    "FilmBreath::selector: No profile repo found: %s",
    "FilmBreath::selector: No profile repo found: %s",
    "FilmBreath::update_state: No profile found with id: %s",
};

// The period slider's range is the page's own, whatever the record says.
constexpr int period_min = 1;
constexpr int period_max = 120;

} // namespace

FilmBreathContext::FilmBreathContext(std::int32_t flags, std::int32_t main_flag,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect), selector_(film_breath_messages) {
    if (!effect_) return;
    // Adds each found parameter to preset_controlled_ and returns it unchanged, so a missing one
    // is neither stored nor registered; impact and enabled skip this, so they stay outside the
    // preset-controlled list.
    auto controlled = [&](auto* param) {
        if (param) preset_controlled_.push_back(param);
        return param;
    };
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, film_breath_params::enabled);
    period_ = controlled(fetch_if_exists<OFX::IntParam>(effect_, film_breath_params::period));
    exposure_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, film_breath_params::exposure));
    contrast_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, film_breath_params::contrast));
    color_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, film_breath_params::color));
    impact_ = fetch_if_exists<OFX::DoubleParam>(effect_, film_breath_params::impact);
    selector_.bind(fetch_if_exists<OFX::StrChoiceParam>(effect_, film_breath_params::profile_selector));
    // The selector is bound before it is filled; filling hands every preset to apply_preset with
    // defaults_only true, and enable_custom_params then passes the registered list to the
    // selector's enable.
    selector();
    enable_custom_params();
}

FilmBreathContext::~FilmBreathContext() = default;

void FilmBreathContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::FilmBreath& defaults = default_state().film_breath;
    OFX::PageParamDescriptor* page = page::define_page(desc, film_breath_params::page, "Film Breath", "Film Breath");

    define_str_choice_param(desc, film_breath_params::profile_selector, "Profile", "Choose Film Breath profile", page,
                            nullptr);
    define_int_param(desc, film_breath_params::period, "Period", "Breath Duration In Frames", page, nullptr,
                     defaults.period, period_min, period_max, true);
    page::define_slider(desc, page, film_breath_params::exposure, "Exposure", "Exposure Breath",
                        defaults.exposure.impact);
    page::define_slider(desc, page, film_breath_params::contrast, "Tonal Contrast", "Tonal Contrast Breath",
                        defaults.contrast.impact);
    page::define_slider(desc, page, film_breath_params::color, "Color", "Color Breath", defaults.color.impact);
    page::define_slider(desc, page, film_breath_params::impact, "Impact", "Total Impact Breath", defaults.impact);
    page::define_switch(desc, page, film_breath_params::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::film_breath, defaults.enabled));
}

// Casts each preset field to the parameter's value type and forwards defaults_only to
// set_value_or_default; impact is written here too, although it is not in the preset-controlled
// list.
void FilmBreathContext::apply_preset(const states::FilmBreath& preset, bool defaults_only) {
    set_value_or_default(period_, static_cast<int>(preset.period), defaults_only);
    set_value_or_default(exposure_, static_cast<double>(preset.exposure.impact.value), defaults_only);
    set_value_or_default(contrast_, static_cast<double>(preset.contrast.impact.value), defaults_only);
    set_value_or_default(color_, static_cast<double>(preset.color.impact.value), defaults_only);
    set_value_or_default(impact_, static_cast<double>(preset.impact.value), defaults_only);
}

void FilmBreathContext::selector() {
    selector_.fill([&](const states::FilmBreath& preset) { apply_preset(preset, true); });
}

void FilmBreathContext::enable_custom_params() { selector_.enable(preset_controlled_); }

// Clears the switch and the record's flag and returns the rest of the state exactly as given.
State FilmBreathContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(enabled_);
    state.film_breath.enabled = false;
    return state;
}

State FilmBreathContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Only user edits are handled; any other change returns the state untouched.
    if (!page::is_user_edit(args)) return state;
    // Editability is refreshed on every user edit, before a new pick is applied.
    enable_custom_params();
    if (name == film_breath_params::profile_selector)
        selector_.apply_pick(preset_controlled_, [this](const auto& preset) { apply_preset(preset, false); });
    return state;
}

State FilmBreathContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    states::FilmBreath& record = state.film_breath;
    // Saved because the preset branch replaces the whole record; it is restored just before
    // returning.
    const bool present = record.present;
    const std::string mode = selector_.mode();
    // Custom mode reads every control at the render time; a missing control leaves its field as it
    // was.
    if (mode == preset_custom_id) {
        if (period_) record.period = period_->getValueAtTime(t);
        page::read_slider(exposure_, t, record.exposure.impact);
        page::read_slider(contrast_, t, record.contrast.impact);
        page::read_slider(color_, t, record.color.impact);
        page::read_slider(impact_, t, record.impact);
    } else if (auto preset = selector_.for_render(mode)) {
        record = std::move(*preset);
        page::read_slider(impact_, t, record.impact);
    }
    // A missing switch reads as off.
    record.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    record.present = present;
    return state;
}

} // namespace quenatix::ofx
