#pragma once
// The film grain page: a preset choice, seven sliders, the film type and generator choices, a hidden
// uniformity slider and clustered switch, and the on/off switch. With a preset chosen the preset's
// whole record is used and only "Amount" stays live on top of it.
#include <vector>

#include "ofx/effect_context.h"
#include "tools/preset_selector.h"

namespace quenatix::ofx {

class GrainContext : public EffectContext {
public:
    GrainContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~GrainContext() override;

    void update_selectors();
    void enable_custom_params();

private:
    void apply_preset(const states::Grain& preset, bool defaults_only);

    OFX::DoubleParam* amount_ = nullptr;
    OFX::DoubleParam* size_ = nullptr;
    OFX::DoubleParam* resolution_ = nullptr;
    OFX::DoubleParam* shadows_ = nullptr;
    OFX::DoubleParam* midtones_ = nullptr;
    OFX::DoubleParam* highlights_ = nullptr;
    OFX::DoubleParam* chroma_ = nullptr;
    OFX::DoubleParam* uniformity_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* clustered_ = nullptr;
    OFX::ChoiceParam* film_type_ = nullptr;
    OFX::ChoiceParam* generator_ = nullptr;
    PresetSelector<states::detail::GrainProfileList> selector_;
    std::vector<OFX::ValueParam*> preset_controlled_;
};

} // namespace quenatix::ofx
