// Random time curves against a reference of their knot sequence, their restart rules, and the
// holder's rules for film breath, print, colour head, gate weave and damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "processor/time_curves.h"
#include "state/state.h"

namespace quenatix {
namespace {

// The draw the curves are specified with: the top 24 bits of an MT19937 output as a fraction.
struct ReferenceDraws {
    // Reproduces the curve's draws outside RandomEngine, so expected knots can be computed
    // independently.
    explicit ReferenceDraws(std::uint32_t seed) : engine(seed) {}
    float uniform(float a, float b) {
        // Shifting right by 8 keeps the top 24 bits, and dividing by 2²⁴ gives at most
        // 16777215/16777216 ≈ 0.99999994. A draw therefore never reaches b when a < b.
        const float u = static_cast<float>(engine() >> 8) / 16777216.0f;
        return a + u * (b - a);
    }
    // Left public so tests can pull raw outputs and compare them with the engine's later outputs.
    std::mt19937 engine;
};

TEST(RandomEngine, UniformDrawsUseTheTop24Bits) {
    RandomEngine engine(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 100; ++i) {
        const std::uint32_t x = reference();
        // Compared with exact equality, so the engine must compute the same expression in the same
        // order.
        EXPECT_EQ(engine.uniform(2.0f, 6.0f), 2.0f + static_cast<float>(x >> 8) / 16777216.0f * 4.0f);
    }
    RandomEngine ones(1);
    for (int i = 0; i < 1000; ++i) {
        const float u = ones.uniform(0.0f, 1.0f);
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
}

TEST(RandomEngine, ConcurrentDrawsLoseNoOutput) {
    // Two render threads on one engine must together get exactly the engine's sequence.
    constexpr int per_thread = 50000;
    auto engine = std::make_shared<RandomEngine>(7);
    std::vector<std::uint32_t> a(per_thread), b(per_thread);
    // Both threads call next on one engine at the same time, with no outside lock.
    std::thread t1([&] { for (auto& v : a) v = engine->next(); });
    std::thread t2([&] { for (auto& v : b) v = engine->next(); });
    t1.join();
    t2.join();
    std::vector<std::uint32_t> all(a);
    all.insert(all.end(), b.begin(), b.end());
    std::mt19937 reference(7);
    std::vector<std::uint32_t> expected(2 * per_thread);
    for (auto& v : expected) v = reference();
    // Sorting removes the unknown interleaving between the threads. Equality then shows that no
    // output was lost or repeated.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

TEST(RandomTimeCurve, PeriodThreeRunsThroughEveryThirdKnotThenRedraws) {
    const float min = -2.0f, max = 3.0f, first = 0.5f;
    // Period 3 and length 24 give 72 calls per cycle. Knots sit at multiples of 3 and calls
    // between them interpolate linearly.
    RandomTimeCurve curve(min, max, first, 3, 24, false, std::make_shared<RandomEngine>(1234));
    ReferenceDraws draws(1234);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // knots 0, 3, ... 72; index 74 (the last entry) is never visited
        std::vector<float> knots(75, 0.0f);
        knots[0] = first;
        // Knot 72 is drawn because calls 69–71 interpolate toward it. The reference engine keeps
        // running, so the second cycle expects freshly drawn knots.
        for (int i = 3; i <= 72; i += 3) knots[i] = draws.uniform(min, max);
        for (int k = 0; k < 72; ++k) {
            const int left = 3 * (k / 3);
            const float t = static_cast<float>(k % 3) / 3.0f;
            // For example, call 4 has left = 3 and t = 1/3, so it returns knots[3] + (knots[6] −
            // knots[3])/3.
            const float expected = knots[left] + (knots[left + 3] - knots[left]) * t;
            ASSERT_FLOAT_EQ(curve.next(), expected) << "call " << k;
        }
        // After 72 calls the counter reads 72 in both cycles, so a new cycle restarts the count.
        EXPECT_EQ(curve.get_counter(), 72);
    }
}

TEST(RandomTimeCurve, PeriodOneVisitsEveryKnot) {
    RandomTimeCurve curve(0.0f, 1.0f, 0.25f, 1, 5, false, std::make_shared<RandomEngine>(5));
    ReferenceDraws draws(5);
    std::vector<float> expected = {0.25f};
    for (int i = 1; i <= 4; ++i) expected.push_back(draws.uniform(0.0f, 1.0f));
    // With period 1, t is always 0, so each call returns a knot exactly and exact equality holds.
    for (float e : expected) EXPECT_EQ(curve.next(), e);
    EXPECT_EQ(curve.next(), 0.25f);  // the sixth call starts a new cycle
}

TEST(RandomTimeCurve, RandomPeriodDrawsEveryKnotAndJittersEachCall) {
    const int period = 3, length = 4;
    auto engine = std::make_shared<RandomEngine>(77);
    RandomTimeCurve curve(-1.0f, 1.0f, 0.0f, period, length, true, engine);
    ReferenceDraws draws(77);
    // s = 15 entries: 0 and 14 hold the first value, 1..13 are drawn.
    std::vector<float> knots(15, 0.0f);
    // Knots 1 to 13 use the first 13 draws. The per-call draws below continue from that point in
    // the engine.
    for (int i = 1; i < 14; ++i) knots[i] = draws.uniform(-1.0f, 1.0f);

    int base = 0;
    std::vector<int> steps;
    for (int k = 0; k < 12; ++k) {
        // Each call takes two draws: e picks the step, and f scales how far along the segment the
        // value goes.
        const float e = draws.uniform(0.0f, 1.0f), f = draws.uniform(0.0f, 1.0f);
        // The step is int(period·e), which lies in [0, period−1]. The base moves on by the current
        // call's step at calls 3, 6 and 9.
        const int step = static_cast<int>(period * e);
        steps.push_back(step);
        if (k != 0 && k % period == 0) base += step;
        // A zero step would divide by zero, so the period is used instead. The knot difference is
        // then 0 anyway, because base + 0 = base.
        const float t = static_cast<float>(k - base) / static_cast<float>(step != 0 ? step : period);
        const float expected = knots[base] + (knots[base + step] - knots[base]) * (f * t);
        ASSERT_FLOAT_EQ(curve.next(), expected) << "call " << k;
    }
    for (int step : steps) {
        EXPECT_GE(step, 0);
        EXPECT_LT(step, period);
    }
    // Twelve calls in, the engine has given 13 knots and two draws per call, nothing more.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine->next(), draws.engine());
}

TEST(RandomTimeCurve, UpdatesRestartOnlyOnAChange) {
    struct Case {
        const char* what;
        float min, max;
        int period, length;
        bool random;
        bool restarts;
    };
    const Case cases[] = {
        {"nothing", -1.0f, 1.0f, 2, 6, false, false},
        {"length", -1.0f, 1.0f, 2, 7, false, true},
        {"period", -1.0f, 1.0f, 3, 6, false, true},
        {"min", -0.5f, 1.0f, 2, 6, false, true},
        {"max", -1.0f, 2.0f, 2, 6, false, true},
        {"random period", -1.0f, 1.0f, 2, 6, true, true},
        {"unordered range", NAN, 1.0f, 2, 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two curves on engines with the same seed stay in step until one of them is updated.
        RandomTimeCurve curve(-1.0f, 1.0f, 0.75f, 2, 6, false, std::make_shared<RandomEngine>(3));
        RandomTimeCurve twin(-1.0f, 1.0f, 0.75f, 2, 6, false, std::make_shared<RandomEngine>(3));
        for (int i = 0; i < 5; ++i) ASSERT_EQ(curve.next(), twin.next());
        // Any changed argument restarts the curve, including min set to NaN, because NaN never
        // compares equal to itself. Only the "nothing" case carries on.
        curve.update(c.min, c.max, c.period, c.length, c.random);
        if (c.restarts) {
            const float v = curve.next();
            // The counter reads 1 after the first call following an update, so the restart
            // discards the old position.
            EXPECT_EQ(curve.get_counter(), 1);
            // NaN knots make every value NaN, the first one included
            if (!std::isnan(c.min)) EXPECT_EQ(v, 0.75f);
        } else {
            for (int i = 0; i < 10; ++i) EXPECT_EQ(curve.next(), twin.next());
        }
    }
    // A NaN bound never equals itself: the same update restarts again.
    RandomTimeCurve nan_curve(NAN, 1.0f, 0.75f, 1, 24, false, std::make_shared<RandomEngine>(4));
    nan_curve.next();
    nan_curve.next();
    // Called without the random flag argument. The NaN bound compared against itself counts as a
    // change.
    nan_curve.update(NAN, 1.0f, 1, 24);
    EXPECT_EQ(nan_curve.get_counter(), 2);  // emptied knots only reset the counter on the next call
    nan_curve.next();
    EXPECT_EQ(nan_curve.get_counter(), 1);
}

TEST(RandomTimeCurve, ShortFormsAndLowPeriodsAndLengths) {
    // A period and length of 0 are raised to 1, giving one knot per cycle.
    RandomTimeCurve curve(0.0f, 1.0f, 0.0f, 0, 0, false, std::make_shared<RandomEngine>(8));
    EXPECT_EQ(curve.get_period(), 1);
    EXPECT_EQ(curve.get_length(), 1);
    // One knot a cycle: every call starts again at the first value.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(curve.next(), 0.0f);

    // Negative values are raised to 1 in the same way, while min and max are taken as given.
    curve.update(-3.0f, 3.0f, -5, -2);
    EXPECT_EQ(curve.get_period(), 1);
    EXPECT_EQ(curve.get_length(), 1);
    EXPECT_EQ(curve.get_min(), -3.0f);
    EXPECT_EQ(curve.get_max(), 3.0f);
    EXPECT_EQ(curve.next(), 0.0f);

    // Given only the range, the update sets period 1 and length 24.
    curve.update(-2.0f, 2.0f);
    EXPECT_EQ(curve.get_period(), 1);
    EXPECT_EQ(curve.get_length(), 24);
    for (int i = 0; i < 30; ++i) {
        const float v = curve.next();
        // Every knot is a draw in [−2, 2) or the first value 0. Interpolating between such knots
        // stays inside the same range.
        EXPECT_GE(v, -2.0f);
        EXPECT_LT(v, 2.0f);
    }
}

// --- holder -------------------------------------------------------------------------------------

// A state with the animated tools at their defaults and no damage types.
State quiet_state() {
    State state;
    // With damage types cleared, no damage curve follows from the state.
    state.film_damage.damage_types.clear();
    return state;
}

std::vector<states::PatchState> damage_types(int count) {
    std::vector<states::PatchState> types(static_cast<std::size_t>(count));
    // Ids type0, type1 and so on keep the types apart.
    for (int i = 0; i < count; ++i) types[static_cast<std::size_t>(i)].id = "type" + std::to_string(i);
    return types;
}

TEST(TimeCurveHolder, PrintFieldsReturnToDefaultsWithBreathAndPrintOff) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(11));
    for (int frame = 0; frame < 3; ++frame) {
        State state = quiet_state();
        state.film_breath.enabled = false;
        state.print_options.enabled = false;
        state.print_options.exposure = 0.7f;
        state.print_options.tonal_contrast.value = 12.0f;
        holder.update_state(state);
        // With print and breath both off, exposure and contrast are reset to the defaults of a
        // fresh states::Print.
        EXPECT_EQ(state.print_options.exposure, states::Print().exposure);
        EXPECT_EQ(state.print_options.tonal_contrast.value, states::Print().tonal_contrast.value);
    }
    // Nothing is animated in this case, so the print curves never advance.
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_exposure)->get_counter(), 0);
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_contrast)->get_counter(), 0);
}

