#pragma once
// The film print page: the print medium (built-in media or a print profile of the user's store),
// the corrections of the printed positive, and the yellow/magenta/cyan colour head with its toning.
#include <memory>
#include <string>
#include <vector>

#include "ofx/effect_context.h"
#include "state/print_media.h"

namespace quenatix::ofx {

class FilmPrintContext : public EffectContext {
public:
    FilmPrintContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                     OFX::ImageEffect* effect);
    ~FilmPrintContext() override;

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State on_download(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    // Refills the process-wide print-media list from the print store and the choice from it.
    void refresh_print_profile_list();

private:
    void describe_print_correction(OFX::ImageEffectDescriptor& desc);
    void describe_color_head(OFX::ImageEffectDescriptor& desc);
    // With the gang on, the other two sliders follow the one edited.
    void gang_sliders(const std::string& name, double time);

    OFX::DoubleParam* exposure_ = nullptr;
    OFX::DoubleParam* contrast_ = nullptr;
    OFX::DoubleParam* color_density_ = nullptr;
    OFX::DoubleParam* saturation_ = nullptr;
    OFX::BooleanParam* film_emulation_ = nullptr;
    OFX::StrChoiceParam* profile_list_ = nullptr;
    OFX::DoubleParam* target_white_ = nullptr;
    OFX::BooleanParam* print_enabled_ = nullptr;
    OFX::DoubleParam* yellow_ = nullptr;
    OFX::DoubleParam* magenta_ = nullptr;
    OFX::DoubleParam* cyan_ = nullptr;
    OFX::DoubleParam* preserve_exposure_ = nullptr;
    OFX::DoubleParam* impact_ = nullptr;
    OFX::BooleanParam* color_head_enabled_ = nullptr;
    OFX::BooleanParam* gang_ = nullptr;
    OFX::DoubleParam* shadows_ = nullptr;
    OFX::DoubleParam* midtones_ = nullptr;
    OFX::DoubleParam* highlights_ = nullptr;
    // the page's copy of the print-media list, replaced at every refill
    std::vector<PrintMediaItem> media_;
    OFX::PushButtonParam* download_button_ = nullptr;
};

} // namespace quenatix::ofx
