/*
 * Supplies the descriptor helpers that the profile pages use to declare a page, a slider over a
 * ranged option, a switch and a hidden download button. Each helper adds its parameter to the page
 * when one is given and returns the descriptor, so the caller can configure it further.
 */
#include "tools/page_params.h"

namespace quenatix::ofx::profile_pages {

OFX::PageParamDescriptor* define_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                      const std::string& label, const std::string& short_label,
                                      const std::string& long_label, const std::string& hint) {
    OFX::PageParamDescriptor* page = desc.definePageParam(name);
    page->setLabels(label, short_label, long_label);
    page->setHint(hint);
    return page;
}

OFX::DoubleParamDescriptor* define_ranged_slider(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                 const std::string& label, const std::string& hint,
                                                 OFX::PageParamDescriptor* page, const states::RangedOption& option,
                                                 double increment) {
    // The option gives the default and bounds; the increment is the caller's.
    return define_double_param(desc, name, label, hint, page, nullptr, option.value, option.min, option.max,
                               increment, true);
}

OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& desc, const std::string& name, bool value,
                                           const std::string& label, const std::string& long_label,
                                           OFX::PageParamDescriptor* page, bool animates) {
    // With `animates` true the host's default animation setting stays; only false turns animation
    // off.
    OFX::BooleanParamDescriptor* param = desc.defineBooleanParam(name);
    param->setDefault(value);
    // The short label repeats the label, and only the long label differs.
    param->setLabels(label, label, long_label);
    param->setEvaluateOnChange(true);
    if (page) page->addChild(*param);
    if (!animates) param->setAnimates(false);
    return param;
}

OFX::PushButtonParamDescriptor* define_download_button(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       OFX::PageParamDescriptor* page) {
    // The button has the same text in all three label forms and starts hidden.
    OFX::PushButtonParamDescriptor* button = desc.definePushButtonParam(name);
    button->setLabels("Download Profiles", "Download Profiles", "Download Profiles");
    button->setIsSecret(true);
    if (page) page->addChild(*button);
    return button;
}

} // namespace quenatix::ofx::profile_pages
