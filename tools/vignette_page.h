#pragma once
// The vignette page: exposure, size, feather and aspect ratio of the vignette round a movable centre,
// a mask view and the enabled switch. A horizontal film in the overscan turns the centre with it.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class VignetteContext : public EffectContext {
public:
    VignetteContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::DoubleParam* size_ = nullptr;
    OFX::DoubleParam* feather_ = nullptr;
    OFX::Double2DParam* centre_ = nullptr;
    OFX::BooleanParam* interaction_ = nullptr;
    OFX::DoubleParam* ratio_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
};

} // namespace quenatix::ofx
