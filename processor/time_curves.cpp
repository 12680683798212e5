/*
 * Generates random piecewise-linear curves over time and uses them to animate film breath, gate
 * weave and film damage. A RandomTimeCurve forwards to a mutex-guarded impl. The impl draws knots
 * from a shared RandomEngine, interpolates between two knots on each next() and draws a fresh set
 * once period × length steps are used. TimeCurveHolder::update_state, under its own lock, makes or
 * updates eight slot curves and the damage curves from the state. It then advances them and writes
 * the results into the print, colour head, gate weave and damage fields.
 */
#include "processor/time_curves.h"

#include <algorithm>
#include <cmath>

#include "state/state.h"

namespace quenatix {

namespace {

// The modulo in next and the knot sizing in redraw rely on period and length being at least 1.
std::int32_t at_least_one(std::int32_t v) { return v < 1 ? 1 : v; }

// A NaN bound never equals itself, so update clears the knots on every call while min or max is
// NaN.
bool differ(float a, float b) { return !(a == b); }  // NaN counts as different

} // namespace

// --- engine -----------------------------------------------------------------------------------------

RandomEngine::RandomEngine(std::uint32_t seed) : engine_(seed) {}

std::uint32_t RandomEngine::next() {
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<std::uint32_t>(engine_());
}

float RandomEngine::uniform(float a, float b) {
    // Dropping the low 8 bits leaves 24 bits, which float holds exactly; 0xFFFFFFFF gives u =
    // 16777215/16777216, just under 1.
    const float u = static_cast<float>(next() >> 8) * (1.0f / 16777216.0f);
    return a + u * (b - a);
}

const std::shared_ptr<RandomEngine>& RandomEngine::process_engine() {
    // The function-local static is initialised once, even under concurrent first calls.
    static const std::shared_ptr<RandomEngine> engine = std::make_shared<RandomEngine>(std::random_device{}());
    return engine;
}

// --- protocol ---------------------------------------------------------------------------------------

void RandomTimeCurveProtocol::update(float min, float max) { update(min, max, 1, 24); }

void RandomTimeCurveProtocol::update(float min, float max, std::int32_t period, std::int32_t length) {
    update(min, max, period, length, false);
}

// --- curve ------------------------------------------------------------------------------------------

RandomTimeCurveImpl::RandomTimeCurveImpl(float min, float max, float first_value, std::int32_t period,
                                         std::int32_t length, bool random_period, std::shared_ptr<RandomEngine> engine)
    : min_(min),
      max_(max),
      first_value_(first_value),
      period_(at_least_one(period)),
      // a length below 1 would read past the knots (or size them negatively)
      length_(at_least_one(length)),
      random_period_(random_period),
      engine_(engine ? std::move(engine) : RandomEngine::process_engine()) {}

float RandomTimeCurveImpl::get_min() const {
    std::lock_guard<std::mutex> guard(lock_);
    return min_;
}

float RandomTimeCurveImpl::get_max() const {
    std::lock_guard<std::mutex> guard(lock_);
    return max_;
}

std::int32_t RandomTimeCurveImpl::get_counter() const {
    std::lock_guard<std::mutex> guard(lock_);
    return counter_;
}

std::int32_t RandomTimeCurveImpl::get_period() const {
    std::lock_guard<std::mutex> guard(lock_);
    return period_;
}

std::int32_t RandomTimeCurveImpl::get_length() const {
    std::lock_guard<std::mutex> guard(lock_);
    return length_;
}

// Clearing knots_ is enough to restart, because next sees them empty and redraws, which also
// zeroes counter_ and base_. A call that changes nothing keeps the curve running where it was.
void RandomTimeCurveImpl::update(float min, float max, std::int32_t period, std::int32_t length,
                                 bool random_period) {
    std::lock_guard<std::mutex> guard(lock_);
    const bool changed = differ(min, min_) || differ(max, max_) || random_period != random_period_;
    if (changed) {
        min_ = min;
        max_ = max;
    }
    random_period_ = random_period;
    period = at_least_one(period);
    const bool period_changed = period != period_;
    period_ = period;
    length = at_least_one(length);
    if (length != length_) {
        length_ = length;
        knots_.clear();
    } else if (period_changed || changed) {
        knots_.clear();
    }
}

// The knots cover period × length steps plus one more period, so base_ + step stays inside. With
// random period off, only every period-th knot is drawn. Example: period 1 and length 24 give 25
// knots, with 0 and 24 at first_value_ and 1 to 23 drawn.
void RandomTimeCurveImpl::redraw() {
    const std::int64_t n = static_cast<std::int64_t>(period_) * length_;
    const std::int64_t s = n + period_;
    knots_.assign(static_cast<std::size_t>(s), 0.0f);
    const std::int64_t stride = random_period_ ? 1 : period_;
    for (std::int64_t i = 0; i < s; i += stride)
        knots_[static_cast<std::size_t>(i)] = (i == 0 || i == s - 1) ? first_value_ : engine_->uniform(min_, max_);
    counter_ = 0;
    base_ = 0;
}

float RandomTimeCurveImpl::next() {
    std::lock_guard<std::mutex> guard(lock_);
    const std::int64_t n = static_cast<std::int64_t>(period_) * length_;
    // A counter of 0 marks a fresh cycle, so the first call and each wrap past n draw new knots.
    // Knots emptied by update do the same.
    if (counter_ >= n || counter_ == 0 || knots_.empty()) redraw();

    float e = 1.0f, f = 1.0f;
    // With random period on, step and the scale f are drawn anew on every call, so the curve
    // jitters instead of running straight between knots.
    if (random_period_) {
        e = engine_->uniform(0.0f, 1.0f);
        f = engine_->uniform(0.0f, 1.0f);
    }
    // Example with random period off and period 4: counter 5 finds base_ at 4 (moved at counter
    // 4), a = knots[4], b = knots[8] and t = 0.25. With period 1, base_ moves on each call and
    // offset stays 0, so the knots come back unchanged.
    const auto step = static_cast<std::int32_t>(static_cast<float>(period_) * e);
    if (counter_ != 0 && counter_ % period_ == 0) base_ += step;

    const float a = knots_[static_cast<std::size_t>(base_)];
    const float b = knots_[static_cast<std::size_t>(base_ + step)];
    const float offset = static_cast<float>(counter_ - base_);
    float t = 0.0f;
    // A step of 0 (period × e below 1) falls back to dividing by period; b equals a then, so the
    // value is a.
    if (step != 0)
        t = offset / static_cast<float>(step);
    else if (period_ != 0)
        t = offset / static_cast<float>(period_);
    f *= t;
    ++counter_;
    return a + (b - a) * f;
}

RandomTimeCurve::RandomTimeCurve(float min, float max, float first_value, std::int32_t period, std::int32_t length,
                                 bool random_period, std::shared_ptr<RandomEngine> engine)
    : impl_(std::make_shared<RandomTimeCurveImpl>(min, max, first_value, period, length, random_period,
                                                  std::move(engine))) {}

RandomTimeCurve::~RandomTimeCurve() = default;

float RandomTimeCurve::get_min() const { return impl_->get_min(); }
float RandomTimeCurve::get_max() const { return impl_->get_max(); }
void RandomTimeCurve::update(float min, float max, std::int32_t period, std::int32_t length, bool random_period) {
    impl_->update(min, max, period, length, random_period);
}
float RandomTimeCurve::next() { return impl_->next(); }

// --- holder -----------------------------------------------------------------------------------------

TimeCurveHolder::TimeCurveHolder(std::shared_ptr<RandomEngine> engine)
    : engine_(engine ? std::move(engine) : RandomEngine::process_engine()) {}

TimeCurveHolder::~TimeCurveHolder() = default;

const RandomTimeCurve* TimeCurveHolder::get_curve(Slot slot) const {
    std::lock_guard<std::mutex> guard(lock_);
    return slot >= 0 && slot < slot_count ? slots_[static_cast<std::size_t>(slot)].get() : nullptr;
}

std::size_t TimeCurveHolder::damage_curve_count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return damage_curves_.size();
}

