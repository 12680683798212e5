#pragma once
// The profile pages' "Download Profiles" button: hidden until a refill finds its store empty.
#include <string>

#include "ofx/effect_context.h"

namespace quenatix::ofx::page {

OFX::PushButtonParamDescriptor* define_download_button(OFX::ImageEffectDescriptor& desc,
                                                       OFX::PageParamDescriptor* page, const std::string& name);

} // namespace quenatix::ofx::page
