#include "tools/film_print_page.h"

#include "ofx/params/film_print_params.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/tool_bits.h"
#include "tools/page_params.h"
#include "tools/print_media_choice.h"

namespace quenatix::ofx {

namespace p = film_print_params;
using namespace profile_pages;

FilmPrintContext::FilmPrintContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                   OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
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
    refresh_print_profile_list();
}

FilmPrintContext::~FilmPrintContext() { media_.clear(); }

void FilmPrintContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    if (tool_bits::any(flags_, tool_bits::print_correction | tool_bits::film_breath)) describe_print_correction(desc);
    if (tool_bits::any(flags_, tool_bits::color_head | tool_bits::film_breath)) describe_color_head(desc);
}

void FilmPrintContext::describe_print_correction(OFX::ImageEffectDescriptor& desc) {
    const states::Print& print = default_state().print_options;
    OFX::PageParamDescriptor* page = define_page(desc, p::page, "Print", "Print", "Print", "Print Options");
    if (tool_bits::any(flags_, tool_bits::print_media)) {
        define_str_choice_param(desc, p::profile_list, "Profile", "Choose Print Profile", page, nullptr);
        define_download_button(desc, p::download_button, page);
        define_double_param(desc, p::target_white, "Target White", "Target White", page, nullptr, 0.0, -2.0, 2.0, 0.01,
                            true);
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
    define_ranged_slider(desc, p::contrast, "Tonal Contrast", "Apply film positive slide Contrast correction", page,
                         print.tonal_contrast, 1.0);
    define_ranged_slider(desc, p::color_density, "Color Density", "Apply film positive slide Color Density correction",
                         page, print.color_density, 1.0);
    define_ranged_slider(desc, p::saturation, "Saturation", "Apply film saturation correction", page, print.saturation,
                         1.0);
    define_switch(desc, p::film_emulation, print.print_film_emulation, "Analogue Range Limiter",
                  "Analogue Range Limiter", page, false);
    define_switch(desc, p::enabled, print.enabled, "Enabled", "Enabled", page, false);
}

void FilmPrintContext::describe_color_head(OFX::ImageEffectDescriptor& desc) {
    const states::Print& print = default_state().print_options;
    const states::ColorHead& head = print.color_head;
    OFX::PageParamDescriptor* page =
        define_page(desc, p::color_head_page, "Color Head", "YMC CH", "Color Head", "YMC Color Head");
    define_ranged_slider(desc, p::yellow, "Yellow - Blue", "Apply Yellow Filter", page, head.yellow, 1.0);
    define_ranged_slider(desc, p::magenta, "Magenta - Green", "Apply Magenta Filter", page, head.magenta, 1.0);
    define_ranged_slider(desc, p::cyan, "Cyan - Red", "Apply Cyan Filter", page, head.cyan, 1.0);
    define_switch(desc, p::gang, head.colors_gang, "Gang", "Gang Filters", page, false);
    define_ranged_slider(desc, p::shadows, "Shadows Tone", "Shadow Tone", page, print.toning.shadows, 1.0);
    define_ranged_slider(desc, p::midtones, "Midtones Tone", "Midtones Tone", page, print.toning.midtones, 1.0);
    define_ranged_slider(desc, p::highlights, "Highlights Tone", "Highlight Tone", page, print.toning.highlights, 1.0);
    define_ranged_slider(desc, p::preserve_exposure, "Preserve Exposure", "Preserve Exposure", page,
                         head.preserve_exposure, 1.0);
    define_ranged_slider(desc, p::impact, "Impact", "CH Impact", page, head.blending.opacity, 1.0);
    // The colour head's switch stays animatable.
    define_switch(desc, p::color_head_enabled, tool_bits::any(main_flag_, tool_bits::color_head) || head.enabled,
                  "Enabled", "Enable Color Head", page, true);
}

void FilmPrintContext::refresh_print_profile_list() {
    if (!profile_list_) return;
    if (!user_) {
        OFX::Log::error(true, "Print Film profiles db error: user container is null");
        return;
    }
    CatalogueProfiles store(*user_->get_print_storage());
    PrintMediaRefill refill = refill_print_media(get_print_media_list(), store);
    media_ = std::move(refill.media);
    if (download_button_) download_button_->setIsSecret(refill.profiles_added);

    const std::string current = profile_list_->getValue();
    if (profile_list_->getNOptions() != 0) profile_list_->resetOptions();
    const PrintChoice choice = plan_print_choice(media_, current);
    for (const auto& [id, caption] : choice.options) profile_list_->appendOption(id, caption);
    if (target_white_) target_white_->setEnabled(false);
    if (!choice.default_id.empty()) profile_list_->setDefault(choice.default_id);
    if (!choice.value.empty()) profile_list_->setValue(choice.value);
    if (target_white_) target_white_->setEnabled(choice.target_white_enabled);
}

void FilmPrintContext::gang_sliders(const std::string& name, double time) {
    OFX::DoubleParam* const sliders[] = {yellow_, magenta_, cyan_};
    OFX::DoubleParam* edited = name == p::yellow ? yellow_ : name == p::magenta ? magenta_ : cyan_;
    const double value = edited->getValueAtTime(time);
    for (OFX::DoubleParam* slider : sliders)
        if (slider && slider != edited) slider->setValue(value);
}

State FilmPrintContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    state = pass_through(std::move(state));
    if (args.reason != OFX::eChangeUserEdit) return state;
    const bool gang_on = gang_ && gang_->getValue();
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
    refresh_print_profile_list();
    return pass_through(std::move(state));
}

State FilmPrintContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    const double t = args.time;
    const auto at = [t](OFX::DoubleParam* param) { return static_cast<float>(param->getValueAtTime(t)); };
    states::Print& print = state.print_options;
    if (exposure_) print.exposure = at(exposure_);
    if (target_white_) print.print_media.iso_index = at(target_white_);
    if (contrast_) print.tonal_contrast.value = at(contrast_);
    if (color_density_) print.color_density.value = at(color_density_);
    if (saturation_) print.saturation.value = at(saturation_);
    print.print_film_emulation = film_emulation_ ? film_emulation_->getValue() : false;
    print.enabled = print_enabled_ ? print_enabled_->getValue() : false;

    states::ColorHead& head = print.color_head;
    if (preserve_exposure_) head.preserve_exposure.value = at(preserve_exposure_);
    if (impact_) head.blending.opacity.value = at(impact_);
    head.enabled = color_head_enabled_ ? color_head_enabled_->getValue() : false;
    print.toning.enabled = head.enabled;
    if (gang_) head.colors_gang = gang_->getValue();
    if (yellow_) head.yellow.value = at(yellow_);
    if (magenta_) head.magenta.value = at(magenta_);
    if (cyan_) head.cyan.value = at(cyan_);
    if (shadows_) print.toning.shadows.value = at(shadows_);
    if (midtones_) print.toning.midtones.value = at(midtones_);
    if (highlights_) print.toning.highlights.value = at(highlights_);

    if (profile_list_ && user_) state.bind_print_profile(profile_list_->getValue(), *user_);
    return state;
}

State FilmPrintContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    state = pass_through(std::move(state));
    if (print_enabled_) print_enabled_->setValue(false);
    if (color_head_enabled_) color_head_enabled_->setValue(false);
    state.print_options.enabled = false;
    state.print_options.color_head.enabled = false;
    state.print_options.toning.enabled = false;
    return state;
}

} // namespace quenatix::ofx