TEST(TimeCurveHolder, PrintOnWithoutBreathAdvancesButAddsNothing) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(12));
    for (int frame = 0; frame < 4; ++frame) {
        State state = quiet_state();
        state.print_options.enabled = true;
        state.film_breath.enabled = false;
        state.print_options.exposure = 0.3f;
        state.print_options.tonal_contrast.value = -4.0f;
        holder.update_state(state);
        EXPECT_EQ(state.print_options.exposure, 0.3f);
        EXPECT_EQ(state.print_options.tonal_contrast.value, -4.0f);
    }
    // With print on, the curves advance one step per update even though breath is off and nothing
    // is added.
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_exposure)->get_counter(), 4);
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_contrast)->get_counter(), 4);
}

TEST(TimeCurveHolder, BreathAddsToPrintOrReplacesItWithinTheSliderRange) {
    for (bool print_on : {true, false}) {
        SCOPED_TRACE(print_on ? "print on" : "print off");
        TimeCurveHolder holder(std::make_shared<RandomEngine>(13));
        const float B = 0.5f;
        bool moved = false;
        for (int frame = 0; frame < 12; ++frame) {
            State state = quiet_state();
            state.film_breath.enabled = true;
            state.film_breath.impact.value = 50.0f;  // B = 0.5
            state.print_options.enabled = print_on;
            state.print_options.exposure = 2.0f;
            holder.update_state(state);
            // The curve's bound is the mapped impact of the breath exposure. The test also checks
            // it against the curve's min and max.
            const float range = states::map_ranged_value(state.film_breath.exposure.impact);
            // With print off, breath replaces the user's exposure, so the deviation is measured
            // from 0 rather than 2.
            const float base = print_on ? 2.0f : 0.0f;
            const float delta = state.print_options.exposure - base;
            EXPECT_LE(std::fabs(delta), range * B + 1e-6f) << frame;
            if (frame == 0) EXPECT_EQ(delta, 0.0f);  // every curve starts at 0
            moved = moved || delta != 0.0f;
            EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_exposure)->get_max(), range);
            EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_exposure)->get_min(), -range);
        }
        EXPECT_TRUE(moved);
    }
}

