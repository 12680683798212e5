/*
 * Builds the overscan page: gate and shape choices listed from the gate repository, perforation
 * and orientation choices, sliders for scale, zoom, offsets and defocus, the scanner exposure, and
 * switches. The constructor lists the gates, then lists the shapes of the current gate, keeping a
 * saved shape. On a user edit, changing the gate relists its shapes and switching the page off
 * resets the gate cache. `update_state` reads every parameter into the overscan record at the
 * render time.
 */
#include "tools/overscan_page.h"

#include "ofx/params/overscan_params.h"
#include "ofx/tool_bits.h"
#include "overscan/gate_repository.h"
#include "processor/gate_cache_reset.h"
#include "state/options.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = overscan_params;

OverscanContext::OverscanContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                 OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // Without an effect every pointer stays null and no list is built; each later read is skipped
    // for a null parameter.
    if (!effect_) return;
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::enabled);
    static_gate_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::static_gate);
    flip_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::flip);
    perforation_ = fetch_if_exists<OFX::ChoiceParam>(effect_, names::perforation);
    orientation_ = fetch_if_exists<OFX::ChoiceParam>(effect_, names::orientation);
    scale_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::scale);
    lens_zoom_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::lens_zoom);
    offset_x_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::offset_x);
    offset_y_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::offset_y);
    gate_defocus_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::gate_defocus);
    exposure_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::exposure);
    gate_ = fetch_if_exists<OFX::StrChoiceParam>(effect_, names::gate);
    // The gate list has to be filled before the shapes are listed, because `gate_->getValue()` may
    // be set by `fill_gate_list` when it was empty.
    if (gate_) fill_gate_list();
    gate_shape_ = fetch_if_exists<OFX::StrChoiceParam>(effect_, names::gate_shape);
    // a reopened project keeps the shape it was saved with
    if (gate_ && gate_shape_) update_gate_shapes(gate_->getValue(), true);
}

void OverscanContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Overscan& defaults = default_state().overscan;
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Overscan", "Overscan");
    define_str_choice_param(desc, names::gate, "Gate Type", "Choose Film Gate Type", page, nullptr);
    define_str_choice_param(desc, names::gate_shape, "Gate Shape", "Choose Film Gate Shape", page, nullptr);
    page::define_option_list(desc, page, names::perforation, "Perforation Mode", "Perforation Mode",
                             states::PerforationModeNames, defaults.perforation_mode);
    page::define_option_list(desc, page, names::orientation, "Film Orientation", "Film Orientation",
                             states::OrientationNames, defaults.film_orientation);
    // Exposure is fixed to the range -2..2 in steps of 0.01, and only its default comes from the
    // state.
    define_double_param(desc, names::exposure, "Exposure", "Scanner Exposure", page, nullptr, defaults.exposure, -2.0,
                        2.0, 0.01, true);
    // Each `define_slider` takes its range from the ranged option and steps by 0.1.
    page::define_slider(desc, page, names::scale, "Scale", "Film Gate Scale Factor", defaults.scale, 0.1);
    page::define_slider(desc, page, names::lens_zoom, "Lens Zoom", "Film Overscan Lens Zoom", defaults.lens_zoom,
                        0.1);
    page::define_slider(desc, page, names::offset_x, "Offset X", "Film Overscan Offset X", defaults.offset_x, 0.1);
    page::define_slider(desc, page, names::offset_y, "Offset Y", "Film Overscan Offset Y", defaults.offset_y, 0.1);
    page::define_slider(desc, page, names::gate_defocus, "Gate Defocus", "Film Gate Defocus", defaults.gate_defocus,
                        0.1);
    page::define_switch(desc, page, names::static_gate, "Static Gate", defaults.static_gate);
    page::define_switch(desc, page, names::flip, "Flip", defaults.flip);
    // Whether overscan starts enabled depends on `main_flag_` together with the overscan tool bit
    // and the defaults' `enabled`.
    page::define_switch(desc, page, names::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::overscan, defaults.enabled));
}

