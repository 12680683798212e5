/*
 * Binds the bloom page's host parameters to the bloom record of the render state. The constructor
 * fetches each parameter that exists, gathers the preset-driven sliders, fills the profile
 * selector and then hands those sliders to the selector's enable. describe declares the page from
 * the default state. changed_param follows the Enabled switch and applies a user's profile pick.
 * update_state builds the record at render time, either from the sliders or from the chosen
 * profile.
 */
#include "tools/bloom_context.h"

#include "ofx/params/bloom_params.h"
#include "ofx/tool_bits.h"

namespace quenatix::ofx {

namespace {

const PresetMessages bloom_messages = {
    "Bloom::selector: No profile repo found: %s",
    "Bloom::selector: No profile repo found: %s",
    "Bloom::selector: No profile repo found: %s",
    "Bloom::update_state: No profile found with id: %s",
};

// Does nothing for a missing slider; with defaults_only only the default is written, otherwise the
// current value.
void set_value(OFX::DoubleParam* param, float value, bool defaults_only) {
    if (!param) return;
    if (defaults_only)
        param->setDefault(value);
    else
        param->setValue(value);
}

// A parameter that was never fetched leaves value as it was, so the record keeps its incoming
// field.
void read(OFX::DoubleParam* param, double time, float& value) {
    if (param) value = static_cast<float>(param->getValueAtTime(time));
}

} // namespace

BloomContext::BloomContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect), selector_(bloom_messages) {
    // Without an effect instance every pointer stays null, and the null checks in the other
    // methods make them do nothing.
    if (!effect_) return;
    // Fetches a slider and, when it exists, adds it to the list the profile selector governs.
    auto controlled = [&](const char* name) {
        OFX::DoubleParam* param = fetch_if_exists<OFX::DoubleParam>(effect_, name);
        if (param) preset_controlled_.push_back(param);
        return param;
    };
    highlights_threshold_ = controlled(bloom_params::highlights_threshold);
    falloff_ = controlled(bloom_params::falloff);
    impact_ = controlled(bloom_params::impact);
    details_ = controlled(bloom_params::details);
    diffusion_ = controlled(bloom_params::diffusion);
    // Amplify is fetched outside controlled, so it is never in preset_controlled_: enable and key
    // clearing skip it, and update_state reads it on top of a preset.
    amplify_ = fetch_if_exists<OFX::DoubleParam>(effect_, bloom_params::amplify);
    save_lights_ = controlled(bloom_params::save_lights);
    mask_mode_ = fetch_if_exists<OFX::BooleanParam>(effect_, bloom_params::mask_mode);
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, bloom_params::enabled);
    saturation_ = controlled(bloom_params::saturation);
    // The mask-view switch is usable only while the tool is on, the same rule changed_param keeps
    // afterwards.
    if (mask_mode_ && enabled_) mask_mode_->setEnabled(enabled_->getValue());
    selector_.bind(fetch_if_exists<OFX::StrChoiceParam>(effect_, bloom_params::profile_selector));
    // fill gets a callback that writes presets into slider defaults through apply_preset, so the
    // slider pointers must already be fetched at this point.
    selector();
    enable_custom_params();
}

BloomContext::~BloomContext() = default;

void BloomContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Bloom& defaults = default_state().bloom_options;
    OFX::PageParamDescriptor* page = desc.definePageParam(bloom_params::page);
    page->setHint("Bloom");
    page->setLabels("Bloom", "Bloom", "Bloom");

    define_str_choice_param(desc, bloom_params::profile_selector, "Profile", "Choose Bloom Profile", page, nullptr);
    struct Slider {
        const char* name;
        const char* label;
        const char* hint;
        const states::RangedValue option;
    };
    // triple copies only value, min and max out of a RangedOption, so every table row has one
    // shape; the threshold default goes in as it stands.
    auto triple = [](const states::RangedOption& o) { return states::RangedValue{o.value, o.min, o.max}; };
    const Slider sliders[] = {
        {bloom_params::highlights_threshold, "Highlights", "Apply Highlights Threshold", defaults.bloom.thresholds},
        {bloom_params::falloff, "Source Limiter", "Apply Source Limiter Level", triple(defaults.falloff)},
        {bloom_params::details, "Details", "Apply Details Filter", triple(defaults.edges_mask.details_radius)},
        {bloom_params::diffusion, "Diffusion", "Apply Diffusion Depth", triple(defaults.bloom.diffusion_amount)},
        {bloom_params::amplify, "Amplify", "Apply Amplify Emitter Brightness",
         triple(defaults.bloom.brightness_amplify)},
        {bloom_params::save_lights, "Save Lights", "Apply Save Lights Level", triple(defaults.lights_mask_level)},
        {bloom_params::saturation, "Saturation", "Apply Bloom Saturation Level", triple(defaults.saturation)},
        {bloom_params::impact, "Impact", "Apply Bloom Impact", triple(defaults.impact)},
    };
    for (const Slider& s : sliders)
        define_double_param(desc, s.name, s.label, s.hint, page, nullptr, s.option.value, s.option.min, s.option.max,
                            1.0, true);

    // Switches do not animate and trigger a re-render when changed, so the time-based reads in
    // update_state see one value.
    auto define_switch = [&](const char* name, const char* label, bool default_value) {
        auto* param = desc.defineBooleanParam(name);
        param->setLabels(label, label, label);
        param->setEvaluateOnChange(true);
        param->setAnimates(false);
        param->setDefault(default_value);
        page->addChild(*param);
    };
    define_switch(bloom_params::mask_mode, "Mask Mode", defaults.mask_view.mode);
    // Enabled defaults to on when tool_bits::any finds the bloom bit in main_flag_, or when the
    // default state is on.
    define_switch(bloom_params::enabled, "Enabled", tool_bits::any(main_flag_, tool_bits::bloom) || defaults.enabled);
}

