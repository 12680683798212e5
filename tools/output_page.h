#pragma once
// The output page: the overall impact of the film look, the opacity with which the processed frame
// is laid over the source.
#include "ofx/effect_context.h"

namespace quenatix::ofx {

class OutputContext : public EffectContext {
public:
    OutputContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                  OFX::ImageEffect* effect);

    void describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State update_state(State state, const OFX::RenderArguments& args) override;

private:
    OFX::DoubleParam* impact_ = nullptr;
};

} // namespace quenatix::ofx
