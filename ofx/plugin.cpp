/*
 * Registers the effect with the host and implements its factory and its instance. The factory
 * builds one platform user and the per-tool effect contexts when it is constructed, and every
 * factory action runs under one mutex. describeInContext lets each tool's context declare its own
 * page and then adds the common options page. createInstance hands the shared user and the flags
 * to each Plugin. Plugin::render checks the output clip, builds a State, runs a Processor over the
 * source and output clips, and turns every failure into an OFX status.
 */
#include "ofx/plugin.h"

#include <mutex>
#include <new>
#include <system_error>

#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "gpu/library_path_source.h"
#include "gpu/texture.h"
#include "ofx/library_path.h"
#include "ofx/params/options_params.h"
#include "ofx/processor.h"
#include "ofx/support/ofxs_log.h"
#include "state/global_settings.h"

namespace quenatix::ofx {

const char* const plugin_identifier = "com.quenatix.tolvenmark_halation.v7";
const char* const plugin_label = "Quenatix Tolvenmark Halation";
const char* const plugin_description =
    "Quenatix Tolvenmark Halation OFX Plugin is a tool for create realistic film halation emulation.";
const char* const plugin_grouping = "Film Emulation";

namespace QuenatixTolvenmarkHalationOpenCL_x86_64::v7 {

namespace {
// Serialises every factory action; constant-initialised.
std::mutex factory_mutex;

// Every factory built here makes its user container with these two flags, whatever tool set it
// registers.
constexpr std::int32_t user_container_flags = platform::user_flags::film_read_only | platform::user_flags::camera_read_only;
} // namespace

Factory::Factory(const std::string& identifier, const std::string& label, const std::string& description,
                 std::int32_t flags, std::int32_t main_flag)
    : OFX::PluginFactoryHelper<Factory>(identifier, plugin_version_major, plugin_version_minor),
      identifier_(identifier),
      label_(label),
      description_(description),
      flags_(flags),
      main_flag_(main_flag) {
    // Taken before the user and contexts are built, so another factory action never sees them half
    // made.
    std::lock_guard<std::mutex> lock(factory_mutex);
    log_info("\n\n");
    log_info("Factory: %s, id: %s", label_.c_str(), identifier_.c_str());
    user_ = std::make_shared<platform::User>(identifier_, user_container_flags);
    // Both describeInContext and the precision default index contexts_ by Tool and skip entries
    // that are null.
    contexts_ = make_tool_contexts(flags_, main_flag_, user_, nullptr);
    log_info("Factory: created");
}

void Factory::load() {
    std::lock_guard<std::mutex> lock(factory_mutex);
    log_info("Factory::load loading ... ");
    // These setters act on the whole process, so every factory's load sets them back to the same
    // values.
    if (user_) set_opencl_cache_folder(user_->get_user_folder());
    set_color_space_mode(color_space_modes::standard);
    set_camera_input_enabled(false);
    set_false_color_mode(false_color_modes::flip_vertical);
    set_extended_input_spaces_enabled(false);
    log_info("Factory::load loaded ");
}

void Factory::unload() {
    std::lock_guard<std::mutex> lock(factory_mutex);
    log_info("Factory::unload %s unloading...", identifier_.c_str());
    log_info("Factory::unload %s unloaded.", identifier_.c_str());
}

void Factory::describe(OFX::ImageEffectDescriptor& desc) {
    std::lock_guard<std::mutex> lock(factory_mutex);
    log_info("Factory::describe: version: %d / db version: %d, version label: %s", plugin_version_major,
             plugin_build_number, identifier_.c_str());
    // identifier_ is passed as the version label, which the log line above also prints.
    desc.setVersion(plugin_version_major, plugin_version_minor, plugin_version_micro, plugin_build_number, identifier_);
    const std::string title = display_title(label_);
    log_info("Factory::describe: plugin name: %s, title: %s", title.c_str(), title.c_str());
    desc.setLabels(title, title, title);
    desc.setPluginGrouping(plugin_grouping);
    desc.setPluginDescription(description_);
    // Only the filter and general contexts are offered; describeInContext defines the same two
    // clips in either one.
    desc.addSupportedContext(OFX::eContextFilter);
    desc.addSupportedContext(OFX::eContextGeneral);
    // Float is the only depth offered, and render refuses an output of any other depth.
    desc.addSupportedBitDepth(OFX::eBitDepthFloat);
    desc.setSingleInstance(false);
    // The host may render frames on several threads, and each instance is declared safe for that.
    // Tiles are refused, so every render gets whole images.
    desc.setHostFrameThreading(true);
    desc.setTemporalClipAccess(false);
    desc.setRenderTwiceAlways(false);
    desc.setSupportsMultipleClipPARs(false);
    desc.setSupportsMultiResolution(false);
    desc.setSupportsTiles(false);
    desc.setRenderThreadSafety(OFX::eRenderInstanceSafe);
    desc.setSupportsOpenCLRender(true);
    desc.setNoSpatialAwareness(false);
    log_info("Factory::describe: done");
}

void Factory::describeInContext(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) {
    std::lock_guard<std::mutex> lock(factory_mutex);
    log_info("Factory::describeInContext... ");
    // The source and output clips get the same definition: RGBA only, not tiled, not temporal, not
    // a mask.
    for (const char* name : {kOfxImageEffectSimpleSourceClipName, kOfxImageEffectOutputClipName}) {
        OFX::ClipDescriptor* clip = desc.defineClip(name);
        clip->addSupportedComponent(OFX::ePixelComponentRGBA);
        clip->setTemporalClipAccess(false);
        clip->setSupportsTiles(false);
        clip->setIsMask(false);
    }
    // Pages are declared in describe_order, and a tool whose context is null declares nothing.
    for (Tool tool : describe_order) {
        const std::shared_ptr<EffectContext>& page = contexts_[static_cast<std::size_t>(tool)];
        if (page) page->describe(desc, context);
    }

    OFX::PageParamDescriptor* page = desc.definePageParam(options_params::page);
    page->setHint("Options");
    page->setLabels("Options", "Options", "Quenatix Common Options");

    // precision_half is the stored value of the option shown as "Normal - fast". The default
    // follows the input tool's default state, and falls to precision_normal when there is no input
    // context.
    auto* precision = define_str_choice_param(desc, options_params::precision, "Quality",
                                              "Choose Precision Computation", page, nullptr);
    precision->appendOption(options_params::precision_half, "Normal - fast");
    precision->appendOption(options_params::precision_normal, "High - slow");
    const std::shared_ptr<EffectContext>& input = contexts_[static_cast<std::size_t>(Tool::input)];
    precision->setDefault(input && input->default_state().input.precision_half ? options_params::precision_half
                                                                                 : options_params::precision_normal);

    // Here the button only joins the options page; its press is answered elsewhere.
    OFX::PushButtonParamDescriptor* disable_all = desc.definePushButtonParam(options_params::disable_all_button);
    disable_all->setLabels("Disable All Tools", "Disable All Tools", "Disable All Tools");
    page->addChild(*disable_all);
    OFX::Log::print("Factory::describeInContext... done");
}

// The context argument is ignored, because instances are the same in both contexts. The lock keeps
// user_ and flags_ from being read while another factory action runs.
OFX::ImageEffect* Factory::createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) {
    std::lock_guard<std::mutex> lock(factory_mutex);
    return new Plugin(handle, user_, flags_, main_flag_);
}

// ---- instance -------------------------------------------------------------------------------------

Plugin::Plugin(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::int32_t flags,
               std::int32_t main_flag)
    : Interaction(handle, std::move(user), flags, main_flag) {}

bool Plugin::should_render(const OFX::RenderArguments& args) {
    // Only an exact match counts as a thumbnail. A 200 by 180 window makes the processor copy the
    // source through, while 200 by 181 is rendered normally.
    const int width = args.renderWindow.x2 - args.renderWindow.x1;
    const int height = args.renderWindow.y2 - args.renderWindow.y1;
    for (const auto& size : thumbnail_sizes)
        if (width == size[0] && height == size[1]) return false;
    return true;
}

void Plugin::render(const OFX::RenderArguments& args) {
    // Every failure is shown to the host once and then returned as the action's status.
    auto report = [&](const std::string& text) {
        OFX::Log::error(true, " *** Plugin::render error:  %s", text.c_str());
        sendMessage(OFX::Message::eMessageError, text, text);
    };
    try {
        // Only a float RGBA output is accepted, as describe declares; anything else is logged and
        // reported as unsupported.
        OFX::Clip* output = output_clip_;
        if (!output || output->getPixelDepth() != OFX::eBitDepthFloat ||
            output->getPixelComponents() != OFX::ePixelComponentRGBA) {
            OFX::Log::error(true, " *** Plugin::render: %p", static_cast<void*>(output ? output->getHandle() : nullptr));
            if (output)
                OFX::Log::error(true, " *** Plugin::render: depth = %i, component = %i",
                                static_cast<int>(output->getPixelDepth()), static_cast<int>(output->getPixelComponents()));
            throw OFX::Exception::Suite(kOfxStatErrUnsupported);
        }
        // update_state runs inside the try, so a failure there is reported like any processing
        // failure.
        const State state = update_state(args);
        Processor processor(*this, state, !should_render(args));
        processor.setup(source_clip_, output, args);
        processor.process();
    } catch (const ReportedFailure& e) {
        throw OFX::Exception::Suite(e.status());
    } catch (const texture::memory_exception& e) {
        report(e.what());
        throw std::bad_alloc();
    } catch (const std::bad_alloc& e) {
        report(e.what());
        throw;
    } catch (const OFX::Exception::Suite& e) {
        report(e.what());
        throw;
    } catch (const std::exception& e) {
        report(e.what());
        throw OFX::Exception::Suite(kOfxStatFailed);
    } catch (...) {
        OFX::Log::error(true, " *** Plugin::render error:  %s", "unknown");
        sendMessage(OFX::Message::eMessageError, "", "");
        throw OFX::Exception::Suite(kOfxStatFailed);
    }
}

} // namespace QuenatixTolvenmarkHalationOpenCL_x86_64::v7

