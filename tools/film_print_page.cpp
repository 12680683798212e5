/*
 * Builds the print page and the colour head page, then carries their values between the host's
 * parameters and the render state. The constructor fetches each parameter from the effect
 * instance, leaving a pointer null when the instance has no such parameter. It then fills the
 * profile choice and the page's media list from the user's print store. At render, update_state
 * copies the values at the render time into the state's print options and binds the chosen print
 * profile. changed_param handles the gang and the profile pick, and disable turns both switches
 * off; every handler starts from pass_through.
 */
#include "tools/film_print_page.h"

#include "ofx/params/film_print_params.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/tool_bits.h"
#include "tools/download_button.h"
#include "tools/print_media_choice.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace p = film_print_params;

FilmPrintContext::FilmPrintContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                   OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // With no effect instance every pointer stays null and the profile refill is skipped.
    if (!effect_) return;
    profile_list_ = fetch_if_exists<OFX::StrChoiceParam>(effect_, p::profile_list);
    download_button_ = fetch_if_exists<OFX::PushButtonParam>(effect_, p::download_button);
    target_white_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::target_white);
    exposure_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::exposure);
    contrast_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::contrast);
    color_density_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::color_density);
    saturation_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::saturation);
    film_emulation_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::film_emulation);
    print_enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::enabled);
    yellow_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::yellow);
    magenta_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::magenta);
    cyan_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::cyan);
    preserve_exposure_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::preserve_exposure);
    impact_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::impact);
    color_head_enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::color_head_enabled);
    gang_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::gang);
    shadows_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::shadows);
    midtones_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::midtones);
    highlights_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::highlights);
    // The refill uses profile_list_, download_button_ and target_white_, so it runs only after
    // they are fetched.
    refresh_print_profile_list();
}

FilmPrintContext::~FilmPrintContext() { media_.clear(); }

void FilmPrintContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    // The film_breath bit brings in both pages; otherwise the print page needs print_correction
    // and the colour head page needs color_head.
    if (tool_bits::any(flags_, tool_bits::print_correction | tool_bits::film_breath)) describe_print_correction(desc);
    if (tool_bits::any(flags_, tool_bits::color_head | tool_bits::film_breath)) describe_color_head(desc);
}

void FilmPrintContext::describe_print_correction(OFX::ImageEffectDescriptor& desc) {
    const states::Print& print = default_state().print_options;
    OFX::PageParamDescriptor* page = page::define_page(desc, p::page, "Print", "Print Options");
    // Only with print_media are the profile choice, the download button, target white and the
    // hidden hash declared; the corrections below come with the page either way.
    if (tool_bits::any(flags_, tool_bits::print_media)) {
        define_str_choice_param(desc, p::profile_list, "Profile", "Choose Print Profile", page, nullptr);
        page::define_download_button(desc, page, p::download_button);
        // Target white is declared with a default of 0.0, a range of -2 to 2 and a step of 0.01,
        // not with a value from the default state.
        define_double_param(desc, p::target_white, "Target White", "Target White", page, nullptr, 0.0, -2.0, 2.0, 0.01,
                            true);
        // The hash is secret, does not animate, re-evaluates on change and defaults to 0; this
        // page declares it but never fetches or writes it.
        auto* hash = desc.defineIntParam(p::profile_hash);
        hash->setLabels("Current Print Hash", "Current Print Hash", "Current Print Hash");
        hash->setAnimates(false);
        hash->setEvaluateOnChange(true);
        hash->setDefault(0);
        hash->setIsSecret(true);
        page->addChild(*hash);
    }
    define_double_param(desc, p::exposure, "Exposure (Ev)", "Apply film positive slide Exposure correction", page,
                        nullptr, print.exposure, -3.0, 3.0, 0.01, true);
    page::define_slider(desc, page, p::contrast, "Tonal Contrast", "Apply film positive slide Contrast correction",
                        print.tonal_contrast);
    page::define_slider(desc, page, p::color_density, "Color Density",
                        "Apply film positive slide Color Density correction", print.color_density);
    page::define_slider(desc, page, p::saturation, "Saturation", "Apply film saturation correction", print.saturation);
    page::define_switch(desc, page, p::film_emulation, "Analogue Range Limiter", print.print_film_emulation);
    page::define_switch(desc, page, p::enabled, "Enabled", print.enabled);
}

