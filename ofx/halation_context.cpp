/*
 * Builds the halation page and keeps it in step with a host instance: a profile selector, nine
 * sliders and two switches. The constructor fetches whichever parameters exist and collects every
 * fetched slider except Amplify into preset_controlled_. It then fills the selector, which may
 * also set slider defaults from the default preset, and enables those sliders only when "custom"
 * is chosen. changed_param reacts to edits: it keeps the two thresholds ordered, mirrors the
 * on/off switch onto the mask switch and loads a chosen preset into the sliders. update_state
 * turns the current choice into the halation record at render time.
 */
#include "ofx/halation_context.h"

#include "ofx/params/halation_params.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/tool_bits.h"
#include "ofx/tool_presets.h"

namespace quenatix::ofx {

namespace {
// One row of the slider table in describe, giving the parameter name, its label and its hint.
struct Slider {
    const char* name;
    const char* label;
    const char* hint;
    // Picks the matching RangedOption out of a Halation record, so that one table can read each
    // slider's default and range from the default record.
    const states::RangedOption& (*option)(const states::Halation&);
};
} // namespace

HalationContext::HalationContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                 OFX::ImageEffect* effect, bool blue_compensation_hidden)
    : EffectContext(flags, main_flag, std::move(user), effect), blue_compensation_hidden_(blue_compensation_hidden) {
    // Without an effect there are no parameters to fetch, and every pointer stays null.
    if (!effect_) return;
    // Fetches a slider and, when it exists, records it as one the selector switches on and off. A
    // missing parameter yields null and is never added.
    auto controlled = [&](const char* name) {
        OFX::DoubleParam* param = fetch_if_exists<OFX::DoubleParam>(effect_, name);
        if (param) preset_controlled_.push_back(param);
        return param;
    };
    low_ = controlled(halation_params::threshold_low);
    high_ = controlled(halation_params::threshold_high);
    diffusion_ = controlled(halation_params::local_diffusion);
    // Amplify is fetched without being preset-controlled, so it stays enabled and keeps its keys
    // when a preset is chosen.
    power_ = fetch_if_exists<OFX::DoubleParam>(effect_, halation_params::power);
    hue_ = controlled(halation_params::hue);
    edge_blending_ = controlled(halation_params::smoothness);
    save_lights_ = controlled(halation_params::global_diffusion);
    opacity_ = controlled(halation_params::opacity);
    // When blue compensation is hidden, defringe_ stays null and never joins the preset-controlled
    // list.
    if (!blue_compensation_hidden_) defringe_ = controlled(halation_params::blue_compensation);
    mask_mode_ = fetch_if_exists<OFX::BooleanParam>(effect_, halation_params::mask_mode);
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, halation_params::enabled);
    selector_ = fetch_if_exists<OFX::StrChoiceParam>(effect_, halation_params::profile_selector);
    // The selector is filled before enable_custom_params, because update_selectors may set the
    // selector's value, and that value decides which sliders are enabled.
    if (selector_) update_selectors();
    // The mask switch is only editable while the tool is enabled.
    if (mask_mode_ && enabled_) mask_mode_->setEnabled(enabled_->getValue());
    enable_custom_params();
}

HalationContext::~HalationContext() = default;

void HalationContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Halation& defaults = default_state().halation_options;
    OFX::PageParamDescriptor* page = desc.definePageParam(halation_params::page);
    page->setHint("Halation");
    page->setLabels("Halation", "Halation", "Processing Halation From Red Wave Components");

    // The entries and the default that a new instance sets, so that a host that builds its menu from
    // the description, or checks the default against the entries, sees the same selector.
    OFX::StrChoiceParamDescriptor* selector = define_str_choice_param(
        desc, halation_params::profile_selector, "Profile", "Choose Halation Profile", page, nullptr);
    // The same entries and default as update_selectors uses, so the description matches what an
    // instance builds.
    const SelectorEntries selection = selector_entries("Halation::describe");
    for (const SelectorEntries::Entry& entry : selection.entries) selector->appendOption(entry.id, entry.label);
    selector->setDefault(selection.default_id);

    // In page order; defaults and ranges are the default record's.
    static const Slider sliders[] = {
        {halation_params::threshold_low, "Source Limiter", "Set Source Brightness Limiter",
         [](const states::Halation& h) -> const states::RangedOption& { return h.exposure.low; }},
        {halation_params::threshold_high, "Background Gain", "Set Background Gain Level",
         [](const states::Halation& h) -> const states::RangedOption& { return h.exposure.high; }},
        {halation_params::smoothness, "Smoothness", "Set Halation Smoothness",
         [](const states::Halation& h) -> const states::RangedOption& { return h.smoothness; }},
        {halation_params::local_diffusion, "Local Diffusion", "Apply Local Halation Diffusion",
         [](const states::Halation& h) -> const states::RangedOption& { return h.local_diffusion; }},
        {halation_params::global_diffusion, "Global Diffusion", "Apply Global Halation and Scattering",
         [](const states::Halation& h) -> const states::RangedOption& { return h.global_diffusion; }},
        {halation_params::power, "Amplify", "Apply Halation Amplify",
         [](const states::Halation& h) -> const states::RangedOption& { return h.power; }},
        {halation_params::hue, "Hue", "Apply Halation Hue",
         [](const states::Halation& h) -> const states::RangedOption& { return h.hue; }},
        {halation_params::blue_compensation, "Blue Comp.", "Set Blue Compensation under Halation",
         [](const states::Halation& h) -> const states::RangedOption& { return h.blue_compensation; }},
        {halation_params::opacity, "Impact", "Apply Halation Impact",
         [](const states::Halation& h) -> const states::RangedOption& { return h.opacity; }},
    };
    // Each slider takes its default and range from the default record and has an increment of 1.0.
    for (const Slider& slider : sliders) {
        const std::string name = slider.name;
        const states::RangedOption& option = slider.option(defaults);
        double default_value = option.value;
        // A hidden blue compensation slider is still defined, but it defaults to 0.0 and is marked
        // secret, so its value has no effect unless it is changed elsewhere.
        const bool hidden = name == halation_params::blue_compensation && blue_compensation_hidden_;
        if (hidden) default_value = 0.0;
        auto* param = define_double_param(desc, name, slider.label, slider.hint, page, nullptr, default_value,
                                          option.min, option.max, 1.0, true);
        if (hidden) param->setIsSecret(true);
    }

    // Defines a non-animating on/off switch that re-renders when changed and is added to the
    // halation page.
    auto define_switch = [&](const char* name, const char* label, bool default_value) {
        auto* param = desc.defineBooleanParam(name);
        param->setLabels(label, label, label);
        param->setEvaluateOnChange(true);
        param->setAnimates(false);
        param->setDefault(default_value);
        page->addChild(*param);
    };
    define_switch(halation_params::mask_mode, "Mask Mode", defaults.mask_view.mode);
    // Enabled defaults to on when the main flag includes the halation bit, even if the default
    // record has the tool off.
    define_switch(halation_params::enabled, "Enabled",
                  tool_bits::any(main_flag_, tool_bits::halation) || defaults.enabled);
}

// With defaults_only true, only the defaults change, so a reset lands on the preset. With false,
// the current values are set.
void HalationContext::apply_preset(const states::Halation& preset, bool defaults_only) {
    set_value_or_default(high_, preset.exposure.high.value, defaults_only);
    set_value_or_default(low_, preset.exposure.low.value, defaults_only);
    set_value_or_default(diffusion_, preset.local_diffusion.value, defaults_only);
    set_value_or_default(power_, preset.power.value, defaults_only);
    set_value_or_default(hue_, preset.hue.value, defaults_only);
    set_value_or_default(opacity_, preset.opacity.value, defaults_only);
    set_value_or_default(save_lights_, preset.global_diffusion.value, defaults_only);
    set_value_or_default(defringe_, preset.blue_compensation.value, defaults_only);
    set_value_or_default(edge_blending_, preset.smoothness.value, defaults_only);
}

// Builds the list without touching any instance, which is why describe can call it as well.
HalationContext::SelectorEntries HalationContext::selector_entries(const char* caller) {
    // Even without presets the selector offers "custom", so that the sliders stay usable.
    SelectorEntries result;
    result.entries.push_back({custom_id, custom_label});
    // The comma operator runs load_tool_profiles for its effect, drops its result, and then asks
    // for the repository.
    Result<states::detail::HalationProfileList> list = (load_tool_profiles(), find_profile_repository());
    // Without a repository, only "custom" is offered, and it is also the default.
    if (!list) {
        OFX::Log::error(true, "%s: No profile repo found: %s", caller, list.error().message().c_str());
        return result;
    }
    std::string default_id = list->default_id;
    bool first = true;
    for (const auto& preset : list->profiles) {
        // Presets with an empty id or name are skipped entirely; they are neither listed nor
        // considered as the default.
        if (preset.id.empty() || preset.name.empty()) continue;
        result.entries.push_back({preset.id, preset.name});
        // When the repository names no default, the first listed preset becomes it. For example,
        // with profiles A and B and an empty default id, A is the default.
        if (first && default_id.empty()) default_id = preset.id;
        first = false;
        // Only the first preset whose id matches is taken, so a duplicate id later in the list
        // cannot replace the default preset.
        if (preset.id == default_id && !result.default_preset) {
            result.default_id = preset.id;
            result.default_preset = preset.profile;
        }
    }
    // a default id naming no preset falls back to the sliders
    return result;
}

