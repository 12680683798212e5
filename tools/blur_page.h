#pragma once
// The blur page: a blur radius per colour channel, a gang switch that keeps the three equal while the
// user edits them, a legacy switch and the enabled switch. "Disable All Tools" leaves it alone.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class BlurContext : public EffectContext {
public:
    BlurContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::DoubleParam* red_ = nullptr;
    OFX::DoubleParam* green_ = nullptr;
    OFX::DoubleParam* blue_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* legacy_ = nullptr;
    OFX::BooleanParam* gang_ = nullptr;
};

} // namespace quenatix::ofx
