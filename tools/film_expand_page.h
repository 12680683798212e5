#pragma once
// The film expand page: black and white point corrections after the print, the colour mode of the
// expand blend and the enabled switch. It shares its page with the blur page.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class FilmExpandContext : public EffectContext {
public:
    FilmExpandContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::DoubleParam* black_point_ = nullptr;
    OFX::DoubleParam* white_point_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::ChoiceParam* color_mode_ = nullptr;
};

} // namespace quenatix::ofx