void HalationContext::update_selectors() {
    if (!selector_) return;
    // Removes any animation keys from the selector before its options are rebuilt.
    // keys_answer_logged_ limits the failure log to one message.
    delete_all_keys(selector_, keys_answer_logged_);
    // Clears the existing options first, so that rebuilding never appends a second copy of the
    // entries.
    if (selector_->getNOptions() > 0) selector_->resetOptions();

    const SelectorEntries selection = selector_entries("Halation::update_selectors");
    for (const SelectorEntries::Entry& entry : selection.entries) selector_->appendOption(entry.id, entry.label);
    selector_->setDefault(selection.default_id);
    // Only the sliders' defaults are moved to the default preset; their current values are kept.
    if (selection.default_preset) apply_preset(*selection.default_preset, true);
    // A value the instance already holds, for example a saved project's choice, is kept. Only an
    // empty value takes the default.
    if (selector_->getValue().empty()) selector_->setValue(selection.default_id);
}

// With no selector, the sliders keep whatever enabled state they already have.
void HalationContext::enable_custom_params() {
    if (!selector_) return;
    const bool custom = selector_->getValue() == custom_id;
    for (OFX::DoubleParam* param : preset_controlled_) param->setEnabled(custom);
}

// Turns the tool off both on the switch and in the returned record.
State HalationContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    state = pass_through(std::move(state));
    if (enabled_) enabled_->setValue(false);
    state.halation_options.enabled = false;
    return state;
}

State HalationContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    state = pass_through(std::move(state));
    // Keeps low ≤ high by moving the other threshold to the edited one. For example, if low is
    // dragged to 0.8 while high is 0.5, high becomes 0.8. If some other parameter changed while
    // low > high, nothing is moved.
    if (low_ && high_) {
        const double low = low_->getValueAtTime(args.time);
        const double high = high_->getValueAtTime(args.time);
        if (low > high) {
            if (name == halation_params::threshold_low)
                high_->setValue(low);
            else if (name == halation_params::threshold_high)
                low_->setValue(high);
        }
    }
    // The record's enabled flag is updated here only when a mask switch exists. A missing enabled
    // switch counts as off.
    if (mask_mode_ && name == halation_params::enabled) {
        const bool enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
        state.halation_options.enabled = enabled;
        mask_mode_->setEnabled(enabled);
    }
    // Only user edits change which sliders are enabled or load a preset, so host-driven changes
    // leave the sliders as they are.
    if (args.reason == OFX::eChangeUserEdit && selector_) {
        enable_custom_params();
        if (name == halation_params::profile_selector) {
            Result<states::detail::HalationProfileList> list = (load_tool_profiles(), find_profile_repository());
            if (!list) {
                OFX::Log::error(true, "Halation::changed_param: No profile repo found: %s",
                                list.error().message().c_str());
                // On a missing repository, the sliders stay as they were.
                return state;
            }
            const std::string id = selector_->getValue();
            // If the chosen id names no preset (for example "custom"), the sliders are left
            // unchanged.
            for (const auto& preset : list->profiles) {
                if (preset.id != id) continue;
                // The keys of the preset-controlled sliders are removed before the preset values
                // are set, so that the sliders hold the preset's values alone.
                for (OFX::DoubleParam* param : preset_controlled_) delete_all_keys(param, keys_answer_logged_);
                apply_preset(preset.profile, false);
                break;
            }
        }
    }
    return state;
}

State HalationContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    const double t = args.time;
    states::Halation& record = state.halation_options;
    // Without a selector, the sliders always drive the record.
    const std::string mode = selector_ ? selector_->getValue() : std::string(custom_id);
    if (mode == custom_id) {
        // A slider that was not fetched leaves its field at the value it already had in the
        // record.
        auto read = [&](OFX::DoubleParam* param, states::RangedOption& option) {
            if (param) option.value = static_cast<float>(param->getValueAtTime(t));
        };
        read(low_, record.exposure.low);
        read(high_, record.exposure.high);
        read(diffusion_, record.local_diffusion);
        read(edge_blending_, record.smoothness);
        read(power_, record.power);
        read(hue_, record.hue);
        read(save_lights_, record.global_diffusion);
        read(defringe_, record.blue_compensation);
        read(opacity_, record.opacity);
    } else {
        Result<states::detail::HalationProfileList> list = (load_tool_profiles(), find_profile_repository());
        // When the repository or the preset cannot be found, the error is logged and the record
        // keeps the slider fields it already held.
        if (!list) {
            OFX::Log::error(true, "Halation::update_state: No profile repo found: %s", list.error().message().c_str());
        } else if (Result<states::detail::HalationProfileItem> preset = list->find_item(mode); !preset) {
            OFX::Log::error(true, "Halation::update_state: No profile found with id: %s", mode.c_str());
        } else {
            // The whole preset record replaces the current one; only Amplify is then read from its
            // slider.
            record = preset->profile;
            if (power_) record.power.value = static_cast<float>(power_->getValueAtTime(t));
        }
    }
    // Both switches are read in every mode. A missing switch counts as off.
    record.mask_view.mode = mask_mode_ ? mask_mode_->getValueAtTime(t) : false;
    record.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    return state;
}

} // namespace quenatix::ofx
