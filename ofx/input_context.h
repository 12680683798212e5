#pragma once
// The input tool page: defringe (chromatic-aberration reduction) and, when the flags word asks for
// them, the source colour space, the camera exposure compensation and the source white balance.
#include <memory>
#include <string>

#include "ofx/effect_context.h"
#include "processor/video/stream_input.h"

namespace quenatix::ofx {

class InputContext : public EffectContext {
public:
    InputContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State on_download(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~InputContext() override;

    // The stream space named by "inputSource"; the list's default without one or for an unknown id.
    StreamSpace get_current_space() const;
    void update_camera_lists();

private:
    std::string get_selected_vendor() const;
    std::string get_selected_model(const std::string& vendor_id) const;
    std::string get_selected_format(const std::string& vendor_id, const std::string& model_id) const;
    static std::string value_of(OFX::StringParam* param);

    OFX::BooleanParam* enabled_ = nullptr;
    OFX::DoubleParam* amount_ = nullptr;
    OFX::DoubleParam* details_ = nullptr;
    OFX::DoubleParam* temperature_ = nullptr;
    OFX::DoubleParam* tint_ = nullptr;
    OFX::StrChoiceParam* source_ = nullptr;
    OFX::ChoiceParam* vendor_choice_ = nullptr;
    OFX::ChoiceParam* model_choice_ = nullptr;
    OFX::ChoiceParam* format_choice_ = nullptr;
    OFX::PushButtonParam* download_button_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::StringParam* vendor_id_ = nullptr;
    OFX::StringParam* model_id_ = nullptr;
    OFX::StringParam* format_id_ = nullptr;
    std::shared_ptr<processor::video::StreamInputPlugin> stream_input_;
};

} // namespace quenatix::ofx
