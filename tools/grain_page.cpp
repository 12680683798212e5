/*
 * Builds the film grain page and turns its parameters into the grain record of the render state.
 * The constructor fetches each parameter and collects the ones a preset drives into
 * `preset_controlled_`. It then binds the profile choice to `selector_`, fills that choice and
 * greys the driven parameters. `changed_param` re-greys them on every user edit, and on a profile
 * pick `apply_preset` writes the preset's values into them. `update_state` reads every parameter
 * while "Custom" is chosen; otherwise it copies the preset's whole record and reads only the
 * amount on top of it.
 */
#include "tools/grain_page.h"

#include "ofx/params/grain_params.h"
#include "ofx/tool_bits.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace {

// The four lines fill the `PresetMessages` fields in their declared order: refill, pick and render
// with no repository, then a render whose id names no preset. Each `%s` receives either the
// repository error's message or that id.
const PresetMessages grain_messages = {
    "Grain::update_selectors: No profile repo found: %s",
    "GrainContext::changed_param: grain profile repository not initialized",
    "GrainContext::update_state: grain profile repository not initialized",
    "FilmGrain::update_state: No profile found with id: %s",
};

// The uniformity slider's range is the page's own.
constexpr double uniformity_min = 0.4;
// The uniformity slider's default is the grain defaults' `cluster_size`, but its bounds come from
// here and not from a ranged option.
constexpr double uniformity_max = 3.0;

} // namespace

GrainContext::GrainContext(std::int32_t flags, std::int32_t main_flag, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect), selector_(grain_messages) {
    // When no effect instance exists, nothing is fetched or listed, and every parameter pointer
    // stays null.
    if (!effect_) return;
    // Stores only non-null parameters, so `preset_controlled_` never holds null. It returns the
    // parameter unchanged, so the call can wrap a fetch inside the assignment.
    auto controlled = [&](auto* param) {
        if (param) preset_controlled_.push_back(param);
        return param;
    };
    // Amount is left out of `preset_controlled_`, so it stays enabled and keeps its keys when a
    // preset is picked. Uniformity, clustered and enabled are left out too, and no preset writes
    // them.
    amount_ = fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::amount);
    resolution_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::resolution));
    size_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::size));
    shadows_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::shadows));
    midtones_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::midtones));
    highlights_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::highlights));
    chroma_ = controlled(fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::chroma));
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, grain_params::enabled);
    uniformity_ = fetch_if_exists<OFX::DoubleParam>(effect_, grain_params::uniformity);
    clustered_ = fetch_if_exists<OFX::BooleanParam>(effect_, grain_params::clustered);
    film_type_ = controlled(fetch_if_exists<OFX::ChoiceParam>(effect_, grain_params::film_type));
    generator_ = controlled(fetch_if_exists<OFX::ChoiceParam>(effect_, grain_params::generator));
    // Binding has to come before `update_selectors`, because `fill` does nothing without a bound
    // choice. Filling has to come before `enable_custom_params`, which greys the parameters
    // according to the value that `fill` may set.
    selector_.bind(fetch_if_exists<OFX::StrChoiceParam>(effect_, grain_params::profile_selector));
    update_selectors();
    enable_custom_params();
}

GrainContext::~GrainContext() = default;

void GrainContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    // Every default, minimum and maximum on this page is taken from the default state's grain
    // options.
    const states::Grain& defaults = default_state().grain_options;
    OFX::PageParamDescriptor* page = desc.definePageParam(grain_params::page);
    page->setHint("Film Grain");
    page->setLabels("Film Grain", "Film Grain Emulation", "Film Grain Emulation");

    define_str_choice_param(desc, grain_params::profile_selector, "Profile", "Choose Film Grain Profile", page,
                            nullptr);
    const states::RangedOption& resolution = defaults.resolution_factor;
    struct Slider {
        const char* name;
        const char* label;
        const char* hint;
        double value;
        double min;
        double max;
        double increment;
    };
    // The film resolution runs from its option's max to its min (0 .. 100).
    const Slider sliders[] = {
        {grain_params::size, "Size", "Apply Grain Size", defaults.scale.value, defaults.scale.min, defaults.scale.max,
         0.01},
        {grain_params::amount, "Amount", "Apply Total Grain Amount", defaults.amount.value, defaults.amount.min,
         defaults.amount.max, 1.0},
        {grain_params::resolution, "Film Resolution", "Apply Total Film Resolution", resolution.value, resolution.max,
         resolution.min, 0.1},
        {grain_params::shadows, "Shadows", "Apply Grain Shadows Amount", defaults.shadows.value, defaults.shadows.min,
         defaults.shadows.max, 1.0},
        {grain_params::midtones, "Midtones", "Apply Grain Midtones Amount", defaults.midtones.value,
         defaults.midtones.min, defaults.midtones.max, 1.0},
        {grain_params::highlights, "Highlights", "Apply Grain Highlights Amount", defaults.highlights.value,
         defaults.highlights.min, defaults.highlights.max, 1.0},
        {grain_params::chroma, "Chroma", "Apply Grain Chroma Amount", defaults.color.value, defaults.color.min,
         defaults.color.max, 1.0},
    };
    // Each slider is defined from its table row. For example, Size steps by 0.01, Film Resolution
    // by 0.1 (with its bounds swapped, as the row notes), and the rest by 1.0.
    for (const Slider& s : sliders)
        define_double_param(desc, s.name, s.label, s.hint, page, nullptr, s.value, s.min, s.max, s.increment, true);

    // The film type's default is the defaults' `resolution_type`, used as an index into
    // {"Negative", "Positive"}.
    page::define_option_list(desc, page, grain_params::film_type, "Film Type", "Film Type", {"Negative", "Positive"},
                             defaults.resolution_type)
        ->setEnabled(true);
    // The options' order fixes their indices: 0 is Analogue and 1 is Noise. `apply_preset` and
    // `update_state` move `type` to and from these indices.
    auto* generator = define_choice_param(desc, grain_params::generator, "Mode", "Generator Mode", page, nullptr);
    generator->appendOption("Analogue", "Analogue Grain");
    generator->appendOption("Noise", "Noise Grain");
    generator->setAnimates(false);
    generator->setEnabled(true);

    // Uniformity is hidden from the user, but `update_state` still reads it into `cluster_size`
    // while "Custom" is chosen.
    auto* uniformity = define_double_param(desc, grain_params::uniformity, "Uniformity", "Apply Grain Uniformity Amount",
                                           page, nullptr, defaults.cluster_size, uniformity_min, uniformity_max, 0.001,
                                           true);
    uniformity->setIsSecret(true);

    page::define_switch(desc, page, grain_params::clustered, "Clustered", defaults.is_clustered, false)
        ->setIsSecret(true);
    // Whether grain starts enabled depends on `main_flag_` together with the grain tool bit and
    // the defaults' `enabled`.
    page::define_switch(desc, page, grain_params::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::grain, defaults.enabled));
}

