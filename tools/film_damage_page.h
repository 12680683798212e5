#pragma once
// The film damage page: a preset choice, five parameters per damage kind of the patch repository
// (named after the kind) and six global parameters. With a preset chosen the preset's whole record is
// used, with the total amount, period, opacity, chromaticity, amount jitter and on/off switch laid over.
#include <map>
#include <string>

#include "ofx/effect_context.h"
#include "tools/preset_selector.h"

namespace quenatix::ofx {

class FilmDamageContext : public EffectContext {
public:
    FilmDamageContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                      OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;
    ~FilmDamageContext() override;

    void selector();
    void enable_custom_params();

private:
    struct KindParams {
        OFX::IntParam* amount = nullptr;
        OFX::DoubleParam* scale = nullptr;
        OFX::DoubleParam* negative_balance = nullptr;
        OFX::DoubleParam* size_balance = nullptr;
        OFX::BooleanParam* enabled = nullptr;
    };

    // Sets the parameters of every kind the preset names and the page has (or only their defaults).
    void apply_kinds(const states::FilmDamage& preset, bool defaults_only);

    OFX::DoubleParam* total_amount_ = nullptr;
    OFX::IntParam* period_ = nullptr;
    OFX::DoubleParam* opacity_ = nullptr;
    OFX::DoubleParam* chromaticity_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::BooleanParam* amount_jitter_ = nullptr;
    PresetSelector<states::detail::FilmDamageProfileList> selector_;
    std::map<std::string, KindParams> kinds_;
    bool keys_answer_logged_ = false;  // a failed "delete all keys" is logged once
};

} // namespace quenatix::ofx
