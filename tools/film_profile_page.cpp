/*
 * Builds the film profile page and, with the developer bit, the film developer page, then carries
 * their values into the render state. The constructor fetches the parameters and fills the profile
 * choice from the user's film store at time 0.0. update_state binds the chosen film profile and
 * reads push/pull and the developer values at the render time. changed_param strips the keys from
 * the profile choice, on_download refills it, and disable turns off both switches and their state
 * flags.
 */
#include "tools/film_profile_page.h"

#include "ofx/params/film_profile_params.h"
#include "ofx/support/ofxs_log.h"
#include "ofx/tool_bits.h"
#include "tools/film_profile_choice.h"
#include "tools/download_button.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace p = film_profile_params;

namespace {
// The developer sliders step by a tenth as a float holds it.
constexpr double developer_increment = static_cast<double>(0.1f);
} // namespace

FilmProfileContext::FilmProfileContext(std::int32_t flags, std::int32_t main_flag,
                                       std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // With no effect instance every pointer stays null and no refill runs.
    if (!effect_) return;
    download_button_ = fetch_if_exists<OFX::PushButtonParam>(effect_, p::download_button);
    profile_list_ = fetch_if_exists<OFX::StrChoiceParam>(effect_, p::profile_list);
    push_pull_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::push_pull);
    profile_enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::enabled);
    color_boost_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::color_boost);
    contrast_gain_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::contrast_gain);
    contrast_base_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::contrast_base);
    contrast_color_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::contrast_color);
    developer_enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::developer_enabled);
    // The first refill reads and sets the choice's value at time 0.0.
    refresh_profile_list(0.0);
}

FilmProfileContext::~FilmProfileContext() { default_profile_id_.clear(); }

void FilmProfileContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = default_state();
    OFX::PageParamDescriptor* page = page::define_page(desc, p::page, "Film", "Quenatix Film Profiles");
    define_str_choice_param(desc, p::profile_list, "Profile", "Choose Film Profile", page, nullptr);
    page::define_download_button(desc, page, p::download_button);
    define_double_param(desc, p::push_pull, "Push/Pull (Ev)", "Apply Film Pull/Push Correction", page, nullptr, 0.0,
                        -2.0, 2.0, 0.01, true);
    page::define_switch(desc, page, p::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::film_profile, defaults.film.enabled));

    // The film page is always declared; the developer page only when flags_ holds the developer
    // bit.
    if (!tool_bits::any(flags_, tool_bits::developer)) return;
    const states::Developer& developer = defaults.input.developer;
    OFX::PageParamDescriptor* dev = page::define_page(desc, p::developer_page, "Film Developer",
                                                      "Film Developer Preparation", "Film Developer Preparation");
    dev->setLabels("Film Developer", "Developer", "Film Developer Preparation");
    page::define_slider(desc, dev, p::contrast_gain, "Contrast Boost", "Contrast Boost", developer.contrast,
                        developer_increment);
    page::define_slider(desc, dev, p::contrast_base, "Gamma Correction", "Gamma Correction", developer.midtone_point,
                        developer_increment);
    page::define_slider(desc, dev, p::contrast_color, "Color Separation", "Color Separation",
                        developer.color_contrast, developer_increment);
    page::define_slider(desc, dev, p::color_boost, "Color Boost", "Color Boost", developer.color_boost,
                        developer_increment);
    page::define_switch(desc, dev, p::developer_enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::developer, developer.enabled));
}

void FilmProfileContext::refresh_profile_list(double time) {
    if (!profile_list_) return;
    if (!user_) {
        OFX::Log::error(true, "Profiles db error: user container is null");
        return;
    }
    CatalogueProfiles store(*user_->get_film_storage());
    std::string current;
    // The value is read before the options are reset, so the plan still sees the current pick.
    profile_list_->getValueAtTime(time, current);
    const FilmChoice choice = plan_film_choice(store, default_profile_id_, current);

    if (profile_list_->getNOptions() != 0) profile_list_->resetOptions();
    for (const auto& [id, caption] : choice.options) profile_list_->appendOption(id, caption);
    // On an empty store the choice gets the update hint, defaults to the update-profiles option,
    // is disabled and the download button is shown; the early return leaves the choice's value as
    // it was.
    if (choice.store_empty) {
        profile_list_->setHint(update_profiles_hint);
        profile_list_->setDefault(choice.default_id);
        profile_list_->setEnabled(false);
        if (download_button_) download_button_->setIsSecret(false);
        OFX::Log::error(true, "Profiles db is empty: user container path: %s",
                        user_->get_film_lut_folder(false).c_str());
        return;
    }
    profile_list_->setDefault(choice.default_id);
    profile_list_->setEnabled(true);
    // Keys are removed and the value set only when the plan matched a listed profile; otherwise
    // the choice keeps its value.
    if (choice.value) {
        delete_all_keys(profile_list_, keys_answer_logged_);
        // The choice does not animate: its one value is the value at any time.
        profile_list_->setValue(*choice.value);
    }
    // A store with profiles always hides the download button, even when no value was set.
    if (download_button_) download_button_->setIsSecret(true);
}

State FilmProfileContext::changed_param(State state, const OFX::InstanceChangedArgs&, const std::string& name) {
    // There is no is_user_edit check here, so any change to the choice drops its keys and
    // re-applies the default found in the store.
    if (name == p::profile_list && profile_list_) {
        delete_all_keys(profile_list_, keys_answer_logged_);
        if (!default_profile_id_.empty()) profile_list_->setDefault(default_profile_id_);
    }
    return pass_through(std::move(state));
}

State FilmProfileContext::on_download(State state, const OFX::InstanceChangedArgs& args, const std::string&) {
    refresh_profile_list(args.time);
    return pass_through(std::move(state));
}

State FilmProfileContext::update_state(State state, const OFX::RenderArguments& args) {
    state = pass_through(std::move(state));
    const double t = args.time;
    if (profile_list_) {
        std::string id;
        profile_list_->getValueAtTime(t, id);
        // Binding needs the user; without it the state keeps the film profile from pass_through.
        if (user_) state.bind_film_profile(id, *user_);
    }
    // A missing switch leaves the state's enabled flag as it came in.
    if (profile_enabled_) state.film.enabled = profile_enabled_->getValueAtTime(t);
    // Push/pull is stored as the film's ISO index.
    page::read_value(push_pull_, t, state.film.iso_index);
    states::Developer& developer = state.input.developer;
    page::read_slider(contrast_gain_, t, developer.contrast);
    page::read_slider(contrast_base_, t, developer.midtone_point);
    page::read_slider(contrast_color_, t, developer.color_contrast);
    page::read_slider(color_boost_, t, developer.color_boost);
    if (developer_enabled_) developer.enabled = developer_enabled_->getValueAtTime(t);
    return state;
}

State FilmProfileContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    state = pass_through(std::move(state));
    page::switch_off(profile_enabled_);
    page::switch_off(developer_enabled_);
    state.film.enabled = false;
    state.input.developer.enabled = false;
    return state;
}

} // namespace quenatix::ofx
