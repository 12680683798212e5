#pragma once
// The halation tool page: a preset selector, nine sliders, a mask-view switch and an on/off switch.
// With "custom" selected the sliders drive the halation record; with a preset selected the preset's
// whole record is used and only "Amplify" stays live on top of it.
#include <optional>
#include <string>
#include <vector>

#include "ofx/effect_context.h"

namespace quenatix::ofx {

class HalationContext : public EffectContext {
public:
    static constexpr const char* custom_id = "custom";
    static constexpr const char* custom_label = "Custom";

    HalationContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect, bool blue_compensation_hidden);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~HalationContext() override;

    void update_selectors();
    void enable_custom_params();

    // The selector's entries ("custom", then the presets of the preset file) and the entry a new
    // instance starts on, with its preset when it is one. `caller` names the failure in the log.
    struct SelectorEntries {
        struct Entry {
            std::string id;
            std::string label;
        };
        std::vector<Entry> entries;
        std::string default_id = custom_id;
        std::optional<states::Halation> default_preset;
    };
    static SelectorEntries selector_entries(const char* caller);

private:
    // Sets every fetched slider (or only its default) from a preset record.
    void apply_preset(const states::Halation& preset, bool defaults_only);

    OFX::DoubleParam* low_ = nullptr;
    OFX::DoubleParam* high_ = nullptr;
    OFX::DoubleParam* diffusion_ = nullptr;
    OFX::DoubleParam* power_ = nullptr;
    OFX::DoubleParam* hue_ = nullptr;
    OFX::DoubleParam* edge_blending_ = nullptr;
    OFX::DoubleParam* save_lights_ = nullptr;
    OFX::DoubleParam* defringe_ = nullptr;
    OFX::DoubleParam* opacity_ = nullptr;
    OFX::BooleanParam* mask_mode_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::StrChoiceParam* selector_ = nullptr;
    std::vector<OFX::DoubleParam*> preset_controlled_;
    bool blue_compensation_hidden_;
    bool keys_answer_logged_ = false;  // a failed "delete all keys" is logged once
};

} // namespace quenatix::ofx
