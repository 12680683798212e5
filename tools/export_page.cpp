/*
 * Builds and reads the LUT export page. describe declares the input switch, the size list and the
 * button on one page. On a live instance, the constructor looks the same parameters up by name and
 * leaves any absent one null. update_state runs at render time and copies the chosen size and the
 * inverted switch into the state's export options.
 */
#include "tools/export_page.h"

#include "ofx/params/export_params.h"
#include "state/options.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = export_params;

ExportContext::ExportContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                             OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // With no effect there is nothing to look up, so every pointer stays null and update_state
    // falls back to its defaults.
    if (!effect_) return;
    button_ = fetch_if_exists<OFX::PushButtonParam>(effect_, names::button);
    size_ = fetch_if_exists<OFX::ChoiceParam>(effect_, names::size);
    disable_input_transform_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::disable_input_transform);
}

void ExportContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Varnolite", "Varnolite Group");

    // The page shows "disable" while the state stores "enabled", so the switch's default is the
    // negation of the default camera-profile flag.
    OFX::BooleanParamDescriptor* disable_input = page::define_switch(
        desc, page, names::disable_input_transform, "Disable Input Transform",
        !default_state().export_options.enabled.camera_profile);
    // Neither this switch nor the size list asks the host to re-render when it changes.
    disable_input->setEvaluateOnChange(false);

    OFX::ChoiceParamDescriptor* size =
        page::define_option_list(desc, page, names::size, "LUT Size", "LUT Size", states::LutSizeNames);
    size->setEvaluateOnChange(false);

    OFX::PushButtonParamDescriptor* button = desc.definePushButtonParam(names::button);
    button->setLabels("Export LUT", "Export LUT", "Export LUT");
    button->setHint(
        "LUT includes all currently enabled plugin settings (except Grain, Bloom, Halation and Vignette effects).");
    page->addChild(*button);
}

State ExportContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    states::Export& record = state.export_options;
    // A missing size list reads as index 0.
    const int index = size_ ? size_->getValueAtTime(args.time) : 0;
    // an index beyond the two sizes exports the small one, as a missing choice does
    record.options.resolution = page::option_value(states::LutSizeValues, index).value_or(states::LutSizeValues.front());
    // Inverted back, so the switch on means camera_profile false; without the switch the record
    // keeps its value.
    if (disable_input_transform_) record.enabled.camera_profile = !disable_input_transform_->getValue();
    return state;
}

} // namespace quenatix::ofx