void OverscanContext::fill_gate_list() {
    if (!gate_) return;
    // Clears the old options first, so a refill never lists a gate twice; `keys_answer_logged_`
    // limits a failed key deletion to one log line.
    page::clear_options(gate_, keys_answer_logged_);
    const gate_repo& repository = get_gate_repository();
    // When the repository has no default gate, this is null: every format is still listed, but no
    // default is set and an empty choice stays empty.
    const std::shared_ptr<const OverscanBundleDefinition> default_gate = repository.find(default_gate_id_hash());
    for (std::uint64_t hash : repository.list()) {
        const std::shared_ptr<const OverscanBundleDefinition> format = repository.find(hash);
        if (!format) continue;
        gate_->appendOption(format->id, format->caption);
        if (default_gate && format->id == default_gate->id) {
            gate_->setDefault(format->id);
            // Only an empty choice takes the default, so a project saved with another gate keeps
            // that gate.
            if (gate_->getValue().empty()) gate_->setValue(format->id);
        }
    }
}

// `current` is read before the options are cleared, because clearing loses it. An unknown gate
// leaves the list empty and the value untouched.
void OverscanContext::update_gate_shapes(const std::string& gate_id, bool keep_listed_value) {
    if (!gate_shape_) return;
    const std::string current = keep_listed_value ? gate_shape_->getValue() : std::string();
    page::clear_options(gate_shape_, keys_answer_logged_);
    const std::shared_ptr<const OverscanBundleDefinition> format = gate_repo::get(gate_id);
    if (!format) return;
    bool current_listed = false;
    for (const GateLayerDefinition& shape : format->gates) {
        gate_shape_->appendOption(shape.state.id, shape.state.name);
        if (!current.empty() && shape.state.id == current) current_listed = true;
    }
    // A gate without shapes gets an empty list and no default.
    if (format->gates.empty()) return;
    const std::string& first = format->gates.front().state.id;
    gate_shape_->setDefault(first);
    // Example: shapes A and B, with B held. With `keep_listed_value` true, B stays selected. With
    // it false, `current` is empty, so A is set.
    if (!current_listed) gate_shape_->setValue(first);
}

State OverscanContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // a plug-in edit: the gate cache stays as it is
    page::switch_off(enabled_);
    state.overscan.enabled = false;
    return pass_through(std::move(state));
}

// Plug-in edits only pass the state through, so a `setValue` made by this page changes neither the
// record nor the cache.
State OverscanContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (!page::is_user_edit(args)) return pass_through(std::move(state));
    states::Overscan& record = state.overscan;
    if (name == names::gate && gate_) {
        record.id = gate_->getValue();
        // the shape follows at the next update
        update_gate_shapes(record.id);
    } else if (name == names::gate_shape && gate_shape_) {
        record.gate_shape_id = gate_shape_->getValue();
    } else if (name == names::enabled && enabled_) {
        record.enabled = enabled_->getValue();
        // Only a user's switch-off resets the gate cache; switching back on leaves the cache
        // alone.
        if (!record.enabled) processor::reset_gate_cache();
    }
    return pass_through(std::move(state));
}

State OverscanContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    states::Overscan& record = state.overscan;
    const double t = args.time;
    if (gate_) record.id = gate_->getValue();
    if (gate_shape_) record.gate_shape_id = gate_shape_->getValue();
    page::read_slider(scale_, t, record.scale);
    page::read_slider(lens_zoom_, t, record.lens_zoom);
    page::read_slider(offset_x_, t, record.offset_x);
    page::read_slider(offset_y_, t, record.offset_y);
    page::read_slider(gate_defocus_, t, record.gate_defocus);
    page::read_value(exposure_, t, record.exposure);
    // The static gate and flip are read at the render time, while the gate, shape and option
    // choices are read without a time.
    if (static_gate_) record.static_gate = static_gate_->getValueAtTime(t);
    if (flip_) record.flip = flip_->getValueAtTime(t);
    // an index beyond a list leaves the field as it came, as a missing choice does
    if (perforation_)
        record.perforation_mode =
            page::option_value(states::PerforationModeValues, perforation_->getValue()).value_or(record.perforation_mode);
    if (orientation_)
        record.film_orientation =
            page::option_value(states::OrientationValues, orientation_->getValue()).value_or(record.film_orientation);
    // A missing switch leaves overscan off; the switch is read without a time.
    record.enabled = enabled_ ? enabled_->getValue() : false;
    return state;
}

} // namespace quenatix::ofx
