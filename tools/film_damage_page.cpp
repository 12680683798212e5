/*
 * Builds the film damage page from the damage kinds in the patch repository plus six global
 * controls. describe and the constructor both walk repository_kinds, so the five parameters per
 * kind are declared and later fetched under the same kind_param names; kinds_ maps each kind name
 * to its pointers. The preset selector is filled at construction with each preset's per-kind
 * values as defaults. changed_param applies a user's pick by deleting keys and writing the
 * preset's values, and resets the patch cache when the master switch goes off. update_state reads
 * per-kind controls or the chosen preset's record, then lays the global controls over it.
 */
#include "tools/film_damage_page.h"

#include "ofx/params/film_damage_params.h"
#include "ofx/tool_bits.h"
#include "overscan/patch_repository.h"
#include "processor/patch_cache_reset.h"
#include "state/patch_state.h"
#include "tools/tool_page.h"

namespace quenatix::ofx {

namespace p = film_damage_params;

namespace {

// Log formats for profile repository and profile id lookups; each takes one string argument.
const PresetMessages film_damage_messages = {
    "FilmDamage::selector: No profile repo found: %s",
    "FilmDamage::changed_param: No profile repo found: %s",
    "FilmDamage::update_state: No profile repo found: %s",
    "FilmDamageContext::update_state: No profile found with id: %s",
};

// The damage kinds of the patch repository, in its order.
std::vector<states::PatchState> repository_kinds() {
    // Every hash that list({}) returns is looked up, and a hash that find() cannot resolve is
    // skipped, so the result can be shorter than the listing.
    std::vector<states::PatchState> kinds;
    const patch_repo& repository = get_patch_repository();
    for (std::uint64_t hash : repository.list({}))
        if (const auto bundle = repository.find(hash)) kinds.push_back(bundle->get_state());
    return kinds;
}

// A missing parameter reads as 0, and the double is narrowed to float to match the record's
// fields.
float value_at(OFX::DoubleParam* param, double time) {
    return param ? static_cast<float>(param->getValueAtTime(time)) : 0.0f;
}

} // namespace

FilmDamageContext::FilmDamageContext(std::int32_t flags, std::int32_t main_flag,
                                     std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(flags, main_flag, std::move(user), effect), selector_(film_damage_messages) {
    if (!effect_) return;
    total_amount_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::total_amount);
    period_ = fetch_if_exists<OFX::IntParam>(effect_, p::period);
    amount_jitter_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::amount_jitter);
    enabled_ = fetch_if_exists<OFX::BooleanParam>(effect_, p::enabled);
    opacity_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::opacity);
    chromaticity_ = fetch_if_exists<OFX::DoubleParam>(effect_, p::chromaticity);
    // Kinds are taken from the repository once, at construction; a kind name that appears twice
    // overwrites its earlier entry in kinds_.
    for (const states::PatchState& kind : repository_kinds()) {
        KindParams params;
        params.amount = fetch_if_exists<OFX::IntParam>(effect_, p::kind_param(kind.name, p::kind_amount));
        params.scale = fetch_if_exists<OFX::DoubleParam>(effect_, p::kind_param(kind.name, p::kind_scale));
        params.negative_balance =
            fetch_if_exists<OFX::DoubleParam>(effect_, p::kind_param(kind.name, p::kind_negative_balance));
        params.size_balance = fetch_if_exists<OFX::DoubleParam>(effect_, p::kind_param(kind.name, p::kind_size_balance));
        params.enabled = fetch_if_exists<OFX::BooleanParam>(effect_, p::kind_param(kind.name, p::kind_enabled));
        // The entry is stored even when some of its pointers are null, so every later reader
        // checks each pointer.
        kinds_[kind.name] = params;
    }
    // The selector is bound before fill and enable_custom_params, which both work through it.
    selector_.bind(fetch_if_exists<OFX::StrChoiceParam>(effect_, p::preset_selector));
    selector();
    enable_custom_params();
}

FilmDamageContext::~FilmDamageContext() = default;

