/*
 * Implements the base tool context and the shared parameter helpers. The base event handlers
 * return the state they are given unchanged, so a derived page overrides only the events it
 * handles. The define_* helpers create a descriptor, set its labels, hint and ranges, then attach
 * it to an optional group and page. The instance-side helpers turn a host refusal into a quiet
 * fallback instead of an error. The explicit instantiations at the end are the only types that
 * fetch_if_exists can be used with outside this file, since its body is here.
 */
#include "ofx/effect_context.h"

#include "gpu/base/log.h"
#include "ofx/interaction.h"
#include "ofx/support/ofxs_log.h"

namespace quenatix::ofx {

// The effect pointer is stored as given and not owned: the destructor never deletes it.
EffectContext::EffectContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                             OFX::ImageEffect* effect)
    : effect_(effect), flags_(flags), main_flag_(main_flag), user_(std::move(user)) {}

// Declares no parameters; pages that have parameters override this.
void EffectContext::describe(OFX::ImageEffectDescriptor&, OFX::ContextEnum) {}

State EffectContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return pass_through(std::move(state));
}
State EffectContext::changed_param(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return pass_through(std::move(state));
}
State EffectContext::on_download(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return pass_through(std::move(state));
}
State EffectContext::update_state(State state, const OFX::RenderArguments&) { return pass_through(std::move(state)); }

// A function-local static is built once, on the first call, and construction is thread-safe; every
// context gets a reference to this same object.
const State& EffectContext::default_state() const {
    static const State state;
    return state;
}

// Drops this context's share of the user; the user object itself is destroyed only when no other
// holder is left.
EffectContext::~EffectContext() { user_.reset(); }

// Yields null when effect_ is null or when the instance is not an Interaction.
Interaction* EffectContext::get_interaction() const { return dynamic_cast<Interaction*>(effect_); }

namespace {
// The support library's setLabels takes a short, a medium and a long label; all three get the same
// text.
void set_labels(OFX::ParamDescriptor* param, const std::string& label) { param->setLabels(label, label, label); }

// The parent group is set before the parameter is added to the page; either step is skipped when
// its pointer is null.
void place(OFX::ParamDescriptor* param, OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent) {
    if (parent) param->setParent(*parent);
    if (page) page->addChild(*param);
}
} // namespace

OFX::StrChoiceParamDescriptor* define_str_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                       const std::string& label, const std::string& hint,
                                                       OFX::PageParamDescriptor* page,
                                                       OFX::GroupParamDescriptor* parent) {
    OFX::StrChoiceParamDescriptor* param = nullptr;
    try {
        param = desc.defineStrChoiceParam(name);
    } catch (const OFX::Exception::Suite& e) {
        // Hosts before OFX 1.5 know no string choice parameters: the effect cannot be described there.
        log_error(e.status() == kOfxStatErrUnsupported || e.status() == kOfxStatErrUnknown, "The host does not support string choice parameters (OFX 1.5), which \"%s\" needs: "
                        "describing the effect failed with %s", name.c_str(), e.what());
        // Rethrowing lets the whole describe fail instead of going on with a null descriptor.
        throw;
    }
    // String choices are not animated, while define_choice_param makes index choices animate.
    param->setAnimates(false);
    param->setEvaluateOnChange(true);
    set_labels(param, label);
    param->setHint(hint);
    param->setScriptName(name);
    place(param, page, parent);
    return param;
}

OFX::ChoiceParamDescriptor* define_choice_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent) {
    // This does not call place(), but it keeps the same order: the parent is set first and the
    // page child is added last, with the default of option index 0 set between them.
    auto* param = desc.defineChoiceParam(name);
    param->setAnimates(true);
    param->setEvaluateOnChange(true);
    set_labels(param, label);
    param->setHint(hint);
    if (parent) param->setParent(*parent);
    param->setDefault(0);
    if (page) page->addChild(*param);
    return param;
}

OFX::DoubleParamDescriptor* define_double_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                                const std::string& label, const std::string& hint,
                                                OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                                double default_value, double minimum, double maximum,
                                                double increment, bool evaluate_on_change) {
    auto* param = desc.defineDoubleParam(name);
    set_labels(param, label);
    param->setHint(hint);
    param->setDefault(default_value);
    // The hard range and the slider's display range are the same, so the slider covers exactly the
    // allowed values.
    param->setRange(minimum, maximum);
    param->setIncrement(increment);
    param->setDisplayRange(minimum, maximum);
    // The scale double type tells the host that the value is a plain scale factor.
    param->setDoubleType(OFX::eDoubleTypeScale);
    param->setEvaluateOnChange(evaluate_on_change);
    place(param, page, parent);
    return param;
}

