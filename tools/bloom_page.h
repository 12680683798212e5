#pragma once
// The bloom page: a preset selector, eight sliders, a mask-view switch and an on/off switch. With a
// preset chosen the preset's whole record is used and only "Amplify" stays live on top of it.
#include <vector>

#include "ofx/effect_context.h"
#include "tools/preset_selector.h"

namespace quenatix::ofx {

class BloomContext : public EffectContext {
public:
    BloomContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~BloomContext() override;

    void selector();
    void enable_custom_params();

private:
    // Sets every fetched slider, Amplify included, from a preset (or only their defaults).
    void apply_preset(const states::Bloom& preset, bool defaults_only);

    OFX::DoubleParam* highlights_threshold_ = nullptr;
    OFX::DoubleParam* falloff_ = nullptr;
    OFX::DoubleParam* details_ = nullptr;
    OFX::DoubleParam* diffusion_ = nullptr;
    OFX::DoubleParam* amplify_ = nullptr;
    OFX::DoubleParam* save_lights_ = nullptr;
    OFX::DoubleParam* saturation_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    PresetSelector<states::detail::BloomProfileList> selector_;
    std::vector<OFX::DoubleParam*> preset_controlled_;
};

} // namespace quenatix::ofx
