#pragma once
// What the optional tool pages share: the page and its parameters declared from the shared default
// state, the enabled switch that a main-flags bit turns on by default, and the readers that carry
// parameter values into a record before a render.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ofx/effect_context.h"
#include "ofx/support/ofxs_image_effect.h"
#include "state/ranged_option.h"

namespace quenatix::ofx::page {

// The page parameter. A second page of the same name gets the same descriptor back, relabelled.
OFX::PageParamDescriptor* define_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                      const std::string& label, const std::string& hint,
                                      const std::string& long_label);
inline OFX::PageParamDescriptor* define_page(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                             const std::string& label, const std::string& hint) {
    return define_page(desc, name, label, hint, label);
}

// A slider over a record's option: default = its value, range = display range = [min, max].
OFX::DoubleParamDescriptor* define_slider(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                          const std::string& name, const std::string& label,
                                          const std::string& hint, const states::RangedOption& option,
                                          double increment = 1.0);
OFX::DoubleParamDescriptor* define_slider(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                          const std::string& name, const std::string& label,
                                          const std::string& hint, const states::Cut& option,
                                          double increment = 1.0);

// A switch with three equal labels, evaluated on change and, unless asked otherwise, not animated
// (otherwise animation is left to the host's default).
OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                           const std::string& name, const std::string& label, bool default_value,
                                           bool animation_off = true);

// An integer choice (not animated) whose options are appended with their own texts as labels.
OFX::ChoiceParamDescriptor* define_option_list(OFX::ImageEffectDescriptor& desc, OFX::PageParamDescriptor* page,
                                               const std::string& name, const std::string& label,
                                               const std::string& hint, const std::vector<std::string>& options,
                                               int default_index = 0);

// The enabled switch's default: on when the tool's bit is set in the main flags word, or when the
// default record is enabled.
bool enabled_by_default(std::int32_t main_flag, std::uint32_t tool_bit, bool record_enabled);

bool is_user_edit(const OFX::InstanceChangedArgs& args);

// Readers for update_state; a null parameter leaves the field as it came in.
void read_slider(const OFX::DoubleParam* param, double time, states::RangedOption& option);
void read_slider(const OFX::DoubleParam* param, double time, states::Cut& option);
void read_value(const OFX::DoubleParam* param, double time, float& field);

// Empties a string choice before it is listed again: its keys deleted (a host that answers with an error
// has none; logged once through the flag), its options reset when it has any.
void clear_options(OFX::StrChoiceParam* choice, bool& keys_answer_logged);

// Turns a switch off (the host reports it back as a plug-in edit); a null switch is skipped.
void switch_off(OFX::BooleanParam* param);

// The value a choice's option index stands for; nothing for an index outside the list, which a host
// may hand over whatever options it showed.
template <class T>
std::optional<T> option_value(const std::vector<T>& values, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return std::nullopt;
    return values[static_cast<std::size_t>(index)];
}

} // namespace quenatix::ofx::page