TEST(TimeCurveHolder, ColourHeadFollowsTheSameRules) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(14));
    // Off with breath off: the whole record goes back to its defaults, the curves stand still.
    State state = quiet_state();
    state.print_options.color_head.enabled = false;
    state.print_options.color_head.yellow.value = 20.0f;
    state.print_options.color_head.preserve_density = true;
    holder.update_state(state);
    // With the head off and breath off, the colour values and preserve_density both return to
    // their defaults.
    EXPECT_EQ(state.print_options.color_head.yellow.value, 0.0f);
    EXPECT_FALSE(state.print_options.color_head.preserve_density);
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::color_head_yellow)->get_counter(), 0);

    // On: the curve is added to the user's value; off with breath on: the curve replaces it.
    for (bool head_on : {true, false}) {
        SCOPED_TRACE(head_on ? "head on" : "head off");
        for (int frame = 0; frame < 6; ++frame) {
            State s = quiet_state();
            s.film_breath.enabled = true;
            s.print_options.color_head.enabled = head_on;
            s.print_options.color_head.cyan.value = 10.0f;
            holder.update_state(s);
            const float range = states::map_ranged_value(s.film_breath.color.impact);
            const float delta = s.print_options.color_head.cyan.value - (head_on ? 10.0f : 0.0f);
            EXPECT_LE(std::fabs(delta), range + 1e-6f);
        }
    }
    // One holder runs six frames with the head on and six with it off. A sibling curve shows 12,
    // because it advances in both states.
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::color_head_magenta)->get_counter(), 12);
}

