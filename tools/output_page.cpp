/*
 * Gives the output page a single "Total Impact" slider whose default and range come from the
 * default state's output opacity. At render time `update_state` writes the slider's value, at the
 * render time, into that opacity.
 */
#include "tools/output_page.h"

#include "ofx/params/output_params.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = output_params;

OutputContext::OutputContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                             OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    if (!effect_) return;
    // This may be null when the effect lacks the parameter; `update_state` then uses the opacity's
    // maximum.
    impact_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::impact);
}

void OutputContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Output", "Output Group");
    page::define_slider(desc, page, names::impact, "Total Impact", "Apply global film impact correction",
                        default_state().output.opacity);
}

State OutputContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    // Only `.value` changes here; the option's min and max stay as they arrived in the state. The
    // host's double is narrowed to float.
    states::RangedOption& opacity = state.output.opacity;
    // without the slider the look is laid on at full impact
    opacity.value = impact_ ? static_cast<float>(impact_->getValueAtTime(args.time)) : opacity.max;
    return state;
}

} // namespace quenatix::ofx
