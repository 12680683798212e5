#pragma once
// Declarations shared by the profile pages: a page, a slider over a ranged option of the default
// state, an on/off switch and a download button.
#include <string>

#include "ofx/effect_context.h"
#include "state/ranged_option.h"

namespace quenatix::ofx::profile_pages {

OFX::PageParamDescriptor* define_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                      const std::string& label, const std::string& short_label,
                                      const std::string& long_label, const std::string& hint);
// Default, range and display range from the option; evaluated on change.
OFX::DoubleParamDescriptor* define_ranged_slider(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                 const std::string& label, const std::string& hint,
                                                 OFX::PageParamDescriptor* page, const states::RangedOption& option,
                                                 double increment);
// Label and short label the same; evaluated on change.
OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& desc, const std::string& name, bool value,
                                           const std::string& label, const std::string& long_label,
                                           OFX::PageParamDescriptor* page, bool animates);
// Hidden until a refill finds the store empty.
OFX::PushButtonParamDescriptor* define_download_button(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       OFX::PageParamDescriptor* page);

} // namespace quenatix::ofx::profile_pages
