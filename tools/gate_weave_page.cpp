/*
 * Builds the gate weave page around a preset selector whose choice lists the user's gate weave
 * presets. At construction the selector is filled, each preset being applied with defaults_only
 * true, and the preset-controlled parameters are enabled or disabled by the selector. A user's
 * pick of a preset applies it with defaults_only false. At render the custom mode reads every
 * parameter, while any other mode takes the preset's whole record and keeps only the impact live;
 * the enabled switch and the record's present flag are set in either case.
 */
#include "tools/gate_weave_page.h"

#include "ofx/params/gate_weave_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace {

// Log formats handed to the selector; each names the step that found no profile repo or no profile
// with the given id.
const PresetMessages gate_weave_messages = {
    "GateWeave::selector: No profile repo found: %s",
    "GateWeave::changed_param: No profile repo found: %s",
    "GateWeave::update_state: No profile repo found: %s",
    "GateWeave::update_state: No profile found with id: %s",
};

// The period range in frames for the period parameter.
constexpr int period_min = 1;
constexpr int period_max = 120;

} // namespace

GateWeaveContext::GateWeaveContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                   OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect), selector_(gate_weave_messages) {
    if (!effect_) return;
    // Each fetched parameter passed through this lambda joins preset_controlled_; enabled and
    // impact stay out, so the selector never enables or disables them.
    auto controlled = [&](auto* param) {
        if (param) preset_controlled_.push_back(param);
        return param;
    };
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, gate_weave_params::enabled);
    keep_size_ = controlled(fetch_if_exists<OFX::BooleanParam>(effect_, gate_weave_params::keep_size));
    period_ = controlled(fetch_if_exists<OFX::IntParam>(effect_, gate_weave_params::period));
    offset_x_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, gate_weave_params::offset_x));
    offset_y_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, gate_weave_params::offset_y));
    rotation_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, gate_weave_params::rotation));
    impact_ = fetch_if_exists<OFX::DoubleParam>(effect_, gate_weave_params::impact);
    // The choice must be bound before selector() and enable_custom_params() run, since both work
    // through it.
    selector_.bind(fetch_if_exists<OFX::StrChoiceParam>(effect_, gate_weave_params::profile_selector));
    selector();
    enable_custom_params();
}

GateWeaveContext::~GateWeaveContext() = default;

void GateWeaveContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::GateWeave& defaults = default_state().gate_weave;
    OFX::PageParamDescriptor* page = page::define_page(desc, gate_weave_params::page, "Gate Weave", "Gate Weave");

    define_str_choice_param(desc, gate_weave_params::profile_selector, "Profile", "Choose Gate Weave profile", page,
                            nullptr);
    define_int_param(desc, gate_weave_params::period, "Period", "Gate Weave Duration In Frames", page, nullptr,
                     defaults.period, period_min, period_max, true);
    page::define_slider(desc, page, gate_weave_params::offset_x, "Translation X",
                        "Horizontal translation Gate Weave Impact", defaults.translate_curve_x.impact);
    page::define_slider(desc, page, gate_weave_params::offset_y, "Translation Y",
                        "Vertical translation Gate Weave Impact", defaults.translate_curve_y.impact);
    page::define_slider(desc, page, gate_weave_params::rotation, "Rotation", "Rotation Gate Weave Impact",
                        defaults.rotate.impact);
    page::define_slider(desc, page, gate_weave_params::impact, "Impact", "Total Impact Gate Weave", defaults.impact);
    OFX::BooleanParamDescriptor* keep_size =
        page::define_switch(desc, page, gate_weave_params::keep_size, "Auto Zoom", defaults.auto_zoom);
    keep_size->setLabels("Auto Zoom", "Zoom and Keep Source Size", "Zoom and Keep Source Size");
    page::define_switch(desc, page, gate_weave_params::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::gate_weave, defaults.enabled));
}

void GateWeaveContext::apply_preset(const states::GateWeave& preset, bool defaults_only) {
    set_value_or_default(keep_size_, preset.auto_zoom, defaults_only);
    // The preset's fields are cast to the parameter types: the period to int and each impact to
    // double; impact is set here although it is not preset-controlled.
    set_value_or_default(period_, static_cast<int>(preset.period), defaults_only);
    set_value_or_default(offset_x_, static_cast<double>(preset.translate_curve_x.impact.value), defaults_only);
    set_value_or_default(offset_y_, static_cast<double>(preset.translate_curve_y.impact.value), defaults_only);
    set_value_or_default(rotation_, static_cast<double>(preset.rotate.impact.value), defaults_only);
    set_value_or_default(impact_, static_cast<double>(preset.impact.value), defaults_only);
}

void GateWeaveContext::selector() {
    selector_.fill([&](const states::GateWeave& preset) { apply_preset(preset, true); });
}

void GateWeaveContext::enable_custom_params() { selector_.enable(preset_controlled_); }

State GateWeaveContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(enabled_);
    state.gate_weave.enabled = false;
    return state;
}

State GateWeaveContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Changes that is_user_edit rejects return the state untouched.
    if (!page::is_user_edit(args)) return state;
    // Every user edit re-runs the selector's enabling of the controlled parameters before any
    // preset is applied.
    enable_custom_params();
    if (name == gate_weave_params::profile_selector)
        selector_.apply_pick(preset_controlled_, [this](const auto& preset) { apply_preset(preset, false); });
    return state;
}

State GateWeaveContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    states::GateWeave& record = state.gate_weave;
    // present is saved because moving a preset record over record would replace it; it is restored
    // after.
    const bool present = record.present;
    const std::string mode = selector_.mode();
    if (mode == preset_custom_id) {
        // The auto-zoom switch is read without a time and counts as off when missing.
        record.auto_zoom = keep_size_ ? keep_size_->getValue() : false;
        if (period_) record.period = period_->getValueAtTime(t);
        page::read_slider(offset_x_, t, record.translate_curve_x.impact);
        page::read_slider(offset_y_, t, record.translate_curve_y.impact);
        page::read_slider(rotation_, t, record.rotate.impact);
        page::read_slider(impact_, t, record.impact);
    } else if (auto preset = selector_.for_render(mode)) {
        record = std::move(*preset);
        // Impact is read from its slider even with a preset, so it overrides the preset's own
        // impact.
        page::read_slider(impact_, t, record.impact);
    }
    // The enabled switch is applied in every mode and counts as off when missing.
    record.enabled = enabled_ ? enabled_->getValue() : false;
    record.present = present;
    return state;
}

} // namespace quenatix::ofx
