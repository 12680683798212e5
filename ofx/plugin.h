#pragma once
// The registered effect: its factory (load, describe, describe in context, create instance, unload)
// and its instance class with the render entry.
#include <cstdint>
#include <memory>
#include <string>

#include "ofx/interaction.h"
#include "ofx/plugin_registration.h"
#include "ofx/support/ofxs_image_effect.h"
#include "ofx/tool_bits.h"
#include "ofx/tool_set.h"
#include "profiles/user.h"

namespace quenatix::ofx {

// Identity of the registered effect.
extern const char* const plugin_identifier;
extern const char* const plugin_label;
extern const char* const plugin_description;
extern const char* const plugin_grouping;
constexpr int plugin_version_major = 7;
constexpr int plugin_version_minor = 4;
constexpr int plugin_version_micro = 1;
constexpr int plugin_build_number = 614;

namespace QuenatixTolvenmarkHalationOpenCL_x86_64::v7 {

class Factory : public OFX::PluginFactoryHelper<Factory> {
public:
    Factory(const std::string& identifier, const std::string& label, const std::string& description,
            std::int32_t flags, std::int32_t main_flag);

    void load() override;
    void unload() override;
    void describe(OFX::ImageEffectDescriptor& desc) override;
    void describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    OFX::ImageEffect* createInstance(OfxImageEffectHandle handle, OFX::ContextEnum context) override;

    const std::shared_ptr<platform::User>& get_user() const { return user_; }
    const ToolContexts& get_contexts() const { return contexts_; }
    std::int32_t get_flags() const { return flags_; }

private:
    std::string identifier_;
    std::string label_;
    std::string description_;
    std::int32_t flags_;
    std::int32_t main_flag_;
    std::shared_ptr<platform::User> user_;
    ToolContexts contexts_;
};

class Plugin : public Interaction {
public:
    // The registered effect's flags unless a factory of another tool set asks for others.
    Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user,
           std::int32_t flags = plugin_tool_flags, std::int32_t main_flag = plugin_main_flag);
    void render(const OFX::RenderArguments& args) override;
    // The render window sizes (width, height) a host asks for thumbnails: those are copied through.
    static constexpr int thumbnail_sizes[2][2] = {{200, 180}, {550, 500}};
    // False for a thumbnail's window.
    static bool should_render(const OFX::RenderArguments& args);
};

} // namespace QuenatixTolvenmarkHalationOpenCL_x86_64::v7

} // namespace quenatix::ofx