void FilmPrintContext::describe_color_head(OFX::ImageEffectDescriptor& desc) {
    const states::Print& print = default_state().print_options;
    const states::ColorHead& head = print.color_head;
    OFX::PageParamDescriptor* page = page::define_page(desc, p::color_head_page, "Color Head", "YMC Color Head");
    page->setLabels("Color Head", "YMC CH", "Color Head");
    page::define_slider(desc, page, p::yellow, "Yellow - Blue", "Apply Yellow Filter", head.yellow);
    page::define_slider(desc, page, p::magenta, "Magenta - Green", "Apply Magenta Filter", head.magenta);
    page::define_slider(desc, page, p::cyan, "Cyan - Red", "Apply Cyan Filter", head.cyan);
    // define_switch returns the descriptor, so the gang's labels are set in the same statement.
    page::define_switch(desc, page, p::gang, "Gang", head.colors_gang)->setLabels("Gang", "Gang", "Gang Filters");
    page::define_slider(desc, page, p::shadows, "Shadows Tone", "Shadow Tone", print.toning.shadows);
    page::define_slider(desc, page, p::midtones, "Midtones Tone", "Midtones Tone", print.toning.midtones);
    page::define_slider(desc, page, p::highlights, "Highlights Tone", "Highlight Tone", print.toning.highlights);
    page::define_slider(desc, page, p::preserve_exposure, "Preserve Exposure", "Preserve Exposure",
                        head.preserve_exposure);
    page::define_slider(desc, page, p::impact, "Impact", "CH Impact", head.blending.opacity);
    // The colour head's switch leaves animation to the host.
    page::define_switch(desc, page, p::color_head_enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::color_head, head.enabled), false)
        ->setLabels("Enabled", "Enabled", "Enable Color Head");
}

void FilmPrintContext::refresh_print_profile_list() {
    // Without the choice parameter nothing is refilled, and media_ keeps its previous list.
    if (!profile_list_) return;
    if (!user_) {
        OFX::Log::error(true, "Print Film profiles db error: user container is null");
        return;
    }
    // refill_print_media combines the built-in media list with the store; when it reports that
    // profiles were added, the download button is hidden.
    CatalogueProfiles store(*user_->get_print_storage());
    PrintMediaRefill refill = refill_print_media(get_print_media_list(), store);
    media_ = std::move(refill.media);
    if (download_button_) download_button_->setIsSecret(refill.profiles_added);

    // The value is read before resetOptions so that plan_print_choice still sees the user's pick.
    const std::string current = profile_list_->getValue();
    if (profile_list_->getNOptions() != 0) profile_list_->resetOptions();
    const PrintChoice choice = plan_print_choice(media_, current);
    for (const auto& [id, caption] : choice.options) profile_list_->appendOption(id, caption);
    // Target white stays disabled while the options, the default and the value are replaced; its
    // final enabled state comes from the plan.
    if (target_white_) target_white_->setEnabled(false);
    // An empty default id or an empty value leaves the choice's existing default or value
    // untouched.
    if (!choice.default_id.empty()) profile_list_->setDefault(choice.default_id);
    if (!choice.value.empty()) profile_list_->setValue(choice.value);
    if (target_white_) target_white_->setEnabled(choice.target_white_enabled);
}

