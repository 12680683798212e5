/*
 * Holds the settings of two random-motion effects, film breath and gate weave. Each has present
 * and enabled flags, a period and a length, and an overall impact. Each also has one TimeCurve per
 * quantity it moves, and a TimeCurve's single ranged option is that curve's amplitude. Gate weave
 * also keeps the scale, translation and angle results of the current frame. Both records and their
 * curves are saved and loaded with a class version.
 */
#pragma once
// Film breath and gate weave records and the amplitude of their random time curves.
#include <cstdint>

#include "state/ranged_option.h"

namespace quenatix::states {

struct TimeCurve {
    RangedOption impact;
};

struct FilmBreath {
    bool present = false;
    bool enabled = false;
    std::int32_t period = 3;
    std::int32_t length = 24;
    TimeCurve exposure{{10.0f, 0.0f, 100.0f, 0.0f, 0.2f}};
    TimeCurve contrast{{10.0f, 0.0f, 100.0f, 0.0f, 4.0f}};
    TimeCurve color{{10.0f, 0.0f, 100.0f, 0.0f, 5.0f}};
    // The effect's overall impact, separate from the impact option of each curve.
    RangedOption impact{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

struct GateWeave {
    bool present = false;
    bool enabled = false;
    bool auto_zoom = true;
    std::int32_t period = 3;
    std::int32_t length = 24;
    // written by the time curves for every frame
    float scale = 1.0f;
    float translate_x = 0.0f;
    float translate_y = 0.0f;
    float angle = 0.0f;
    TimeCurve translate_curve_x{{10.0f, 0.0f, 100.0f, 0.0f, 0.0025f}};
    TimeCurve translate_curve_y{{10.0f, 0.0f, 100.0f, 0.0f, 0.0025f}};
    TimeCurve rotate{{5.0f, 0.0f, 100.0f, 0.0f, 0.01f}};
    // Overall impact of the weave, separate from the amplitudes of the three curves.
    RangedOption impact{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

// Unlike the vignette parts, every record here, including each curve, takes a class version when
// it is saved or loaded.
template <class Archive> void save(Archive& archive, const TimeCurve& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, TimeCurve& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const FilmBreath& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, FilmBreath& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const GateWeave& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, GateWeave& record, std::uint32_t version);

} // namespace quenatix::states
