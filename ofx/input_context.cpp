/*
 * Drives the input page: source stream, exposure, white balance, defringe, and a
 * vendor/model/format camera profile picker. The picker's choices are rebuilt from the user's
 * camera profile storage by update_camera_lists, while the chosen ids live in three hidden,
 * persistent string parameters. Menu indices are therefore only a view of those ids. changed_param
 * turns a user's menu pick back into ids and refills the menus. update_state copies the sliders
 * into the input record and binds the camera profile named by the stored format id.
 */
#include "ofx/input_context.h"

#include "ofx/params/input_params.h"
#include "ofx/tool_bits.h"

namespace quenatix::ofx {

namespace {
// The label of the chosen option, when it is one of the entries (index 0 is "Select...").
std::string selected_label(OFX::ChoiceParam* choice) {
    if (!choice) return {};
    const int index = choice->getValue();
    // An out-of-range index yields an empty label, just as "Select..." does.
    if (index <= 0 || index >= choice->getNOptions()) return {};
    std::string label;
    choice->getOption(index, label);
    return label;
}

// Returns the id of the first entry whose caption matches. An empty caption, or one that matches
// nothing, gives an empty id, so duplicate captions resolve to the earliest entry.
template <class Entry>
std::string id_of_caption(const std::string& caption, const std::vector<Entry>& entries) {
    if (caption.empty()) return {};
    for (const Entry& entry : entries)
        if (entry.caption == caption) return entry.id;
    return {};
}
} // namespace

InputContext::InputContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect),
      stream_input_(std::make_shared<processor::video::StreamInputPlugin>()) {
    if (!effect_) return;
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, input_params::defringe_enabled);
    amount_ = fetch_if_exists<OFX::DoubleParam>(effect_, input_params::defringe_amount);
    details_ = fetch_if_exists<OFX::DoubleParam>(effect_, input_params::defringe_details);
    source_ = fetch_if_exists<OFX::StrChoiceParam>(effect_, input_params::source);
    vendor_choice_ = fetch_if_exists<OFX::ChoiceParam>(effect_, input_params::vendor);
    model_choice_ = fetch_if_exists<OFX::ChoiceParam>(effect_, input_params::model);
    format_choice_ = fetch_if_exists<OFX::ChoiceParam>(effect_, input_params::format);
    download_button_ = fetch_if_exists<OFX::PushButtonParam>(effect_, input_params::download_button);
    vendor_id_ = fetch_if_exists<OFX::StringParam>(effect_, input_params::vendor_id);
    model_id_ = fetch_if_exists<OFX::StringParam>(effect_, input_params::model_id);
    format_id_ = fetch_if_exists<OFX::StringParam>(effect_, input_params::format_id);
    exposure_ = fetch_if_exists<OFX::DoubleParam>(effect_, input_params::exposure);
    // The exposure slider is made visible on every instance that has it.
    if (exposure_) exposure_->setIsSecret(false);
    temperature_ = fetch_if_exists<OFX::DoubleParam>(effect_, input_params::temperature);
    tint_ = fetch_if_exists<OFX::DoubleParam>(effect_, input_params::tint);
    // Rebuilds the menus from the stored ids, so a loaded project shows its saved selection.
    update_camera_lists();
}

InputContext::~InputContext() { stream_input_.reset(); }

void InputContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = default_state();
    const states::Input& input = defaults.input;
    OFX::PageParamDescriptor* page = desc.definePageParam(input_params::page);
    page->setHint("Input");
    page->setLabels("Input", "Input", "Processing Input Timeline");

    // The source menu and its three compensation sliders exist only when the flags include
    // camera_source.
    if (tool_bits::any(flags_, tool_bits::camera_source)) {
        auto* source =
            define_str_choice_param(desc, input_params::source, "Source", "Choose Source Stream", page, nullptr);
        // made now, so that it sees the load action's settings
        const processor::video::StreamInputPlugin spaces;
        const StreamSpace& fallback = spaces.get_default();
        for (const StreamSpace& space : spaces.entries()) {
            source->appendOption(space.id, space.name);
            // The default is the entry that matches the fallback stream in both type and id.
            if (space.type == fallback.type && space.id == fallback.id) source->setDefault(space.id);
        }
        const auto& exposure = input.camera.exposure;
        define_double_param(desc, input_params::exposure, "Exposure Comp.", "Camera Exposure Compensation", page,
                            nullptr, exposure.compensation, exposure.min, exposure.max, 1.0 / exposure.delim, true);
        define_double_param(desc, input_params::temperature, "Temperature Comp.", "Source Temperature Compensation",
                            page, nullptr, input.wb.temperature.value, input.wb.temperature.min,
                            input.wb.temperature.max, 1.0, true);
        define_double_param(desc, input_params::tint, "Tint Comp.", "Source Tint Compensation", page, nullptr,
                            input.wb.tint.value, input.wb.tint.min, input.wb.tint.max, 1.0, true);
    }
    if (tool_bits::any(flags_, tool_bits::defringe)) {
        const auto& ca = input.ca_reduction;
        define_double_param(desc, input_params::defringe_amount, "Defringe",
                            "Apply Purple Defringe (Chromatic Aberrations Reduction)", page, nullptr, ca.amount.value,
                            ca.amount.min, ca.amount.max, 1.0, true);
        define_double_param(desc, input_params::defringe_details, "Defringe Radius",
                            "Apply Purple Defringe (Chromatic Aberrations Details)", page, nullptr, ca.details.value,
                            ca.details.min, ca.details.max, 1.0, true);
        auto* enabled = desc.defineBooleanParam(input_params::defringe_enabled);
        // Defringe defaults to on when the main flag includes the defringe bit, even if the
        // default record has it off.
        enabled->setDefault(tool_bits::any(main_flag_, tool_bits::defringe) || ca.enabled);
        enabled->setLabels("Defringe Enabled", "Defringe Enabled", "Defringe Enabled");
        enabled->setEvaluateOnChange(true);
        enabled->setAnimates(false);
        page->addChild(*enabled);
    }
    // Hidden persistent strings hold the selected vendor, model and format ids, so the selection
    // survives saving while the menus are rebuilt.
    for (const char* name : {input_params::vendor_id, input_params::model_id, input_params::format_id}) {
        auto* text = desc.defineStringParam(name);
        text->setDefault("");
        text->setAnimates(false);
        text->setIsPersistant(true);
        text->setIsSecret(true);
        page->addChild(*text);
    }
}

State InputContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    state = pass_through(std::move(state));
    if (enabled_) enabled_->setValue(false);
    state.input.ca_reduction.enabled = false;
    return state;
}

State InputContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    state = pass_through(std::move(state));
    // Only user edits are handled, and only when there is a user whose storage can be read.
    if (!user_ || args.reason != OFX::eChangeUserEdit) return state;
    platform::camera::ProfileStorage* store = user_->get_camera_storage();
    if (name == input_params::source && source_) {
        update_camera_lists();
    } else if (name == input_params::vendor && vendor_choice_) {
        // Picking a vendor stores its id and resets the model and format to the first entries
        // stored for it. An empty list gives an empty id.
        const std::string vendor = get_selected_vendor();
        if (vendor_id_) vendor_id_->setValue(vendor);
        if (model_id_) {
            const auto models = store->get_models(vendor);
            const std::string model = models.empty() ? std::string() : models.front().id;
            model_id_->setValue(model);
            if (format_id_) {
                const auto profiles = store->get_profiles(vendor, model, -1);
                format_id_->setValue(profiles.empty() ? std::string() : profiles.front().id);
            }
        }
        update_camera_lists();
    } else if (name == input_params::model && model_choice_) {
        // The vendor comes from the stored id, not from the vendor menu.
        const std::string vendor = value_of(vendor_id_);
        const std::string model = get_selected_model(vendor);
        if (model_id_) model_id_->setValue(model);
        if (format_id_) {
            const auto profiles = store->get_profiles(vendor, model, -1);
            format_id_->setValue(profiles.empty() ? std::string() : profiles.front().id);
        }
        update_camera_lists();
    } else if (name == input_params::format && format_choice_) {
        const std::string format = get_selected_format(value_of(vendor_id_), value_of(model_id_));
        if (format_id_) format_id_->setValue(format);
        update_camera_lists();
    }
    return state;
}

