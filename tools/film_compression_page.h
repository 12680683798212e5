#pragma once
// The film compression page: how strongly the film's tonal compression acts, its white point, its
// tonal range and the colour density it keeps, and its enabled switch.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class FilmCompressionContext : public EffectContext {
public:
    FilmCompressionContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::DoubleParam* tone_range_ = nullptr;
    OFX::DoubleParam* white_point_ = nullptr;
    OFX::DoubleParam* color_density_ = nullptr;
};

} // namespace quenatix::ofx
