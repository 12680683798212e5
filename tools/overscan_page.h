#pragma once
// The overscan page: the film gate and its shape (listed per instance from the gate repository), the
// perforations, the film orientation, a flip, the picture's scale, zoom and offset inside the gate,
// the gate's defocus, the scanner exposure, a static gate and the enabled switch.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class OverscanContext : public EffectContext {
public:
    OverscanContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                    OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

    // Lists every film format, selecting the default one when the choice holds nothing.
    void fill_gate_list();
    // Lists the shapes of a gate. With keep_listed_value the shape the choice holds stays selected
    // when the gate has it (a reopened project); otherwise, and when it has not, the first shape is.
    void update_gate_shapes(const std::string& gate_id, bool keep_listed_value = false);

private:
    OFX::DoubleParam* scale_ = nullptr;
    OFX::DoubleParam* lens_zoom_ = nullptr;
    OFX::DoubleParam* offset_x_ = nullptr;
    OFX::DoubleParam* offset_y_ = nullptr;
    OFX::DoubleParam* gate_defocus_ = nullptr;
    OFX::DoubleParam* exposure_ = nullptr;
    OFX::BooleanParam* static_gate_ = nullptr;
    OFX::BooleanParam* flip_ = nullptr;
    OFX::BooleanParam* enabled_ = nullptr;
    OFX::ChoiceParam* perforation_ = nullptr;
    OFX::ChoiceParam* orientation_ = nullptr;
    OFX::StrChoiceParam* gate_ = nullptr;
    OFX::StrChoiceParam* gate_shape_ = nullptr;
    bool keys_answer_logged_ = false;  // a failed "delete all keys" is logged once
};

} // namespace quenatix::ofx