// After a download, the menus are refilled from the now-updated storage.
State InputContext::on_download(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    update_camera_lists();
    return pass_through(std::move(state));
}

State InputContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    const double t = args.time;
    states::Input& input = state.input;
    // A missing amount slider gives 0; a missing details slider leaves the record's value
    // unchanged.
    input.ca_reduction.amount.value = amount_ ? static_cast<float>(amount_->getValueAtTime(t)) : 0.0f;
    if (details_) input.ca_reduction.details.value = static_cast<float>(details_->getValueAtTime(t));
    input.ca_reduction.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    if (exposure_)
        input.camera.exposure.compensation =
            static_cast<float>(exposure_->getValueAtTime(t) / input.camera.exposure.delim);
    if (temperature_) input.wb.temperature.value = static_cast<float>(temperature_->getValueAtTime(t));
    if (tint_) input.wb.tint.value = static_cast<float>(tint_->getValueAtTime(t));
    input.space = get_current_space();
    input.default_space = stream_input_->get_default();
    // For camera sources, an empty format id marks the profile as missing and turns on film
    // compression; otherwise the stored format's profile is bound. Without a user, the record is
    // left as it is.
    if (input.space.type == QNTX_Camera) {
        if (user_) {
            const std::string format = value_of(format_id_);
            if (format.empty()) {
                input.camera.profile.is_exist = false;
                state.film.compression_enabled = true;
            } else {
                state.bind_camera_profile(format, *user_);
            }
        }
    } else {
        // Film compression is always on for sources that are not camera streams.
        state.film.compression_enabled = true;
    }
    return state;
}

StreamSpace InputContext::get_current_space() const {
    // Without a source menu, the plugin's default stream is used.
    if (!source_) return stream_input_->get_default();
    return stream_input_->get(stream_input_->find_by_id(source_->getValue()));
}

void InputContext::update_camera_lists() {
    // Does nothing unless all four menus exist.
    if (!source_ || !vendor_choice_ || !model_choice_ || !format_choice_) return;
    if (get_current_space().type == QNTX_Camera && user_) {
        platform::camera::ProfileStorage* store = user_->get_camera_storage();
        const auto vendors = store->get_vendors();
        // The download button is shown only while no vendor is stored.
        if (download_button_) download_button_->setIsSecret(!vendors.empty());
        const std::string vendor = value_of(vendor_id_);
        const std::string model = value_of(model_id_);
        const std::string format = value_of(format_id_);
        set_current_selector_id(vendor, vendor_choice_, vendors);
        set_current_selector_id(model, model_choice_, store->get_models(vendor));
        set_current_selector_id(format, format_choice_, store->get_profiles(vendor, model, -1));
        vendor_choice_->setEnabled(true);
        // The model menu needs a vendor id, and the format menu needs a model id, before they can
        // be used.
        model_choice_->setEnabled(!vendor.empty());
        format_choice_->setEnabled(!model.empty());
    } else {
        // Other sources, or no user, get all three menus reset and the download button hidden.
        reset_choice_param(vendor_choice_, false);
        reset_choice_param(model_choice_, false);
        reset_choice_param(format_choice_, false);
        if (download_button_) download_button_->setIsSecret(true);
    }
}

// The menu label is mapped back to a stored id through the vendors' captions.
std::string InputContext::get_selected_vendor() const {
    if (!user_) return {};
    return id_of_caption(selected_label(vendor_choice_), user_->get_camera_storage()->get_vendors());
}

std::string InputContext::get_selected_model(const std::string& vendor_id) const {
    if (!user_) return {};
    return id_of_caption(selected_label(model_choice_), user_->get_camera_storage()->get_models(vendor_id));
}

std::string InputContext::get_selected_format(const std::string& vendor_id, const std::string& model_id) const {
    if (!user_) return {};
    return id_of_caption(selected_label(format_choice_),
                         user_->get_camera_storage()->get_profiles(vendor_id, model_id, -1));
}

std::string InputContext::value_of(OFX::StringParam* param) { return param ? param->getValue() : std::string(); }

} // namespace quenatix::ofx
