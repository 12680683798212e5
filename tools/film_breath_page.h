#pragma once
// The film breath page: a preset selector, the period, three breath sliders, the impact and the on/off
// switch. With a preset chosen the preset's whole record is used and only the impact stays live.
#include <vector>

#include "ofx/effect_context.h"
#include "tools/preset_selector.h"

namespace quenatix::ofx {

class FilmBreathContext : public EffectContext {
public:
    FilmBreathContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~FilmBreathContext() override;

    void selector();
    void enable_custom_params();

private:
    void apply_preset(const states::FilmBreath& preset, bool defaults_only);

    OFX::IntParam* period_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::DoubleParam* contrast_ = nullptr;
    OFX::DoubleParam* color_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    PresetSelector<states::detail::FilmBreathProfileList> selector_;
    std::vector<OFX::ValueParam*> preset_controlled_;
};

} // namespace quenatix::ofx
