#pragma once
// Random time curves of the animated tools (film breath, gate weave, film damage): piecewise-linear
// curves through random knots, advanced one step per call, and the per-instance holder that feeds
// them from the state and writes their values back into it.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "state/print.h"

namespace quenatix {

struct State;

// A 32-bit Mersenne Twister behind a mutex: render threads of several instances draw from the
// process-wide one at once.
class RandomEngine {
public:
    explicit RandomEngine(std::uint32_t seed);

    // a + u (b - a) with u the top 24 bits of the next output over 2^24, so in [a, b).
    float uniform(float a, float b);
    std::uint32_t next();

    // Seeded once from the system's random device.
    static const std::shared_ptr<RandomEngine>& process_engine();

private:
    std::mutex mutex_;
    std::mt19937 engine_;
};

class RandomTimeCurveProtocol {
public:
    virtual float get_min() const = 0;
    virtual float get_max() const = 0;
    // Period 1, length 24.
    virtual void update(float min, float max);
    // Random period off.
    virtual void update(float min, float max, std::int32_t period, std::int32_t length);
    virtual void update(float min, float max, std::int32_t period, std::int32_t length, bool random_period) = 0;
    virtual float next() = 0;
    virtual ~RandomTimeCurveProtocol() = default;
};

class RandomTimeCurveImpl : public RandomTimeCurveProtocol {
public:
    RandomTimeCurveImpl(float min, float max, float first_value, std::int32_t period, std::int32_t length,
                        bool random_period, std::shared_ptr<RandomEngine> engine);

    using RandomTimeCurveProtocol::update;
    float get_min() const override;
    float get_max() const override;
    void update(float min, float max, std::int32_t period, std::int32_t length, bool random_period) override;
    float next() override;

    // Calls of next since the knots were drawn.
    std::int32_t get_counter() const;
    std::int32_t get_period() const;
    std::int32_t get_length() const;

private:
    void redraw();

    mutable std::mutex lock_;
    float min_;
    float max_;
    float first_value_;
    std::int32_t period_;
    std::int32_t length_;
    std::int32_t counter_ = 0;
    std::int32_t base_ = 0;
    std::vector<float> knots_;
    bool random_period_;
    std::shared_ptr<RandomEngine> engine_;
};

class RandomTimeCurve : public RandomTimeCurveProtocol {
public:
    // Periods and lengths below 1 count as 1. The knots are drawn on the first next().
    RandomTimeCurve(float min, float max, float first_value, std::int32_t period, std::int32_t length,
                    bool random_period, std::shared_ptr<RandomEngine> engine = RandomEngine::process_engine());

    using RandomTimeCurveProtocol::update;
    float get_min() const override;
    float get_max() const override;
    // A new range or random-period flag, period or length restarts the curve at its first value.
    void update(float min, float max, std::int32_t period, std::int32_t length, bool random_period) override;
    float next() override;
    ~RandomTimeCurve() override;

    std::int32_t get_counter() const { return impl_->get_counter(); }
    std::int32_t get_period() const { return impl_->get_period(); }
    std::int32_t get_length() const { return impl_->get_length(); }

private:
    std::shared_ptr<RandomTimeCurveImpl> impl_;
};

class TimeCurveHolder {
public:
    enum Slot : int {
        print_exposure = 0,
        print_contrast,
        color_head_yellow,
        color_head_magenta,
        color_head_cyan,
        gate_translate_x,
        gate_translate_y,
        gate_angle,
        slot_count
    };

    // Curves draw from the process-wide engine, or from `engine` when one is given.
    explicit TimeCurveHolder(std::shared_ptr<RandomEngine> engine = nullptr);
    ~TimeCurveHolder();
    TimeCurveHolder(const TimeCurveHolder&) = delete;
    TimeCurveHolder& operator=(const TimeCurveHolder&) = delete;

    // Makes or refreshes the curves from the state's tool settings and writes their next values into it.
    void update_state(State& state);

    // Null until the first update.
    const RandomTimeCurve* get_curve(Slot slot) const;
    std::size_t damage_curve_count() const;
    const RandomTimeCurve* get_damage_curve(std::size_t index) const;

private:
    std::shared_ptr<RandomEngine> engine_;
    // destroyed in reverse order: defaults, damage curves, then slots 7 down to 0
    std::array<std::unique_ptr<RandomTimeCurve>, slot_count> slots_;
    std::vector<std::unique_ptr<RandomTimeCurve>> damage_curves_;
    // the defaults restored while film breath and print are off
    const states::Print default_print_;
    mutable std::mutex lock_;
};

} // namespace quenatix