TEST(TimeCurveHolder, GateWeaveOffKeepsThePictureStillWhileItsCurvesRun) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(15));
    for (int frame = 0; frame < 5; ++frame) {
        State state = quiet_state();
        state.gate_weave.enabled = false;
        state.gate_weave.auto_zoom = true;
        state.gate_weave.scale = 0.5f;
        state.gate_weave.translate_x = 0.1f;
        holder.update_state(state);
        // With weave off, the scale stays 1 even though auto_zoom is set, and translate and angle
        // are zeroed.
        EXPECT_EQ(state.gate_weave.scale, 1.0f);
        EXPECT_EQ(state.gate_weave.translate_x, 0.0f);
        EXPECT_EQ(state.gate_weave.translate_y, 0.0f);
        EXPECT_EQ(state.gate_weave.angle, 0.0f);
    }
    for (auto slot : {TimeCurveHolder::gate_translate_x, TimeCurveHolder::gate_translate_y, TimeCurveHolder::gate_angle})
        EXPECT_EQ(holder.get_curve(slot)->get_counter(), 5);
}

TEST(TimeCurveHolder, GateWeaveOnMovesWithinItsRangeAndZooms) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(16));
    bool moved = false;
    for (int frame = 0; frame < 10; ++frame) {
        State state = quiet_state();
        state.gate_weave.enabled = true;
        state.gate_weave.auto_zoom = frame % 2 == 0;
        state.gate_weave.impact.value = 80.0f;
        state.output.opacity.value = 50.0f;
        holder.update_state(state);
        // Weave impact 80 and output opacity 50 scale the motion together, to 0.8 · 0.5 = 0.4.
        const float W = 0.8f * 0.5f;
        const float tx = states::map_ranged_value(state.gate_weave.translate_curve_x.impact);
        const float ty = states::map_ranged_value(state.gate_weave.translate_curve_y.impact);
        const float rot = states::map_ranged_value(state.gate_weave.rotate.impact);
        EXPECT_LE(std::fabs(state.gate_weave.translate_x), tx * W + 1e-7f);
        EXPECT_LE(std::fabs(state.gate_weave.translate_y), ty * W + 1e-7f);
        EXPECT_LE(std::fabs(state.gate_weave.angle), rot * W + 1e-7f);
        moved = moved || state.gate_weave.translate_x != 0.0f;
        if (state.gate_weave.auto_zoom) {
            const double m = std::max(std::sqrt(std::max(tx, ty)), std::fabs(std::tan(rot)));
            // Zoom is 1/(1 + W·m), with m the larger of √max(tx, ty) and |tan rot|. For example, W
            // = 0.4 and m = 0.5 give 1/1.2 ≈ 0.833.
            EXPECT_NEAR(state.gate_weave.scale, 1.0 / (1.0 + W * m), 1e-6);
            EXPECT_LT(state.gate_weave.scale, 1.0f);
        } else {
            // Every other frame turns auto_zoom off. The scale must then be exactly 1 while the
            // weave still moves.
            EXPECT_EQ(state.gate_weave.scale, 1.0f);
        }
    }
    EXPECT_TRUE(moved);
}

