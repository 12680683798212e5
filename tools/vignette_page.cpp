/*
 * Declares the vignette page's parameters, fetches them on a live instance and copies their values
 * into the render state's vignette record. describe builds the page from the default state's
 * vignette record. The constructor looks each parameter up by the same names and leaves any
 * missing one null. update_state reads them at the render time, and disable turns the enabled
 * switch off. The centre is read after the overscan record, so a horizontal film can rotate it.
 */
#include "tools/vignette_page.h"

#include "ofx/params/vignette_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace names = vignette_params;

namespace {
// Compared with the overscan record's film_orientation in update_state.
constexpr std::int32_t horizontal_film = 1;  // the film orientation "Horizontal"
}

VignetteContext::VignetteContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                                 OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect) {
    // Without an effect, every parameter pointer stays null; update_state then writes false to the
    // switches and leaves the sliders and centre as they came in.
    if (!effect_) return;
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::enabled);
    mask_mode_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::mask_mode);
    size_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::size);
    feather_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::feather);
    centre_ = fetch_if_exists<OFX::Double2DParam>(effect_, names::position);
    interaction_ = fetch_if_exists<OFX::BooleanParam>(effect_, names::interaction);
    ratio_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::ratio);
    exposure_ = fetch_if_exists<OFX::DoubleParam>(effect_, names::exposure);
}

void VignetteContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    // Every default below comes from this record, so a fresh instance starts at the shared default
    // state's vignette values.
    const states::Vignette& defaults = default_state().vignette_options;
    OFX::PageParamDescriptor* page = page::define_page(desc, names::page, "Vignette", "Vignette");
    page::define_slider(desc, page, names::exposure, "Exposure", "Apply Vignette Exposure", defaults.exposure);
    page::define_slider(desc, page, names::size, "Size", "Apply Vignette Size", defaults.gradient.middle);
    page::define_slider(desc, page, names::feather, "Feather", "Apply Vignette Feather",
                        defaults.gradient.half_width);
    OFX::BooleanParamDescriptor* interaction =
        page::define_switch(desc, page, names::interaction, "Interaction", defaults.position.in_progress, false);
    // Hidden from the page, yet still read into position.in_progress at render time.
    interaction->setIsSecret(true);
    page::define_slider(desc, page, names::ratio, "Aspect Ratio", "Apply Vignette Aspect Ratio", defaults.ratio);

    OFX::Double2DParamDescriptor* centre = desc.defineDouble2DParam(names::position);
    centre->setLabel("Center");
    centre->setHint("Position of Vignette Center");
    // Display range and hard range match: [-1, 1] on each axis, in steps of 0.01.
    centre->setDisplayRange(-1.0, -1.0, 1.0, 1.0);
    centre->setRange(-1.0, -1.0, 1.0, 1.0);
    centre->setIncrement(0.01);
    centre->setDefault(defaults.position.coord.x, defaults.position.coord.y);
    // the host draws the handle when it can
    if (centre->getHostHasNativeOverlayHandle()) centre->setUseHostNativeOverlayHandle(true);
    // The 2D parameter is attached by hand because the page helpers only make sliders, switches
    // and option lists.
    page->addChild(*centre);

    page::define_switch(desc, page, names::mask_mode, "Mask Mode", defaults.mask_view.mode, false);
    // On by default when the vignette bit is set in main_flag_ or the default record is enabled.
    page::define_switch(desc, page, names::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::vignette, defaults.enabled));
}

State VignetteContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    // The parameter and the record are both switched off, so the returned state already matches
    // what the host will report back.
    page::switch_off(enabled_);
    state.vignette_options.enabled = false;
    return pass_through(std::move(state));
}

State VignetteContext::update_state(State state, const OFX::RenderArguments& args) {
    // pass_through runs first; this page's fields then overwrite its vignette record.
    state = pass_through(std::move(state));
    states::Vignette& record = state.vignette_options;
    const double t = args.time;
    // Enabled and mask mode are read without a time, while interaction is read at t; a missing
    // switch reads as false.
    record.enabled = enabled_ ? enabled_->getValue() : false;
    record.mask_view.mode = mask_mode_ ? mask_mode_->getValue() : false;
    record.position.in_progress = interaction_ ? interaction_->getValueAtTime(t) : false;
    page::read_slider(size_, t, record.gradient.middle);
    page::read_slider(feather_, t, record.gradient.half_width);
    page::read_slider(exposure_, t, record.exposure);
    page::read_slider(ratio_, t, record.ratio);
    if (centre_) {
        double x = 0.0;
        double y = 0.0;
        centre_->getValueAtTime(t, x, y);
        // the overscan page, earlier in the same pass, has written its record: a horizontal film
        // turns the picture a quarter, and the centre with it
        const states::Overscan& overscan = state.overscan;
        // Example: centre (0.3, -0.2) on an enabled, horizontal overscan becomes (-0.2, -0.3),
        // since x takes y and y takes minus the old x.
        if (overscan.present && overscan.enabled && overscan.film_orientation == horizontal_film) {
            // The old x is kept because x is overwritten before y needs it.
            const double old_x = x;
            x = y;
            y = -old_x;
        }
        record.position.coord.x = static_cast<float>(x);
        record.position.coord.y = static_cast<float>(y);
    }
    return state;
}

} // namespace quenatix::ofx
