/*
 * Checks tool preset records field by field, with one Checker for each record. The Checker keeps
 * only the first fault and turns every later call into a no-op. Slider checks need a finite value
 * and finite bounds and a range that is not empty; number and integer checks compare against fixed
 * bounds. Time curves first raise a period below one to one, which writes back into the record,
 * and then bound the period and the length. Each check returns the Checker's fault, which is empty
 * when every field passed.
 */
#include "ofx/preset_checks.h"

#include <cmath>

namespace quenatix::ofx::preset_checks {

namespace {

// Collects the first fault; later checks of the same record are skipped once one is found.
class Checker {
public:
    const std::string& fault() const { return fault_; }

    template <class Slider>
    void slider(const char* key, const Slider& option) {
        if (!fault_.empty()) return;
        // NaN or infinity in any of the three fails. A slider whose min equals its max fails even
        // when the value matches, for example min 0, max 0, value 0.
        if (!std::isfinite(option.value) || !std::isfinite(option.min) || !std::isfinite(option.max))
            fail(std::string("\"") + key + "\" is not a finite number");
        else if (option.min == option.max)
            fail(std::string("\"") + key + "\" has the same min and max");
    }

    // A slider that scales a count: its value must stay inside its own range.
    template <class Slider>
    void bounded_slider(const char* key, const Slider& option) {
        slider(key, option);
        if (!fault_.empty()) return;
        // fmin and fmax put the bounds in order, so a reversed slider with min 5 and max 1 still
        // accepts 3 and refuses 6.
        const float low = std::fmin(option.min, option.max);
        const float high = std::fmax(option.min, option.max);
        if (option.value < low || option.value > high) fail(std::string("\"") + key + "\" lies outside its range");
    }

    void number(const char* key, float value, float low, float high) {
        if (!fault_.empty()) return;
        // The isfinite test is needed because every comparison with NaN is false, so a NaN would
        // otherwise pass the range test.
        if (!std::isfinite(value) || value < low || value > high)
            fail(std::string("\"") + key + "\" lies outside " + text(low) + " .. " + text(high));
    }

    void integer(const char* key, std::int64_t value, std::int64_t low, std::int64_t high) {
        if (!fault_.empty()) return;
        if (value < low || value > high)
            fail(std::string("\"") + key + "\" lies outside " + std::to_string(low) + " .. " + std::to_string(high));
    }