TEST(TimeCurveHolder, DamageTypesShareTheCurvesMadeAtTheFirstUpdate) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(17));
    State empty = quiet_state();
    holder.update_state(empty);
    // One damage curve exists after the first update even though that state has no types.
    ASSERT_EQ(holder.damage_curve_count(), 1u);

    for (int frame = 0; frame < 4; ++frame) {
        State state = quiet_state();
        state.film_damage.damage_types = damage_types(3);
        state.film_damage.enabled = true;
        state.film_damage.amount_jitter = true;
        state.film_damage.period = 2;
        state.film_damage.length = 10;
        state.film_damage.period_jitter = false;
        // Jitter is on with period 2 and length 10, so the factors animate.
        holder.update_state(state);
        const auto types = state.film_damage.get_damage_types();
        ASSERT_EQ(types.size(), 3u);
        for (const auto& type : types) {
            // Each type's factor stays in [0.01, 1].
            EXPECT_GE(type.amount_factor, 0.01f);
            EXPECT_LE(type.amount_factor, 1.0f);
        }
        if (frame == 0) EXPECT_EQ(types[0].amount_factor, 1.0f);  // the curve's first value
    }
    EXPECT_EQ(holder.damage_curve_count(), 1u);
    // Three types share the one curve, so four frames advance it 3 · 4 = 12 times.
    EXPECT_EQ(holder.get_damage_curve(0)->get_counter(), 12);
}

