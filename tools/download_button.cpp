/*
 * Declares the "Download Profiles" push button under the given name, starts it secret, attaches it
 * to the page when a page is passed, and returns the descriptor so the caller can adjust it
 * further.
 */
#include "tools/download_button.h"

namespace quenatix::ofx::page {

OFX::PushButtonParamDescriptor* define_download_button(OFX::ImageEffectDescriptor& desc,
                                                       OFX::PageParamDescriptor* page, const std::string& name) {
    OFX::PushButtonParamDescriptor* button = desc.definePushButtonParam(name);
    button->setLabels("Download Profiles", "Download Profiles", "Download Profiles");
    button->setIsSecret(true);
    if (page) page->addChild(*button);
    return button;
}

} // namespace quenatix::ofx::page