void FilmDamageContext::describe(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    OFX::PageParamDescriptor* page = page::define_page(desc, p::page, "Film Damage", "Film Damage");

    define_str_choice_param(desc, p::preset_selector, "Profile", "Choose Film Damage Profile", page, nullptr);

    // Uses the same walk as the constructor, so each name declared here is the one fetched there.
    for (const states::PatchState& kind : repository_kinds()) {
        const std::string& n = kind.name;
        // The kind's float range is truncated to int, so an amount max of 12.7 gives a slider
        // limit of 12.
        define_int_param(desc, p::kind_param(n, p::kind_amount), n + " Amount", n + " Amount", page, nullptr,
                         static_cast<int>(kind.amount.value), static_cast<int>(kind.amount.min),
                         static_cast<int>(kind.amount.max), true);
        // Labels are the same for every kind, while hints carry the kind name in front, so kind n
        // gets the hint n + " Scale".
        auto slider = [&](const char* suffix, const char* label, const char* hint, const states::RangedOption& o) {
            define_double_param(desc, p::kind_param(n, suffix), label, n + hint, page, nullptr, o.value, o.min, o.max,
                                0.1, true);
        };
        slider(p::kind_scale, "Scale", " Scale", kind.scale);
        slider(p::kind_size_balance, "Size Balance", " Size Balance", kind.size_balance);
        slider(p::kind_negative_balance, "White-Black", " White-Black", kind.negative_balance);
        page::define_switch(desc, page, p::kind_param(n, p::kind_enabled), n + " Enabled", kind.enabled);
    }

    const states::FilmDamage& defaults = default_state().film_damage;
    define_double_param(desc, p::total_amount, "Total Amount", "Total Amount", page, nullptr,
                        defaults.total_amount.value, defaults.total_amount.min, defaults.total_amount.max,
                        static_cast<double>(0.1f), true);
    // The period runs from 1 to the record's length, and its default is the record's period.
    define_int_param(desc, p::period, "Global Period", "The Frequency of Amount Changing in Frames", page, nullptr,
                     defaults.period, 1, defaults.length, true);
    // Opacity and chromaticity use a fixed 0 to 100 range; only their defaults come from the
    // record.
    define_double_param(desc, p::opacity, "Global Opacity", "Global Opacity", page, nullptr, defaults.opacity.value,
                        0.0, 100.0, 0.1, true);
    define_double_param(desc, p::chromaticity, "Global Chromaticity", "Global Chromaticity", page, nullptr,
                        defaults.chromaticity.value, 0.0, 100.0, 0.1, true);
    // define_switch returns the descriptor, so the labels are set on it directly.
    page::define_switch(desc, page, p::amount_jitter, "Amount Jitter",
                        page::enabled_by_default(main_flag_, tool_bits::film_damage, defaults.amount_jitter))
        ->setLabels("Amount Jitter", "Amount Jitter", "Amount Jitter Enabled");
    page::define_switch(desc, page, p::enabled, "Enabled",
                        page::enabled_by_default(main_flag_, tool_bits::film_damage, defaults.enabled))
        ->setLabels("Enabled", "All Damage Enabled", "All Damage Enabled");
}

// Kinds the preset names but the page lacks are skipped. For a real apply, keys on the four
// numeric parameters are deleted before the value is set, so an existing animation does not
// override the preset value; the enabled switch keeps its keys.
void FilmDamageContext::apply_kinds(const states::FilmDamage& preset, bool defaults_only) {
    for (const states::PatchState& kind : preset.get_damage_types()) {
        const auto found = kinds_.find(kind.name);
        if (found == kinds_.end()) continue;
        const KindParams& params = found->second;
        if (!defaults_only) {
            for (OFX::ValueParam* param : std::initializer_list<OFX::ValueParam*>{
                     params.amount, params.scale, params.negative_balance, params.size_balance})
                if (param) delete_all_keys(param, keys_answer_logged_);
        }
        set_value_or_default(params.amount, static_cast<int>(kind.amount.value), defaults_only);
        set_value_or_default(params.scale, static_cast<double>(kind.scale.value), defaults_only);
        set_value_or_default(params.negative_balance, static_cast<double>(kind.negative_balance.value), defaults_only);
        set_value_or_default(params.size_balance, static_cast<double>(kind.size_balance.value), defaults_only);
        set_value_or_default(params.enabled, kind.enabled, defaults_only);
    }
}

// Only the per-kind defaults come from presets.
void FilmDamageContext::selector() {
    // the global sliders keep the defaults they were declared with
    selector_.fill([&](const states::FilmDamage& preset) { apply_kinds(preset, true); });
}

