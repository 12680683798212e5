#pragma once
// The base of every tool page: it declares its parameters, fetches them when bound to an instance,
// answers their edits and writes its part of the effect state. The state goes in by value and the
// result is what the caller keeps.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofx/support/ofxs_image_effect.h"
#include "profiles/user.h"
#include "state/state.h"

namespace quenatix::ofx {

class Interaction;

class EffectContext {
public:
    EffectContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);

    virtual void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context);
    virtual State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State on_download(State state, const OFX::InstanceChangedArgs& args, const std::string& name);
    virtual State update_state(State state, const OFX::RenderArguments& args);
    // The one default state of the process, shared by every context.
    virtual const State& default_state() const;
    virtual ~EffectContext();

    // The instance as an Interaction; null for the factory's contexts.
    Interaction* get_interaction() const;
    static State pass_through(State state) { return state; }

    OFX::ImageEffect* get_effect() const { return effect_; }
    std::int32_t get_flags() const { return flags_; }
    std::int32_t get_main_flag() const { return main_flag_; }
    const std::shared_ptr<platform::User>& get_user() const { return user_; }

    // Refills a choice with "Select..." and one option per entry's caption, selecting the entry of `id`.
    template <class Entry>
    static void set_current_selector_id(const std::string& id, OFX::ChoiceParam* choice,
                                        const std::vector<Entry>& entries);

protected:
    OFX::ImageEffect* effect_;
    std::int32_t flags_;
    std::int32_t main_flag_;
    std::shared_ptr<platform::User> user_;
};

// Parameter helpers: page and parent may be null; the label is used for all three labels.
OFX::StrChoiceParamDescriptor* define_str_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       const std::string& label, const std::string& hint,
                                                       OFX::PageParamDescriptor* page,
                                                       OFX::GroupParamDescriptor* parent);
OFX::ChoiceParamDescriptor* define_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent);
OFX::DoubleParamDescriptor* define_double_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                                double default_value, double minimum, double maximum,
                                                double increment, bool evaluate_on_change);
OFX::IntParamDescriptor* define_int_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                          int default_value, int minimum, int maximum, bool evaluate_on_change);

// Deletes every key of the parameter. A host without animation may answer with an error (or lack the
// call): that is taken as "no keys". The first such answer for which `logged` is false is written
// to the log, and `logged` is set.
void delete_all_keys(OFX::ValueParam* param, bool& logged);

// Sets a parameter's default (when only the defaults follow a look) or its value; a null parameter is
// left alone.
template <class Param, class Value>
void set_value_or_default(Param* param, Value value, bool defaults_only) {
    if (!param) return;
    if (defaults_only)
        param->setDefault(value);
    else
        param->setValue(value);
}

// Empties a choice down to "Select..." (some hosts refuse to reset options: that is ignored).
void reset_choice_param(OFX::ChoiceParam* choice, bool enabled);

// A parameter of the instance when the host has one of that name, else null.
template <class Param>
Param* fetch_if_exists(OFX::ImageEffect* effect, const std::string& name);

// ---- templates ------------------------------------------------------------------------------------

void log_selector_id(const std::string& id);
void reset_options_quietly(OFX::ChoiceParam* choice);

template <class Entry>
void EffectContext::set_current_selector_id(const std::string& id, OFX::ChoiceParam* choice,
                                            const std::vector<Entry>& entries) {
    if (!choice) return;
    reset_options_quietly(choice);
    choice->appendOption("Select...");
    choice->setDefault(0);
    log_selector_id(id);
    int selected = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        choice->appendOption(entries[i].caption);
        if (selected == 0 && entries[i].id == id) selected = static_cast<int>(i) + 1;
    }
    choice->setValue(selected);
    choice->setOption(0, selected != 0 && !id.empty() ? "Deselect" : "Select...");
}

} // namespace quenatix::ofx
