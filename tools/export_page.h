#pragma once
// The LUT export page: the LUT size, the "Disable Input Transform" switch and the "Export LUT"
// button, which the instance answers itself by starting the LUT-export application.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class ExportContext : public EffectContext {
public:
    ExportContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::ChoiceParam* size_ = nullptr;
    OFX::PushButtonParam* button_ = nullptr;
    OFX::BooleanParam* disable_input_transform_ = nullptr;
};

} // namespace quenatix::ofx
