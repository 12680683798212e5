/*
 * Binds the bloom page's host parameters to the bloom record, with the page declaration, value
 * writes, switch changes, user checks and reads routed through the page helpers. The constructor
 * fetches what exists, keeps the preset-driven sliders in one list, fills the profile selector and
 * passes the list to its enable. changed_param keeps the mask switch in step with Enabled and, on
 * a user pick, hands the list and a writer to apply_pick. update_state builds the record at render
 * time from the sliders or from the chosen profile.
 */
#include "tools/bloom_page.h"

#include "ofx/params/bloom_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace {

const PresetMessages bloom_messages = {
    "Bloom::selector: No profile repo found: %s",
    "Bloom::selector: No profile repo found: %s",
    "Bloom::selector: No profile repo found: %s",
    "Bloom::update_state: No profile found with id: %s",
};

} // namespace

BloomContext::BloomContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect), selector_(bloom_messages) {
    // With no effect instance all pointers stay null and the null-tolerant helpers below do
    // nothing.
    if (!effect_) return;
    // Fetches a slider and, when present, adds it to the list the selector enables and apply_pick
    // clears.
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
    // Amplify stays out of preset_controlled_, so it remains live while a profile is chosen and
    // update_state reads it over the preset.
    amplify_ = fetch_if_exists<OFX::DoubleParam>(effect_, bloom_params::amplify);
    save_lights_ = controlled(bloom_params::save_lights);
    mask_mode_ = fetch_if_exists<OFX::BooleanParam>(effect_, bloom_params::mask_mode);
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, bloom_params::enabled);
    saturation_ = controlled(bloom_params::saturation);
    // Mask view can only be changed while the tool is on.
    if (mask_mode_ && enabled_) mask_mode_->setEnabled(enabled_->getValue());
    selector_.bind(fetch_if_exists<OFX::StrChoiceParam>(effect_, bloom_params::profile_selector));
    // The selector's callback writes only defaults, so the sliders must be fetched first and no
    // value the user set is overwritten.
    selector();
    enable_custom_params();
}

BloomContext::~BloomContext() = default;

void BloomContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Bloom& defaults = default_state().bloom_options;
    OFX::PageParamDescriptor* page = page::define_page(desc, bloom_params::page, "Bloom", "Bloom");

    define_str_choice_param(desc, bloom_params::profile_selector, "Profile", "Choose Bloom Profile", page, nullptr);
    // the threshold is a plain {value, min, max}
    const states::BloomThresholds& threshold = defaults.bloom.thresholds;
    // This slider is declared directly, not through define_slider, and update_state likewise reads
    // only its value.
    define_double_param(desc, bloom_params::highlights_threshold, "Highlights", "Apply Highlights Threshold", page,
                        nullptr, threshold.value, threshold.min, threshold.max, 1.0, true);
    page::define_slider(desc, page, bloom_params::falloff, "Source Limiter", "Apply Source Limiter Level",
                        defaults.falloff);
    page::define_slider(desc, page, bloom_params::details, "Details", "Apply Details Filter",
                        defaults.edges_mask.details_radius);
    page::define_slider(desc, page, bloom_params::diffusion, "Diffusion", "Apply Diffusion Depth",
                        defaults.bloom.diffusion_amount);
    page::define_slider(desc, page, bloom_params::amplify, "Amplify", "Apply Amplify Emitter Brightness",
                        defaults.bloom.brightness_amplify);
    page::define_slider(desc, page, bloom_params::save_lights, "Save Lights", "Apply Save Lights Level",
                        defaults.lights_mask_level);
    page::define_slider(desc, page, bloom_params::saturation, "Saturation", "Apply Bloom Saturation Level",
                        defaults.saturation);
    page::define_slider(desc, page, bloom_params::impact, "Impact", "Apply Bloom Impact", defaults.impact);
    // Enabled starts on when enabled_by_default accepts main_flag_ for the bloom bit together with
    // the default state's flag.
    page::define_switch(desc, page, bloom_params::mask_mode, "Mask Mode", defaults.mask_view.mode);
    page::define_switch(desc, page, bloom_params::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::bloom, defaults.enabled));
}

void BloomContext::apply_preset(const states::Bloom& preset, bool defaults_only) {
    // Amplify is written here too, so a pick also sets it, although it is not in the preset-driven
    // list.
    set_value_or_default(amplify_, preset.bloom.brightness_amplify.value, defaults_only);
    set_value_or_default(diffusion_, preset.bloom.diffusion_amount.value, defaults_only);
    set_value_or_default(highlights_threshold_, preset.bloom.thresholds.value, defaults_only);
    set_value_or_default(falloff_, preset.falloff.value, defaults_only);
    set_value_or_default(details_, preset.edges_mask.details_radius.value, defaults_only);
    set_value_or_default(impact_, preset.impact.value, defaults_only);
    set_value_or_default(save_lights_, preset.lights_mask_level.value, defaults_only);
    set_value_or_default(saturation_, preset.saturation.value, defaults_only);
}

void BloomContext::selector() {
    selector_.fill([&](const states::Bloom& preset) { apply_preset(preset, true); });
}

void BloomContext::enable_custom_params() { selector_.enable(preset_controlled_); }

State BloomContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // The page switch and the record go off together, so the returned state agrees with the page.
    page::switch_off(enabled_);
    state.bloom_options.enabled = false;
    return state;
}

State BloomContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // the mask-view switch follows the tool's switch whoever changed it
    if (mask_mode_ && name == bloom_params::enabled) {
        // Runs for every change reason; a missing Enabled switch reads as off.
        const bool enabled = enabled_ ? enabled_->getValueAtTime(args.time) : false;
        state.bloom_options.enabled = enabled;
        mask_mode_->setEnabled(enabled);
    }
    // Plug-in edits, such as apply_preset's writes, stop here, so they do not loop back into
    // another pick.
    if (!page::is_user_edit(args)) return state;
    enable_custom_params();
    if (name == bloom_params::profile_selector)
        selector_.apply_pick(preset_controlled_, [this](const auto& preset) { apply_preset(preset, false); });
    return state;
}

State BloomContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    states::Bloom& record = state.bloom_options;
    // Saved before a preset may replace the record and restored at the end, so the preset's own
    // present flag never reaches the state.
    const bool present = record.present;
    const std::string mode = selector_.mode();
    if (mode == preset_custom_id) {
        page::read_slider(details_, t, record.edges_mask.details_radius);
        page::read_slider(falloff_, t, record.falloff);
        // read_slider takes each slider's whole option; the threshold gets read_value on its value
        // alone.
        page::read_value(highlights_threshold_, t, record.bloom.thresholds.value);
        page::read_slider(amplify_, t, record.bloom.brightness_amplify);
        page::read_slider(diffusion_, t, record.bloom.diffusion_amount);
        page::read_slider(save_lights_, t, record.lights_mask_level);
        page::read_slider(saturation_, t, record.saturation);
        page::read_slider(impact_, t, record.impact);
    } else if (auto preset = selector_.for_render(mode)) {
        // A profile replaces the whole record and Amplify is then read on top. If for_render
        // yields nothing the record keeps its incoming values.
        record = std::move(*preset);
        page::read_slider(amplify_, t, record.bloom.brightness_amplify);
    }
    // A missing Enabled switch forces the tool off in every mode.
    record.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    if (mask_mode_) record.mask_view.mode = mask_mode_->getValueAtTime(t);
    record.present = present;
    return state;
}

} // namespace quenatix::ofx
