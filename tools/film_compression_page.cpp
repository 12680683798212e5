/*
 * Describes and reads the film compression page. describe always declares the page, but it adds
 * the four sliders and the switch only when flags_ carries the film compression bit. The
 * constructor fetches whichever of these exist on the instance. update_state passes the state
 * through and then overwrites the film_compression fields from the parameters at render time.
 * disable clears the switch and the record's flag before passing the state through.
 */
#include "tools/film_compression_page.h"

#include "ofx/params/film_compression_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = film_compression_params;

FilmCompressionContext::FilmCompressionContext(std::int32_t flags, std::int32_t main_flag,
                                               std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    if (!effect_) return;
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::enabled);
    impact_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::impact);
    white_point_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::white_point);
    tone_range_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::tone_range);
    color_density_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::color_density);
}

void FilmCompressionContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Film Compression", "Film Compression",
                                                       "Processing Film Compression");
    // Without the bit the page stays empty; the parameters then do not exist to fetch, and
    // update_state reports the tool as off.
    if (!tool_bits::any(flags_, tool_bits::film_compression)) return;
    const states::FilmCompression& defaults = default_state().film_compression;
    page::define_slider(desc, page, names::impact, "Impact", "Impact", defaults.impact, 0.1);
    page::define_slider(desc, page, names::white_point, "White Point", "White Point", defaults.white_point, 0.1);
    page::define_slider(desc, page, names::tone_range, "Tonal Range", "Tonal Range", defaults.range, 0.1);
    page::define_slider(desc, page, names::color_density, "Color Density", "Color Density", defaults.color_density,
                        0.1);
    // its default does not follow the main flags word
    page::define_switch(desc, page, names::enabled, "Enabled", defaults.enabled);
}

// The flag is cleared before pass_through runs, so it sees the tool already off.
State FilmCompressionContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(enabled_);
    state.film_compression.enabled = false;
    return pass_through(std::move(state));
}

State FilmCompressionContext::update_state(State state, const OFX::RenderArguments& args) {
    // pass_through runs first, so the page's readings below are the last word on these fields.
    state = pass_through(std::move(state));
    states::FilmCompression& record = state.film_compression;
    const double t = args.time;
    // A missing switch reads as off rather than keeping the record's value.
    record.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    page::read_slider(impact_, t, record.impact);
    page::read_slider(white_point_, t, record.white_point);
    page::read_slider(tone_range_, t, record.range);
    page::read_slider(color_density_, t, record.color_density);
    return state;
}

} // namespace quenatix::ofx
