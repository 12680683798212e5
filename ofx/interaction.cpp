/*
 * Builds one effect instance from its flags word and guards two copies of the tool state with a
 * recursive lock. update_state passes working_state_ through each context in context_list_ order,
 * copies the result to effective_state_ and rewrites the present flags on both. changedParam edits
 * effective_state_ through the same contexts and copies it back, so the next pass starts from the
 * edit. The export and download buttons start helper applications with the lock held.
 */
#include "ofx/interaction.h"

#include "gpu/work_texture_pool.h"
#include "ofx/helper_apps.h"
#include "ofx/library_path.h"
#include "ofx/params/input_params.h"
#include "ofx/params/options_params.h"
#include "ofx/paths.h"
#include "ofx/tool_bits.h"

namespace quenatix::ofx {

namespace {
constexpr int version_major = 7;
constexpr int version_minor = 4;
constexpr int version_micro = 1;
constexpr const char* pre_release_tag = "-beta3";
constexpr int build_counter = 1;
} // namespace

std::string display_title(const std::string& label) {
    std::string title = label + " " + std::to_string(version_major) + "." + std::to_string(version_minor) + "." +
                        std::to_string(version_micro);
    // Only a non-empty tag brings the tag and the ".build" counter into the title; with these
    // values a label L gives "L 7.4.1-beta3.build1".
    if (*pre_release_tag) title += std::string(pre_release_tag) + ".build" + std::to_string(build_counter);
    return title;
}

Interaction::Interaction(OfxImageEffectHandle handle, std::shared_ptr<platform::User> user, std::int32_t flags,
                         std::int32_t main_flag)
    : OFX::ImageEffect(handle),
      title_(display_title("Quenatix Tolvenmark Halation")),
      flags_(flags),
      main_flag_(main_flag),
      user_(std::move(user)) {
    // The flags word decides which contexts exist, and the present flags are written into
    // effective_state_ before it is copied to working_state_.
    contexts_ = make_tool_contexts(flags_, main_flag_, user_, this);
    write_present_flags();
    // context_list_[i] is the context at position instance_order[i], so every pass visits the
    // contexts in that order and each receives the state the one before returned.
    for (std::size_t i = 0; i < tool_count; ++i)
        context_list_[i] = contexts_[static_cast<std::size_t>(instance_order[i])];

    precision_choice_ = fetch_if_exists<OFX::StrChoiceParam>(this, options_params::precision);
    all_disable_button_ = fetch_if_exists<OFX::PushButtonParam>(this, options_params::disable_all_button);
    export_button_ = fetch_if_exists<OFX::PushButtonParam>(this, options_params::export_button);
    output_clip_ = fetchClip(kOfxImageEffectOutputClipName);
    source_clip_ = fetchClip(kOfxImageEffectSimpleSourceClipName);

    // Precision is set before the copy so both states start alike, and the update with default
    // render arguments runs a first pass through every context.
    effective_state_.input.precision_half = is_half_precision();
    working_state_ = effective_state_;
    update_state(OFX::RenderArguments{});
}

Interaction::~Interaction() {
    // The frames' work textures go with the instance (another instance makes its own again).
    purge_work_textures();
    // context_list_ shares its pointers with contexts_, so both arrays are reset to drop the
    // instance's references.
    user_.reset();
    for (auto& context : context_list_) context.reset();
    for (auto& context : contexts_) context.reset();
}

void Interaction::purgeCaches() { purge_work_textures(); }

void Interaction::write_present_flags() { apply_present_flags(effective_state_, flags_); }

void apply_present_flags(State& s, std::int32_t flags) {
    // Each test goes through tool_bits::any; a combined mask such as print_correction |
    // film_breath asks about both bits in one call.
    const auto has = [flags](std::uint32_t bits) { return tool_bits::any(flags, bits); };
    // Without the input bit only input.present is cleared; the camera and defringe flags keep what
    // the record held, and developer.present is decided below either way.
    if (has(tool_bits::input)) {
        s.input.enabled = true;
        s.input.camera.present = has(tool_bits::camera_source);
        s.input.ca_reduction.present = has(tool_bits::defringe);
    } else {
        s.input.present = false;
    }
    s.input.developer.present = has(tool_bits::developer);
    s.film.present = has(tool_bits::film_profile);
    s.film_compression.present = has(tool_bits::film_compression);
    s.expand.present = has(tool_bits::film_expand);
    // With film_print and film_breath but no print_correction, print_options and the colour head
    // still count as present; without film_print all three are off whatever else is set.
    if (has(tool_bits::film_print)) {
        s.print_options.present = has(tool_bits::print_correction | tool_bits::film_breath);
        s.print_options.color_head.present = has(tool_bits::color_head | tool_bits::film_breath);
        s.print_options.print_media.present = has(tool_bits::print_media);
    } else {
        s.print_options.present = false;
        s.print_options.color_head.present = false;
        s.print_options.print_media.present = false;
    }
    s.output.false_colors.present = has(tool_bits::monitor_colors);
    s.grain_options.present = has(tool_bits::grain);
    s.halation_options.present = has(tool_bits::halation);
    s.bloom_options.present = has(tool_bits::bloom);
    s.vignette_options.present = has(tool_bits::vignette);
    s.film_breath.present = has(tool_bits::film_breath);
    s.gate_weave.present = has(tool_bits::gate_weave);
    s.film_damage.present = has(tool_bits::film_damage);
    s.overscan.present = has(tool_bits::overscan);
    s.output.present = has(tool_bits::output);
    s.blur.present = has(tool_bits::blur);
    s.color_checker.present = has(tool_bits::color_checker);
}

State Interaction::update_state(const OFX::RenderArguments& args) {
    // Recursive, so a method that locks again while a change is handled, such as open_varnolite
    // from changedParam, does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (const auto& context : context_list_)
        if (context) working_state_ = context->update_state(working_state_, args);
    effective_state_ = working_state_;
    // The time curves act on effective_state_ alone; working_state_ keeps the contexts' output, so
    // the next pass starts from state without curve values.
    update_time_curves();
    // Which tools exist is the flags word's alone; a record restored whole (the time curves put the
    // default colour head back) must not bring a tool of its own into the chain.
    apply_present_flags(effective_state_, flags_);
    apply_present_flags(working_state_, flags_);
    return effective_state_;
}

void Interaction::changedParam(const OFX::InstanceChangedArgs& args, const std::string& name) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (name == options_params::export_button) {
        open_varnolite();
    } else if (name == options_params::disable_all_button && args.reason == OFX::eChangeUserEdit) {
        for (const auto& context : context_list_)
            if (context) effective_state_ = context->disable(effective_state_, args, name);
    } else if (name == options_params::film_download_button || name == options_params::print_download_button ||
               name == input_params::download_button || name == options_params::update_button) {
        // The helper runs to its exit before any context sees the download, and each context's
        // on_download gets the state the previous one returned.
        open_pellimore();
        for (const auto& context : context_list_)
            if (context) effective_state_ = context->on_download(effective_state_, args, name);
    }
    // Re-read on every change, not only the precision choice's, so the changed_param pass sees the
    // current setting.
    effective_state_.input.precision_half = is_half_precision();
    for (const auto& context : context_list_)
        if (context) effective_state_ = context->changed_param(effective_state_, args, name);
    working_state_ = effective_state_;
}

bool Interaction::is_half_precision() const {
    return precision_choice_ && precision_choice_->getValue() == options_params::precision_half;
}

void Interaction::update_time_curves() { time_curves_.update_state(effective_state_); }

HelperLaunch Interaction::helper_launch() {
    HelperLaunch launch;
    launch.installation_path = get_installation_path();
    launch.temp_dir = get_temp_dir();
    launch.library_path = get_library_path();
    launch.user = user_;
    launch.title = title_;
    launch.flags = flags_;
    launch.send_error = [this](const std::string& message) {
        sendMessage(OFX::Message::eMessageError, message, message);
    };
    return launch;
}

void Interaction::open_varnolite() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    run_varnolite(helper_launch(), effective_state_);
}

void Interaction::open_pellimore() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    run_pellimore(helper_launch());
}

State Interaction::get_effective_state() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return effective_state_;
}

State Interaction::get_working_state() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return working_state_;
}

} // namespace quenatix::ofx
