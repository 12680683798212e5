/*
 * Helpers the tool pages share to declare their parameters at describe time and read them back at
 * render time. The define_ functions create descriptors on the effect and attach them to a page
 * when one is given. The read_ functions copy a parameter's value at a given time into a record
 * field, leaving the field as it was when the parameter is null. clear_options and switch_off act
 * on live parameters, each skipping a null one.
 */
#include "tools/tool_page.h"

#include "ofx/tool_bits.h"

namespace quenatix::ofx::page {

OFX::PageParamDescriptor* define_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                      const std::string& label, const std::string& hint,
                                      const std::string& long_label) {
    OFX::PageParamDescriptor* page = desc.definePageParam(name);
    page->setHint(hint);
    // The short and medium labels are both label; only the long label can differ.
    page->setLabels(label, label, long_label);
    return page;
}

OFX::DoubleParamDescriptor* define_slider(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                          const std::string& name, const std::string& label,
                                          const std::string& hint, const states::RangedOption& option,
                                          double increment) {
    // The option's value becomes the default and its min and max the bounds; increment is the
    // step, 1.0 unless the caller passes one.
    return define_double_param(desc, name, label, hint, page, nullptr, option.value, option.min, option.max,
                               increment, true);
}

OFX::DoubleParamDescriptor* define_slider(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                          const std::string& name, const std::string& label,
                                          const std::string& hint, const states::Cut& option, double increment) {
    // Same call as the RangedOption overload; only the option's type differs.
    return define_double_param(desc, name, label, hint, page, nullptr, option.value, option.min, option.max,
                               increment, true);
}

OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                           const std::string& name, const std::string& label, bool default_value,
                                           bool animation_off) {
    OFX::BooleanParamDescriptor* param = desc.defineBooleanParam(name);
    param->setDefault(default_value);
    param->setLabels(label, label, label);
    param->setEvaluateOnChange(true);
    // With animation_off false, setAnimates is never called, so the host's own default holds.
    if (animation_off) param->setAnimates(false);
    // A null page leaves the switch declared but attached to no page.
    if (page) page->addChild(*param);
    return param;
}

OFX::ChoiceParamDescriptor* define_option_list(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                               const std::string& name, const std::string& label,
                                               const std::string& hint, const std::vector<std::string>& options,
                                               int default_index) {
    OFX::ChoiceParamDescriptor* param = define_choice_param(desc, name, label, hint, page, nullptr);
    param->setAnimates(false);
    for (const std::string& option : options) param->appendOption(option, option);
    // Options are appended in vector order, so default_index counts from the first of them.
    param->setDefault(default_index);
    return param;
}

bool enabled_by_default(std::int32_t main_flag, std::uint32_t tool_bit, bool record_enabled) {
    // Either source is enough: a set tool bit turns the switch on even when the default record is
    // disabled.
    return tool_bits::any(main_flag, tool_bit) || record_enabled;
}

// Only a user edit counts; edits the plug-in makes itself, such as through switch_off, return
// false.
bool is_user_edit(const OFX::InstanceChangedArgs& args) { return args.reason == OFX::eChangeUserEdit; }

void read_slider(const OFX::DoubleParam* param, double time, states::RangedOption& option) {
    // The double is narrowed to float; only value changes, so the option's min and max stay as
    // declared.
    if (param) option.value = static_cast<float>(param->getValueAtTime(time));
}

void read_slider(const OFX::DoubleParam* param, double time, states::Cut& option) {
    if (param) option.value = static_cast<float>(param->getValueAtTime(time));
}

void read_value(const OFX::DoubleParam* param, double time, float& field) {
    if (param) field = static_cast<float>(param->getValueAtTime(time));
}

void clear_options(OFX::StrChoiceParam* choice, bool& keys_answer_logged) {
    if (!choice) return;
    // Keys are deleted before the options are reset, and resetOptions is skipped when the choice
    // has no options.
    delete_all_keys(choice, keys_answer_logged);
    if (choice->getNOptions() != 0) choice->resetOptions();
}

void switch_off(OFX::BooleanParam* param) {
    if (param) param->setValue(false);
}

} // namespace quenatix::ofx::page