// Writes one preset's values into the page. `fill` calls it with `defaults_only` true for the
// default preset, and a user's pick calls it with false. Amount is written as well, but
// uniformity, clustered and the enabled switch are not.
void GrainContext::apply_preset(const states::Grain& preset, bool defaults_only) {
    set_value_or_default(amount_, static_cast<double>(preset.amount.value), defaults_only);
    set_value_or_default(resolution_, static_cast<double>(preset.resolution_factor.value), defaults_only);
    set_value_or_default(size_, static_cast<double>(preset.scale.value), defaults_only);
    set_value_or_default(shadows_, static_cast<double>(preset.shadows.value), defaults_only);
    set_value_or_default(midtones_, static_cast<double>(preset.midtones.value), defaults_only);
    set_value_or_default(highlights_, static_cast<double>(preset.highlights.value), defaults_only);
    set_value_or_default(chroma_, static_cast<double>(preset.color.value), defaults_only);
    // Film type and generator are stored as enums and written as option indices.
    set_value_or_default(film_type_, static_cast<int>(preset.resolution_type), defaults_only);
    set_value_or_default(generator_, static_cast<int>(preset.type), defaults_only);
}

void GrainContext::update_selectors() {
    selector_.fill([&](const states::Grain& preset) { apply_preset(preset, true); });
}

void GrainContext::enable_custom_params() { selector_.enable(preset_controlled_); }

// Clears both the switch and the state's `enabled` flag. Unlike the other pages' `disable`, it
// returns the state without `pass_through`.
State GrainContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(enabled_);
    state.grain_options.enabled = false;
    return state;
}

State GrainContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Edits that `is_user_edit` rejects stop here, including the writes made by `apply_preset`.
    // They leave the greying and the presets untouched.
    if (!page::is_user_edit(args)) return state;
    // Runs on every user edit. Picking "Custom" therefore re-enables the driven parameters, and
    // picking a preset greys them before its values arrive.
    enable_custom_params();
    // the amount keeps its keys: it is not the preset's
    if (name == grain_params::profile_selector)
        selector_.apply_pick(preset_controlled_, [this](const auto& preset) { apply_preset(preset, false); });
    return state;
}

State GrainContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    states::Grain& record = state.grain_options;
    // Kept aside because a chosen preset replaces the whole record, `present` included; it is put
    // back before returning.
    const bool present = record.present;
    const std::string mode = selector_.mode();
    if (mode == preset_custom_id) {
        page::read_value(amount_, t, record.amount.value);
        // Resolution and size are read through `read_slider` into their whole ranged options; the
        // other sliders fill only `.value`.
        page::read_slider(resolution_, t, record.resolution_factor);
        page::read_slider(size_, t, record.scale);
        page::read_value(shadows_, t, record.shadows.value);
        page::read_value(midtones_, t, record.midtones.value);
        page::read_value(highlights_, t, record.highlights.value);
        page::read_value(chroma_, t, record.color.value);
        page::read_value(uniformity_, t, record.cluster_size);
        if (clustered_) record.is_clustered = clustered_->getValueAtTime(t);
        // Film type and generator are read without a time, so they do not change from frame to
        // frame as the sliders can.
        if (film_type_) record.resolution_type = film_type_->getValue();
        if (generator_) record.type = generator_->getValue();
    } else if (auto preset = selector_.for_render(mode)) {
        record = std::move(*preset);
        page::read_value(amount_, t, record.amount.value);
    }
    // A missing switch leaves grain off, whatever the preset or the incoming record says.
    record.enabled = enabled_ ? enabled_->getValueAtTime(t) : false;
    record.present = present;
    return state;
}

} // namespace quenatix::ofx