    // Time curves treat a period below one frame as one.
    void time_curve(std::int32_t& period, std::int32_t length) {
        // This writes through the reference, so checking a record changes it: a period of 0 or -3
        // becomes 1 and then passes.
        if (period < 1) period = 1;
        integer("period", period, 1, max_period);
        integer("length", length, 1, max_length);
    }

private:
    // Trims the trailing zeros of to_string's six decimals, so 16384.000000 becomes "16384" and
    // 0.010000 becomes "0.01".
    static std::string text(float value) {
        std::string t = std::to_string(value);
        t.erase(t.find_last_not_of('0') + 1);
        if (!t.empty() && t.back() == '.') t.pop_back();
        return t;
    }
    // Only the first fault survives, because every check returns early once fault_ is set.
    void fail(std::string text) { fault_ = std::move(text); }
    std::string fault_;
};

} // namespace

std::string check(states::Halation& r) {
    Checker c;
    // basic_size must be between 1 and max_basic_size; 0 and NaN are both refused.
    c.number("basic_size", r.basic_size, 1, max_basic_size);
    c.number("mask_view.level", r.mask_view.level, 0, 1e6f);
    c.slider("exposure.threshold", r.exposure.threshold);
    c.slider("exposure.low", r.exposure.low);
    c.slider("exposure.high", r.exposure.high);
    c.slider("local_diffusion", r.local_diffusion);
    c.slider("hue", r.hue);
    c.slider("power", r.power);
    c.slider("blue_compensation", r.blue_compensation);
    c.slider("global_diffusion", r.global_diffusion);
    c.slider("opacity", r.opacity);
    c.slider("smoothness", r.smoothness);
    return c.fault();
}

std::string check(states::Bloom& r) {
    Checker c;
    c.number("basic_size", r.basic_size, 1, max_basic_size);
    c.number("mask_view.level", r.mask_view.level, 0, 1e6f);
    c.slider("lights_mask_level", r.lights_mask_level);
    c.number("edges_mask.edge_radius", r.edges_mask.edge_radius, 0, max_radius);
    c.number("edges_mask.edge_width", r.edges_mask.edge_width, 0, max_radius);
    c.number("edges_mask.edge_strength", r.edges_mask.edge_strength, 0, 1e6f);
    c.slider("edges_mask.details_radius", r.edges_mask.details_radius);
    c.slider("bloom.thresholds", r.bloom.thresholds);
    c.slider("bloom.diffusion_amount", r.bloom.diffusion_amount);
    c.slider("bloom.brightness_amplify", r.bloom.brightness_amplify);
    c.number("bloom.inverse_mask.edge_radius", r.bloom.inverse_mask.edge_radius, 0, max_radius);
    c.slider("falloff", r.falloff);
    c.slider("saturation", r.saturation);
    c.slider("impact", r.impact);
    return c.fault();
}

std::string check(states::FilmBreath& r) {
    Checker c;
    c.time_curve(r.period, r.length);
    c.slider("exposure.impact", r.exposure.impact);
    c.slider("contrast.impact", r.contrast.impact);
    c.slider("color.impact", r.color.impact);
    c.slider("impact", r.impact);
    return c.fault();
}

std::string check(states::GateWeave& r) {
    Checker c;
    c.time_curve(r.period, r.length);
    c.slider("translate_curve_x.impact", r.translate_curve_x.impact);
    c.slider("translate_curve_y.impact", r.translate_curve_y.impact);
    c.slider("rotate.impact", r.rotate.impact);
    c.slider("impact", r.impact);
    return c.fault();
}

std::string check(states::FilmDamage& r) {
    Checker c;
    c.time_curve(r.period, r.length);
    c.slider("opacity", r.opacity);
    c.slider("chromaticity", r.chromaticity);
    c.bounded_slider("total_amount", r.total_amount);
    for (const states::PatchState& kind : r.damage_types) {
        // Keys name the damage kind, or its id when the name is empty, giving texts such as
        // "damage_types.<name>.amount".
        const std::string k = "damage_types." + (kind.name.empty() ? kind.id : kind.name) + ".";
        c.slider((k + "amount").c_str(), kind.amount);
        // The amount is checked twice: first as a slider, then its value against 0 ..
        // max_patch_count.
        c.number((k + "amount").c_str(), kind.amount.value, 0, max_patch_count);
        c.slider((k + "opacity").c_str(), kind.opacity);
        c.slider((k + "scale").c_str(), kind.scale);
        c.slider((k + "size_balance").c_str(), kind.size_balance);
        c.slider((k + "negative_balance").c_str(), kind.negative_balance);
        c.slider((k + "chromaticity").c_str(), kind.chromaticity);
    }
    return c.fault();
}

std::string check(states::Grain& r) {
    Checker c;
    c.number("canvas_size.width", r.canvas_size.width, 1, max_canvas_side);
    c.number("canvas_size.height", r.canvas_size.height, 1, max_canvas_side);
    c.slider("scale", r.scale);
    c.slider("amount", r.amount);
    c.slider("shadows", r.shadows);
    c.slider("midtones", r.midtones);
    c.slider("highlights", r.highlights);
    c.slider("color", r.color);
    c.slider("resolution_factor", r.resolution_factor);
    // The lower bound of 0.01 means a cluster size of zero is refused.
    c.number("cluster_size", r.cluster_size, 0.01f, 100);
    c.number("rotation", r.rotation, -1e6f, 1e6f);
    // Both choices must be stored as 0 or 1.
    c.integer("resolution_type", r.resolution_type, 0, 1);
    c.integer("type", r.type, 0, 1);
    return c.fault();
}

} // namespace quenatix::ofx::preset_checks
