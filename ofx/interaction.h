#pragma once
// The per-instance effect: its tool contexts, the working state their update pass runs over, and the
// effective state that renders use and parameter changes edit.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ofx/helper_apps.h"
#include "ofx/support/ofxs_image_effect.h"
#include "ofx/tool_set.h"
#include "processor/time_curves.h"
#include "profiles/user.h"
#include "state/state.h"

namespace quenatix::ofx {

// Writes the present flag of every tool record that the flags word decides.
void apply_present_flags(State& state, std::int32_t flags);

// "<label> <major>.<minor>.<micro>[<tag>.build<counter>]"
std::string display_title(const std::string& label);

class Interaction : public OFX::ImageEffect {
public:
    Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::int32_t flags,
                std::int32_t main_flag);
    ~Interaction() override;

    void render(const OFX::RenderArguments& args) override = 0;
    void changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) override;
    // Releases the work textures kept across frames.
    void purgeCaches() override;

    // Runs every context's update at the render's time; returns the new effective state, copied under
    // the lock so that a parameter change on another thread cannot tear it.
    State update_state(const OFX::RenderArguments& args);
    bool is_half_precision() const;
    void update_time_curves();
    // The helper applications belong to optional pages (export, film profile, film print); both wait
    // for the application to exit with the instance lock held.
    void open_varnolite();
    void open_pellimore();

    // A copy taken under the lock.
    State get_effective_state() const;
    State get_working_state() const;
    const std::string& get_title() const { return title_; }
    const ToolContexts& get_contexts() const { return contexts_; }

protected:
    OFX::Clip* output_clip_ = nullptr;
    OFX::Clip* source_clip_ = nullptr;

private:
    void write_present_flags();
    HelperLaunch helper_launch();

    mutable std::recursive_mutex lock_;
    std::string title_;
    std::int32_t flags_;
    std::int32_t main_flag_;
    State effective_state_;
    State working_state_;
    ToolContexts contexts_;
    std::array<std::shared_ptr<EffectContext>, tool_count> context_list_;
    TimeCurveHolder time_curves_;
    std::shared_ptr<platform::User> user_;
    OFX::PushButtonParam* export_button_ = nullptr;
    OFX::PushButtonParam* all_disable_button_ = nullptr;
    OFX::StrChoiceParam* precision_choice_ = nullptr;
};

} // namespace quenatix::ofx