OFX::IntParamDescriptor* define_int_param(OFX::ImageEffectDescriptor& desc, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                          int default_value, int minimum, int maximum, bool evaluate_on_change) {
    auto* param = desc.defineIntParam(name);
    set_labels(param, label);
    param->setHint(hint);
    param->setDefault(default_value);
    param->setRange(minimum, maximum);
    param->setDisplayRange(minimum, maximum);
    param->setEvaluateOnChange(evaluate_on_change);
    place(param, page, parent);
    return param;
}

// Success returns at once; only the two exception kinds caught below are turned into "no keys",
// and any other exception reaches the caller.
void delete_all_keys(OFX::ValueParam* param, bool& logged) {
    if (!param) return;
    std::string answer;
    try {
        param->deleteAllKeys();
        return;
    } catch (const OFX::Exception::Suite& e) {
        answer = e.what();
    } catch (const OFX::Exception::HostInadequate& e) {
        // HostInadequate means the call itself is missing, so its text is prefixed with "no".
        answer = std::string("no ") + e.what();
    }
    // Callers share one flag across many parameters: if three parameters fail with the same flag,
    // only the first one is logged.
    if (logged) return;
    logged = true;
    log_info("The host answered \"delete all keys\" of %s with %s: taken as no keys", param->getName().c_str(),
             answer.c_str());
}

// Any std::exception from the host is swallowed, so the options that follow are appended to
// whatever list is left.
void reset_options_quietly(OFX::ChoiceParam* choice) {
    try {
        choice->resetOptions();
    } catch (const std::exception&) {
    }
}

// Afterwards option 0 is "Select..." and it is the default; the current value is not set here.
void reset_choice_param(OFX::ChoiceParam* choice, bool enabled) {
    if (!choice) return;
    reset_options_quietly(choice);
    choice->appendOption("Select...");
    choice->setDefault(0);
    choice->setEnabled(enabled);
}

void log_selector_id(const std::string& id) {
    OFX::Log::print(" *** EffectContext::set_current_selector_id id= %s ", id.c_str());
}

template <class Param>
Param* fetch_if_exists(OFX::ImageEffect* effect, const std::string& name) {
    // A missing name returns null before any fetch call, so the host is never asked for a
    // parameter it lacks.
    if (!effect || !effect->paramExists(name)) return nullptr;
    // Each if constexpr branch is compiled only for its matching Param type, so only one fetch
    // call is kept in each instantiation.
    if constexpr (std::is_same_v<Param, OFX::DoubleParam>) return effect->fetchDoubleParam(name);
    if constexpr (std::is_same_v<Param, OFX::Double2DParam>) return effect->fetchDouble2DParam(name);
    if constexpr (std::is_same_v<Param, OFX::BooleanParam>) return effect->fetchBooleanParam(name);
    if constexpr (std::is_same_v<Param, OFX::StrChoiceParam>) return effect->fetchStrChoiceParam(name);
    if constexpr (std::is_same_v<Param, OFX::ChoiceParam>) return effect->fetchChoiceParam(name);
    if constexpr (std::is_same_v<Param, OFX::StringParam>) return effect->fetchStringParam(name);
    if constexpr (std::is_same_v<Param, OFX::PushButtonParam>) return effect->fetchPushButtonParam(name);
    if constexpr (std::is_same_v<Param, OFX::IntParam>) return effect->fetchIntParam(name);
}

// These instantiations give the header's declaration a definition for each of these eight
// parameter types.
template OFX::DoubleParam* fetch_if_exists<OFX::DoubleParam>(OFX::ImageEffect*, const std::string&);
template OFX::Double2DParam* fetch_if_exists<OFX::Double2DParam>(OFX::ImageEffect*, const std::string&);
template OFX::BooleanParam* fetch_if_exists<OFX::BooleanParam>(OFX::ImageEffect*, const std::string&);
template OFX::StrChoiceParam* fetch_if_exists<OFX::StrChoiceParam>(OFX::ImageEffect*, const std::string&);
template OFX::ChoiceParam* fetch_if_exists<OFX::ChoiceParam>(OFX::ImageEffect*, const std::string&);
template OFX::StringParam* fetch_if_exists<OFX::StringParam>(OFX::ImageEffect*, const std::string&);
template OFX::PushButtonParam* fetch_if_exists<OFX::PushButtonParam>(OFX::ImageEffect*, const std::string&);
template OFX::IntParam* fetch_if_exists<OFX::IntParam>(OFX::ImageEffect*, const std::string&);

} // namespace quenatix::ofx