void register_tool_set(OFX::PluginFactoryArray& ids, const std::string& identifier, const std::string& label,
                       const std::string& description, std::int32_t flags, std::int32_t main_flag) {
    // the GPU runtime asks for the library path through this
    set_library_path_source(&get_library_path);
    // The factory reaches ids only when its constructor succeeds. Any exception is logged by its
    // kind and swallowed, so the host gets a list without this effect instead of an error.
    try {
        auto* factory =
            new QuenatixTolvenmarkHalationOpenCL_x86_64::v7::Factory(identifier, label, description, flags, main_flag);
        log_info(" **** OFX::Plugin::getPluginIDs = %s", factory->getID().c_str());
        log_info(" **** OFX::Plugin lib path = %s", get_library_path().c_str());
        ids.push_back(factory);
    } catch (const std::system_error& e) {
        log_error(true, " **** OFX::Plugin::getPluginIDs system error: %s", e.what());
    } catch (const std::bad_alloc& e) {
        log_error(true, " **** OFX::Plugin::getPluginIDs alloc error: %s", e.what());
    } catch (const std::runtime_error& e) {
        log_error(true, " **** OFX::Plugin::getPluginIDs runtime error: %s", e.what());
    } catch (const std::exception& e) {
        log_error(true, " **** OFX::Plugin::getPluginIDs exception: %s", e.what());
    } catch (...) {
        log_error(true, " **** OFX::Plugin::getPluginIDs unknown error");
    }
}

void register_plugin(OFX::PluginFactoryArray& ids) {
    register_tool_set(ids, plugin_identifier, plugin_label, plugin_description, plugin_tool_flags, plugin_main_flag);
}

} // namespace quenatix::ofx