TEST(TimeCurveHolder, DamageCurvesPerTypeAndTheCasesThatLeaveThemStill) {
    struct Case {
        const char* what;
        bool enabled, freeze, amount_jitter;
        int period;
        bool advances;
        float factor;  // the factor written when the curves do not run; < 0: untouched
    };
    const Case cases[] = {
        {"running", true, false, true, 3, true, 0.0f},
        {"frozen", true, true, true, 3, false, -1.0f},
        {"disabled", false, false, true, 3, false, -1.0f},
        {"no amount jitter", true, false, false, 3, false, 1.0f},
        {"period below 2", true, false, true, 1, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeCurveHolder holder(std::make_shared<RandomEngine>(18));
        for (int frame = 0; frame < 3; ++frame) {
            State state = quiet_state();
            state.film_damage.damage_types = damage_types(2);
            for (auto& type : state.film_damage.damage_types) type.amount_factor = 0.5f;
            state.film_damage.enabled = c.enabled;
            state.film_damage.freeze = c.freeze;
            state.film_damage.amount_jitter = c.amount_jitter;
            state.film_damage.period = c.period;
            holder.update_state(state);
            // Two types made at the first update give two curves, one per type.
            ASSERT_EQ(holder.damage_curve_count(), 2u);
            for (const auto& type : state.film_damage.get_damage_types()) {
                if (c.advances) {
                    EXPECT_GE(type.amount_factor, 0.01f);
                    EXPECT_LE(type.amount_factor, 1.0f);
                } else {
                    // Frozen and disabled keep the user's 0.5. No jitter and a period below 2 set
                    // the factor to 1.
                    EXPECT_EQ(type.amount_factor, c.factor < 0 ? 0.5f : c.factor);
                }
            }
        }
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_EQ(holder.get_damage_curve(k)->get_counter(), c.advances ? 3 : 0) << k;
    }
}

TEST(TimeCurveHolder, DamageCurvesTakeTheRecordsTimingAndJitterFlag) {
    TimeCurveHolder holder(std::make_shared<RandomEngine>(19));
    State state = quiet_state();
    state.film_damage.damage_types = damage_types(2);
    state.film_damage.period = 4;
    state.film_damage.length = 9;
    holder.update_state(state);
    const RandomTimeCurve* curve = holder.get_damage_curve(1);
    ASSERT_NE(curve, nullptr);
    // The damage curves span [−0.5, 1.3] and take the record's period and length.
    EXPECT_EQ(curve->get_min(), -0.5f);
    EXPECT_EQ(curve->get_max(), 1.3f);
    EXPECT_EQ(curve->get_period(), 4);
    EXPECT_EQ(curve->get_length(), 9);

    state.film_damage.period = 0;
    state.film_damage.length = 30;
    holder.update_state(state);
    // The same curve object is updated in place, so the pointer from before the update reads the
    // new timing. Period 0 becomes 1.
    EXPECT_EQ(curve->get_period(), 1);
    EXPECT_EQ(curve->get_length(), 30);
    // The slot curves take their timing from their tools.
    state.film_breath.period = 5;
    state.gate_weave.length = 7;
    holder.update_state(state);
    // Print curves follow the breath period, and gate curves follow the weave length.
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::print_contrast)->get_period(), 5);
    EXPECT_EQ(holder.get_curve(TimeCurveHolder::gate_angle)->get_length(), 7);
}

} // namespace
} // namespace quenatix