// Does nothing while no selector parameter is bound. Otherwise the three greyed globals and all
// five parameters of each kind follow custom(): editable in custom mode and greyed under a preset.
// Total amount, jitter and the master switch are never touched here.
void FilmDamageContext::enable_custom_params() {
    if (!selector_.param()) return;
    const bool on = selector_.custom();
    for (OFX::Param* param : std::initializer_list<OFX::Param*>{period_, chromaticity_, opacity_})
        if (param) param->setEnabled(on);
    for (const auto& [name, params] : kinds_)
        for (OFX::Param* param : std::initializer_list<OFX::Param*>{params.amount, params.scale, params.negative_balance,
                                                                    params.size_balance, params.enabled})
            if (param) param->setEnabled(on);
}

State FilmDamageContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    page::switch_off(enabled_);
    page::switch_off(amount_jitter_);
    state.film_damage.enabled = false;
    state.film_damage.amount_jitter = false;
    return state;
}

State FilmDamageContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    if (!page::is_user_edit(args)) return state;
    // Editability is refreshed on every user edit, before the switch and the pick are handled.
    enable_custom_params();
    // The master switch is written into the state at once, not left for the next render.
    if (name == p::enabled && enabled_) {
        state.film_damage.enabled = enabled_->getValue();
        // switched off by hand: the patches drawn so far are of no more use
        if (!state.film_damage.enabled) processor::reset_patch_cache();
    }
    if (name == p::preset_selector && selector_.param()) {
        // When chosen() yields nothing, the pick leaves every parameter as it is.
        if (const auto preset = selector_.chosen()) {
            // like every preset-controlled slider, the greyed globals lose their keys (total amount stays free)
            for (OFX::ValueParam* param : std::initializer_list<OFX::ValueParam*>{period_, chromaticity_, opacity_})
                if (param) delete_all_keys(param, keys_answer_logged_);
            // Globals are written first, then apply_kinds writes every kind the page has, with
            // real values.
            set_value_or_default(total_amount_, static_cast<double>(preset->total_amount.value), false);
            set_value_or_default(period_, static_cast<int>(preset->period), false);
            set_value_or_default(chromaticity_, static_cast<double>(preset->chromaticity.value), false);
            set_value_or_default(opacity_, static_cast<double>(preset->opacity.value), false);
            apply_kinds(*preset, false);
        }
    }
    return state;
}

State FilmDamageContext::update_state(State state, const OFX::RenderArguments& args) {
    const double t = args.time;
    states::FilmDamage& record = state.film_damage;
    // Saved because the preset branch replaces the whole record; it is restored at the end.
    const bool present = record.present;
    const std::string mode = selector_.mode();
    if (mode == preset_custom_id) {
        // Works on copies of the record's kinds and writes each back through update_damage_type;
        // kinds the page lacks keep the record's values.
        for (states::PatchState kind : record.get_damage_types()) {
            const auto found = kinds_.find(kind.name);
            if (found == kinds_.end()) continue;
            const KindParams& params = found->second;
            // The int amount is stored as float, and a missing parameter gives 0.
            kind.amount.value = params.amount ? static_cast<float>(params.amount->getValueAtTime(t)) : 0.0f;
            kind.scale.value = value_at(params.scale, t);
            kind.negative_balance.value = value_at(params.negative_balance, t);
            kind.size_balance.value = value_at(params.size_balance, t);
            // The per-kind switch is read without the render time, as the master switch is below.
            kind.enabled = params.enabled ? params.enabled->getValue() : false;
            record.update_damage_type(kind);
        }
    } else if (const auto preset = selector_.for_render(mode)) {
        // The preset replaces the whole record, kinds included; when for_render yields nothing,
        // the record is kept.
        record = *preset;
    }
    // The globals are laid over the record in both modes, so under a preset they show the values
    // written at pick time or any later edits.
    if (opacity_) record.opacity.value = value_at(opacity_, t);
    if (period_) record.period = period_->getValueAtTime(t);
    if (total_amount_) record.total_amount.value = value_at(total_amount_, t);
    if (chromaticity_) record.chromaticity.value = value_at(chromaticity_, t);
    // A missing master switch reads as off, while a missing jitter switch keeps the record's
    // value.
    record.enabled = enabled_ ? enabled_->getValue() : false;
    if (amount_jitter_) record.amount_jitter = amount_jitter_->getValue();
    record.present = present;
    return state;
}

} // namespace quenatix::ofx