const RandomTimeCurve* TimeCurveHolder::get_damage_curve(std::size_t index) const {
    std::lock_guard<std::mutex> guard(lock_);
    return index < damage_curves_.size() ? damage_curves_[index].get() : nullptr;
}

void TimeCurveHolder::update_state(State& state) {
    std::lock_guard<std::mutex> guard(lock_);
    using states::map_ranged_value;

    const auto& breath = state.film_breath;
    auto& weave = state.gate_weave;
    auto& damage = state.film_damage;
    auto& print = state.print_options;

    // The three colour-head curves share film breath's colour impact as their range.
    const float ranges[slot_count] = {
        map_ranged_value(breath.exposure.impact),          map_ranged_value(breath.contrast.impact),
        map_ranged_value(breath.color.impact),             map_ranged_value(breath.color.impact),
        map_ranged_value(breath.color.impact),             map_ranged_value(weave.translate_curve_x.impact),
        map_ranged_value(weave.translate_curve_y.impact),  map_ranged_value(weave.rotate.impact)};

    // refresh uses the four-argument update, so slot curves never run with random period. Each
    // curve is symmetric around its first value, 0.
    const auto refresh = [&](int slot, std::int32_t period, std::int32_t length) {
        auto& curve = slots_[static_cast<std::size_t>(slot)];
        const float v = ranges[slot];
        if (!curve)
            curve = std::make_unique<RandomTimeCurve>(-v, v, 0.0f, period, length, false, engine_);
        else
            curve->update(-v, v, period, length);
    };
    for (int slot = print_exposure; slot <= color_head_cyan; ++slot) refresh(slot, breath.period, breath.length);

    // Damage curves are made once, one per damage type then present and at least one. Later type
    // counts reuse them through k modulo their count.
    if (damage_curves_.empty()) {
        const std::size_t count = std::max<std::size_t>(damage.get_damage_types().size(), 1);
        for (std::size_t i = 0; i < count; ++i)
            damage_curves_.push_back(std::make_unique<RandomTimeCurve>(-0.5f, 1.3f, 1.0f, damage.period, damage.length,
                                                                       damage.period_jitter, engine_));
    } else {
        for (auto& curve : damage_curves_)
            curve->update(-0.5f, 1.3f, damage.period, damage.length, damage.period_jitter);
    }

    for (int slot = gate_translate_x; slot <= gate_angle; ++slot) refresh(slot, weave.period, weave.length);

    const auto next = [&](int slot) { return slots_[static_cast<std::size_t>(slot)]->next(); };
    const float opacity = map_ranged_value(state.output.opacity);
    // B, W and D are 0 for a disabled tool; weave and damage also scale with output opacity.
    const float B = breath.enabled ? map_ranged_value(breath.impact) : 0.0f;
    const float W = weave.enabled ? map_ranged_value(weave.impact) * opacity : 0.0f;
    const float D = damage.enabled ? opacity : 0.0f;

    // With print on, the offset is added to the value the state already holds; with only breath
    // on, it replaces that value. With both off, the defaults come back and these curves do not
    // advance.
    if (print.enabled) {
        print.exposure += next(print_exposure) * B;
        print.tonal_contrast.value += next(print_contrast) * B;
    } else if (breath.enabled) {
        print.exposure = next(print_exposure) * B;
        print.tonal_contrast.value = next(print_contrast) * B;
    } else {
        print.exposure = default_print_.exposure;
        print.tonal_contrast.value = default_print_.tonal_contrast.value;
    }

    auto& head = print.color_head;
    if (head.enabled) {
        head.yellow.value += next(color_head_yellow) * B;
        head.magenta.value += next(color_head_magenta) * B;
        head.cyan.value += next(color_head_cyan) * B;
    } else if (breath.enabled) {
        head.yellow.value = next(color_head_yellow) * B;
        head.magenta.value = next(color_head_magenta) * B;
        head.cyan.value = next(color_head_cyan) * B;
    } else {
        head = default_print_.color_head;
    }

    // The gate curves advance on every call, even while weave is off; their values are zeroed
    // below.
    weave.translate_x = next(gate_translate_x) * W;
    weave.translate_y = next(gate_translate_y) * W;
    weave.angle = next(gate_angle) * W;

    if (weave.auto_zoom && weave.enabled) {
        // Example: translate ranges of 0.04, an angle range of 0.1 and W of 1 give m = max(0.2,
        // 0.1003) = 0.2 and a scale of 1/1.2 ≈ 0.833.
        const float translate = std::max(std::fabs(slots_[gate_translate_x]->get_max()),
                                         std::fabs(slots_[gate_translate_y]->get_max()));
        const float m = std::max(std::sqrt(translate), std::fabs(std::tan(std::fabs(slots_[gate_angle]->get_max()))));
        weave.scale = 1.0f / (1.0f + W * m);
    } else {
        weave.scale = 1.0f;
    }
    if (!weave.enabled) {
        weave.translate_x = 0.0f;
        weave.translate_y = 0.0f;
        weave.angle = 0.0f;
    }

    // Frozen damage keeps its factors. Otherwise each type gets 1, or, with amount jitter and a
    // period of at least 2, its curve's value times D clamped to [0.01, 1]. Each type is then
    // written back.
    if (damage.enabled && !damage.freeze) {
        std::vector<states::PatchState> types = damage.get_damage_types();
        for (std::size_t k = 0; k < types.size(); ++k) {
            float factor = 1.0f;
            if (damage.amount_jitter && damage.period >= 2)
                factor = std::clamp(damage_curves_[k % damage_curves_.size()]->next() * D, 0.01f, 1.0f);
            types[k].amount_factor = factor;
            damage.update_damage_type(types[k]);
        }
    }
}

} // namespace quenatix
