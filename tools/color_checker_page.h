#pragma once
// The colour-chart page: one of three colour charts and its switch.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class ColorCheckerContext : public EffectContext {
public:
    ColorCheckerContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                        OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::ChoiceParam* chart_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
};

} // namespace quenatix::ofx
