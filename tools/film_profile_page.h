#pragma once
// The film profile page: the film stock from the user's film store with a push/pull correction, and,
// with the developer bit, the film developer settings.
#include <memory>
#include <string>

#include "ofx/effect_context.h"

namespace quenatix::ofx {

class FilmProfileContext : public EffectContext {
public:
    FilmProfileContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                       OFX::ImageEffect* effect);
    ~FilmProfileContext() override;

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State on_download(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    // Refills the profile choice from the film store; the value is read and set at `time`.
    void refresh_profile_list(double time);

private:
    OFX::PushButtonParam* download_button_ = nullptr;
    OFX::StrChoiceParam* profile_list_ = nullptr;
    OFX::DoubleParam* push_pull_ = nullptr;
    OFX::BooleanParam* profile_enabled_ = nullptr;
    OFX::DoubleParam* contrast_gain_ = nullptr;
    OFX::DoubleParam* contrast_base_ = nullptr;
    OFX::DoubleParam* contrast_color_ = nullptr;
    OFX::DoubleParam* color_boost_ = nullptr;
    OFX::BooleanParam* developer_enabled_ = nullptr;
    // found once in the store, then kept
    std::string default_profile_id_;
    bool keys_answer_logged_ = false;  // a failed "delete all keys" is logged once
};

} // namespace quenatix::ofx