void FilmPrintContext::gang_sliders(const std::string& name, double time) {
    OFX::DoubleParam* const sliders[] = {yellow_, magenta_, cyan_};
    // Any name other than yellow or magenta is taken as cyan; changed_param calls this only for
    // one of the three names whose slider was fetched, so edited is never null.
    OFX::DoubleParam* edited = name == p::yellow ? yellow_ : name == p::magenta ? magenta_ : cyan_;
    const double value = edited->getValueAtTime(time);
    // The edited slider's value at the event time is copied to the other two fetched sliders;
    // moving yellow to 0.3 sets magenta and cyan to 0.3.
    for (OFX::DoubleParam* slider : sliders)
        if (slider && slider != edited) slider->setValue(value);
}

State FilmPrintContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    state = pass_through(std::move(state));
    // Changes that is_user_edit rejects return straight after pass_through and touch no parameter.
    if (!page::is_user_edit(args)) return state;
    const bool gang_on = gang_ && gang_->getValue();
    // Turning the gang on resets the three sliders to the colour head defaults; turning it off
    // matches none of the branches and changes nothing.
    if (name == p::gang && gang_on) {
        const states::ColorHead& head = default_state().print_options.color_head;
        if (yellow_) yellow_->setValue(head.yellow.value);
        if (magenta_) magenta_->setValue(head.magenta.value);
        if (cyan_) cyan_->setValue(head.cyan.value);
    } else if (gang_on && ((name == p::yellow && yellow_) || (name == p::magenta && magenta_) ||
                           (name == p::cyan && cyan_))) {
        gang_sliders(name, args.time);
    } else if (name == p::profile_list && profile_list_) {
        const std::string id = profile_list_->getValue();
        OFX::Log::print("Print Film profile[%s] is changed", id.c_str());
        const PrintMediaItem* item = find_print_media(media_, id);
        if (item && target_white_) {
            target_white_->setEnabled(item->iso_index_enabled);
            if (item->iso_index_enabled)
                target_white_->setValue(default_state().print_options.print_media.iso_index);
        }
    }
    return state;
}

State FilmPrintContext::on_download(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // Rebuilds the media list and the choice; the state passes through unchanged.
    refresh_print_profile_list();
    return pass_through(std::move(state));
}

State FilmPrintContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    const double t = args.time;
    states::Print& print = state.print_options;
    page::read_value(exposure_, t, print.exposure);
    page::read_value(target_white_, t, print.print_media.iso_index);
    page::read_slider(contrast_, t, print.tonal_contrast);
    page::read_slider(color_density_, t, print.color_density);
    page::read_slider(saturation_, t, print.saturation);
    // The switches are read without a time and count as off when their parameter is missing.
    print.print_film_emulation = film_emulation_ ? film_emulation_->getValue() : false;
    print.enabled = print_enabled_ ? print_enabled_->getValue() : false;

    states::ColorHead& head = print.color_head;
    page::read_slider(preserve_exposure_, t, head.preserve_exposure);
    page::read_slider(impact_, t, head.blending.opacity);
    head.enabled = color_head_enabled_ ? color_head_enabled_->getValue() : false;
    // Toning has no switch of its own and follows the colour head switch.
    print.toning.enabled = head.enabled;
    // Without a gang parameter the state keeps the gang flag it came in with.
    if (gang_) head.colors_gang = gang_->getValue();
    page::read_slider(yellow_, t, head.yellow);
    page::read_slider(magenta_, t, head.magenta);
    page::read_slider(cyan_, t, head.cyan);
    page::read_slider(shadows_, t, print.toning.shadows);
    page::read_slider(midtones_, t, print.toning.midtones);
    page::read_slider(highlights_, t, print.toning.highlights);

    // The print profile is bound only with both the choice and the user present; otherwise the
    // state keeps the profile from pass_through.
    if (profile_list_ && user_) state.bind_print_profile(profile_list_->getValue(), *user_);
    return state;
}

State FilmPrintContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    state = pass_through(std::move(state));
    page::switch_off(print_enabled_);
    page::switch_off(color_head_enabled_);
    // Toning is cleared here too, because update_state ties it to the colour head switch.
    state.print_options.enabled = false;
    state.print_options.color_head.enabled = false;
    state.print_options.toning.enabled = false;
    return state;
}

} // namespace quenatix::ofx