void BloomContext::apply_preset(const states::Bloom& preset, bool defaults_only) {
    set_value(amplify_, preset.bloom.brightness_amplify.value, defaults_only);
    set_value(diffusion_, preset.bloom.diffusion_amount.value, defaults_only);
    set_value(highlights_threshold_, preset.bloom.thresholds.value, defaults_only);
    set_value(falloff_, preset.falloff.value, defaults_only);
    set_value(details_, preset.edges_mask.details_radius.value, defaults_only);
    set_value(impact_, preset.impact.value, defaults_only);
    set_value(save_lights_, preset.lights_mask_level.value, defaults_only);
    set_value(saturation_, preset.saturation.value, defaults_only);
}

void BloomContext::selector() {
    // The callback writes defaults only, so filling the selector does not overwrite values the
    // user has already set.
    selector_.fill([&](const states::Bloom& preset) { apply_preset(preset, true); });
}

void BloomContext::enable_custom_params() { selector_.enable(preset_controlled_); }

// The host switch and the record are turned off together, so the returned state agrees with the
// page before the next update_state.
State BloomContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    state.bloom_options.enabled = false;
    return state;
}

State BloomContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // the mask-view switch follows the tool's switch whoever changed it
    if (mask_mode_ && name == bloom_params::enabled) {
        // A missing Enabled switch reads as off.
        const bool enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
        state.bloom_options.enabled = enabled;
        mask_mode_->setEnabled(enabled);
    }
    // Only the user's own edits go further; values the plug-in sets itself, such as apply_preset's
    // setValue calls, come back with another reason and stop here.
    if (args.reason != OFX::eChangeUserEdit) return state;
    // Runs on every user edit, so the sliders follow the selector's current mode.
    enable_custom_params();
    // On a user pick, keys are cleared from the preset-driven sliders before the chosen preset is
    // written as current values; Amplify, outside that list, keeps its keys.
    if (name == bloom_params::profile_selector && selector_.param()) {
        if (const auto preset = selector_.chosen()) {
            delete_all_keys(preset_controlled_);
            apply_preset(*preset, false);
        }
    }
    return state;
}

State BloomContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    states::Bloom& record = state.bloom_options;
    // present is saved here because a preset may replace the whole record below; it is restored
    // before returning.
    const bool present = record.present;
    const std::string mode = selector_.mode();
    // The custom id means the sliders drive the record; each missing slider leaves its field
    // unchanged.
    if (mode == preset_custom_id) {
        read(details_, t, record.edges_mask.details_radius.value);
        read(falloff_, t, record.falloff.value);
        read(highlights_threshold_, t, record.bloom.thresholds.value);
        read(amplify_, t, record.bloom.brightness_amplify.value);
        read(diffusion_, t, record.bloom.diffusion_amount.value);
        read(save_lights_, t, record.lights_mask_level.value);
        read(saturation_, t, record.saturation.value);
        read(impact_, t, record.impact.value);
    } else if (auto preset = selector_.for_render(mode)) {
        record = std::move(*preset);
        read(amplify_, t, record.bloom.brightness_amplify.value);
    }
    // Read in every mode; a missing Enabled switch forces the tool off.
    record.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    if (mask_mode_) record.mask_view.mode = mask_mode_->getValueAtTime(t);
    record.present = present;
    return state;
}

} // namespace quenatix::ofx
