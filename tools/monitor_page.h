#pragma once
// The monitor page: false colours in 16 exposure zones and a clipping indication drawn over the
// finished frame. The two switches exclude each other.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class MonitorColorsContext : public EffectContext {
public:
    MonitorColorsContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                         OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::BooleanParam* false_colors_ = nullptr;
    OFX::BooleanParam* clipping_ = nullptr;
};

} // namespace quenatix::ofx
