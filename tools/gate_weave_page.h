#pragma once
// The gate weave page: a preset selector, the period, the drift and turn ranges, the impact, the
// auto-zoom switch and the on/off switch. With a preset chosen the preset's whole record is used and
// only the impact stays live.
#include <vector>

#include "ofx/effect_context.h"
#include "tools/preset_selector.h"

namespace quenatix::ofx {

class GateWeaveContext : public EffectContext {
public:
    GateWeaveContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~GateWeaveContext() override;

    void selector();
    void enable_custom_params();

private:
    void apply_preset(const states::GateWeave& preset, bool defaults_only);

    OFX::IntParam* period_ = nullptr;
    OFX::DoubleParam* offset_x_ = nullptr;
    OFX::DoubleParam* offset_y_ = nullptr;
    OFX::DoubleParam* rotation_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::BooleanParam* keep_size_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    PresetSelector<states::detail::GateWeaveProfileList> selector_;
    std::vector<OFX::ValueParam*> preset_controlled_;
};

} // namespace quenatix::ofx
