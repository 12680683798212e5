// Saved forms of the grain, bloom, halation, vignette, film breath and gate weave records.
#include "state/bloom.h"
#include "state/grain.h"
#include "state/halation.h"
#include "state/instantiate.h"
#include "state/serialization.h"
#include "state/time_curves.h"
#include "state/vignette.h"

namespace quenatix::states {

using cereal::make_nvp;

namespace {

// Each helper is a template on Record, so one body serves save with a const record and load with a
// mutable one; a cereal archive writes or reads through the same call. The order of the arguments
// is the order of the keys in the saved form, in both directions.
template <class Archive, class Record>
void mask_view_fields(Archive& archive, Record& record) {
    archive(make_nvp("mode", record.mode), make_nvp("level", record.level));
}

template <class Archive, class Record>
void canvas_size_fields(Archive& archive, Record& record) {
    // Nested under "canvas_size" by grain_fields.
    archive(make_nvp("width", record.width), make_nvp("height", record.height));
}

// "scale" comes first although `enabled` precedes it in the record.
template <class Archive, class Record>
void grain_fields(Archive& archive, Record& record, std::uint32_t version) {
    // These twelve keys come first at every version; the version is the file's when loading and
    // the one being written when saving.
    archive(make_nvp("scale", record.scale), make_nvp("enabled", record.enabled),
            make_nvp("canvas_size", record.canvas_size), make_nvp("amount", record.amount),
            make_nvp("shadows", record.shadows), make_nvp("midtones", record.midtones),
            make_nvp("highlights", record.highlights), make_nvp("color", record.color),
            make_nvp("cluster_size", record.cluster_size), make_nvp("rotation", record.rotation),
            make_nvp("is_colored", record.is_colored), make_nvp("is_clustered", record.is_clustered));
    // At version 1 these two fields are skipped both when writing and when reading.
    if (version >= 2) {
        archive(make_nvp("resolution_factor", record.resolution_factor),
                make_nvp("resolution_type", record.resolution_type));
    }
    // Comes after the version-2 fields, so a version-3 record carries fifteen keys in this order.
    if (version >= 3) {
        archive(make_nvp("type", record.type));
    }
}

template <class Archive, class Record>
void edges_mask_fields(Archive& archive, Record& record) {
    // The three floats come first, then the details_radius slider.
    archive(make_nvp("edge_radius", record.edge_radius), make_nvp("edge_width", record.edge_width),
            make_nvp("edge_strength", record.edge_strength), make_nvp("details_radius", record.details_radius));
}

template <class Archive, class Record>
void thresholds_fields(Archive& archive, Record& record) {
    // The base's value member goes under "upper_value": renaming the member leaves the file
    // unchanged, but changing this string does not.
    archive(make_nvp("upper_value", record.value), make_nvp("min", record.min), make_nvp("max", record.max));
}

template <class Archive, class Record>
void inverse_mask_fields(Archive& archive, Record& record) {
    // The whole saved form of the inverse mask, nested under "inverse_mask" of the bloom core.
    archive(make_nvp("edge_radius", record.edge_radius));
}

template <class Archive, class Record>
void bloom_core_fields(Archive& archive, Record& record) {
    // Written under the key "bloom" of the tool record, so a "bloom" entry sits nested inside the
    // bloom record.
    archive(make_nvp("thresholds", record.thresholds), make_nvp("diffusion_amount", record.diffusion_amount),
            make_nvp("brightness_amplify", record.brightness_amplify), make_nvp("inverse_mask", record.inverse_mask));
}

// "mask_view" is written before "basic_size".
template <class Archive, class Record>
void bloom_fields(Archive& archive, Record& record) {
    // "present" is not among these keys, so saving drops it and loading leaves the target's flag
    // as it was.
    archive(make_nvp("enabled", record.enabled), make_nvp("mask_view", record.mask_view),
            make_nvp("basic_size", record.basic_size), make_nvp("lights_mask_level", record.lights_mask_level),
            make_nvp("edges_mask", record.edges_mask), make_nvp("bloom", record.bloom),
            make_nvp("falloff", record.falloff), make_nvp("saturation", record.saturation),
            make_nvp("impact", record.impact));
}

template <class Archive, class Record>
void halation_exposure_fields(Archive& archive, Record& record) {
    // Nested under "exposure" of the halation record.
    archive(make_nvp("threshold", record.threshold), make_nvp("low", record.low), make_nvp("high", record.high));
}

template <class Archive, class Record>
void halation_fields(Archive& archive, Record& record, std::uint32_t version) {
    // Unlike bloom_fields, basic_size precedes mask_view here.
    archive(make_nvp("enabled", record.enabled), make_nvp("basic_size", record.basic_size),
            make_nvp("mask_view", record.mask_view), make_nvp("exposure", record.exposure),
            make_nvp("local_diffusion", record.local_diffusion), make_nvp("hue", record.hue),
            make_nvp("power", record.power), make_nvp("blue_compensation", record.blue_compensation),
            make_nvp("global_diffusion", record.global_diffusion), make_nvp("opacity", record.opacity));
    // Before version 2, loading leaves smoothness at whatever the target record held, since
    // Halation's load does not reset the record first as Grain's does.
    if (version >= 2) {
        archive(make_nvp("smoothness", record.smoothness));
    }
}

// The two gradient sliders and the two centre coordinates go without names ("value0", "value1").
template <class Archive, class Record>
void gradient_fields(Archive& archive, Record& record) {
    // The generated names follow position only, so swapping these arguments would swap middle and
    // half_width in every file read.
    archive(record.middle, record.half_width);
}

template <class Archive, class Record>
void coord_fields(Archive& archive, Record& record) {
    // x then y, again named by position.
    archive(record.x, record.y);
}

template <class Archive, class Record>
void position_fields(Archive& archive, Record& record) {
    // in_progress is saved beside the coordinate and restored as stored.
    archive(make_nvp("coord", record.coord), make_nvp("in_progress", record.in_progress));
}

template <class Archive, class Record>
void vignette_fields(Archive& archive, Record& record) {
    // "gradient" and "position" nest the unnamed gradient and coordinate pairs above.
    archive(make_nvp("enabled", record.enabled), make_nvp("mask_view", record.mask_view),
            make_nvp("gradient", record.gradient), make_nvp("exposure", record.exposure),
            make_nvp("position", record.position), make_nvp("ratio", record.ratio),
            make_nvp("opacity", record.opacity));
}

template <class Archive, class Record>
void time_curve_fields(Archive& archive, Record& record) {
    // A time curve's saved form is the single key "impact".
    archive(make_nvp("impact", record.impact));
}

template <class Archive, class Record>
void film_breath_fields(Archive& archive, Record& record) {
    // Seven keys in one layout for every version, since FilmBreath's save and load drop the
    // version.
    archive(make_nvp("enabled", record.enabled), make_nvp("period", record.period),
            make_nvp("length", record.length), make_nvp("exposure", record.exposure),
            make_nvp("contrast", record.contrast), make_nvp("color", record.color), make_nvp("impact", record.impact));
}

template <class Archive, class Record>
void gate_weave_fields(Archive& archive, Record& record) {
    // Twelve keys with no version-dependent part; the two translate curves and rotate follow
    // angle.
    archive(make_nvp("enabled", record.enabled), make_nvp("auto_zoom", record.auto_zoom),
            make_nvp("period", record.period), make_nvp("length", record.length), make_nvp("scale", record.scale),
            make_nvp("translate_x", record.translate_x), make_nvp("translate_y", record.translate_y),
            make_nvp("angle", record.angle), make_nvp("translate_curve_x", record.translate_curve_x),
            make_nvp("translate_curve_y", record.translate_curve_y), make_nvp("rotate", record.rotate),
            make_nvp("impact", record.impact));
}

} // namespace

// Each save and load pair below forwards to one helper, so a record's written and read forms
// cannot drift apart.
template <class Archive> void save(Archive& a, const MaskView& r) { mask_view_fields(a, r); }
template <class Archive> void load(Archive& a, MaskView& r) { mask_view_fields(a, r); }
template <class Archive> void save(Archive& a, const CanvasSize& r) { canvas_size_fields(a, r); }
template <class Archive> void load(Archive& a, CanvasSize& r) { canvas_size_fields(a, r); }
// The version reaches grain_fields, which picks the optional keys by it.
template <class Archive> void save(Archive& a, const Grain& r, std::uint32_t v) { grain_fields(a, r, v); }

// Of the two slider records only the value comes from a preset; their ranges stay the program's.
template <class Archive>
void load(Archive& archive, Grain& record, std::uint32_t version) {
    // A fresh Grain supplies both the starting values and the reference ranges.
    const Grain defaults;
    // Resetting first means a field the file's version lacks (resolution_factor and
    // resolution_type before 2, type before 3) ends at its default, not at what the record held
    // before.
    record = defaults;
    grain_fields(archive, record, version);
    // Keeps the file's value and drops its range: a scale read as value 40 with a stored range of
    // its own ends as value 40 with the default scale's min, max, target_min and target_max.
    record.scale = RangedOption{record.scale.value, defaults.scale.min, defaults.scale.max,
                                defaults.scale.target_min, defaults.scale.target_max};
    // For a version-1 file resolution_factor was never read, so this reassigns the default to
    // itself.
    const RangedOption& factor = defaults.resolution_factor;
    record.resolution_factor =
        RangedOption{record.resolution_factor.value, factor.min, factor.max, factor.target_min, factor.target_max};
}

template <class Archive> void save(Archive& a, const EdgesMask& r) { edges_mask_fields(a, r); }
template <class Archive> void load(Archive& a, EdgesMask& r) { edges_mask_fields(a, r); }
template <class Archive> void save(Archive& a, const BloomThresholds& r) { thresholds_fields(a, r); }
template <class Archive> void load(Archive& a, BloomThresholds& r) { thresholds_fields(a, r); }
template <class Archive> void save(Archive& a, const InverseMask& r) { inverse_mask_fields(a, r); }
template <class Archive> void load(Archive& a, InverseMask& r) { inverse_mask_fields(a, r); }
template <class Archive> void save(Archive& a, const BloomCore& r) { bloom_core_fields(a, r); }
template <class Archive> void load(Archive& a, BloomCore& r) { bloom_core_fields(a, r); }
// The version is dropped; bloom_fields has one layout for every version.
template <class Archive> void save(Archive& a, const Bloom& r, std::uint32_t) { bloom_fields(a, r); }
template <class Archive> void load(Archive& a, Bloom& r, std::uint32_t) { bloom_fields(a, r); }
template <class Archive> void save(Archive& a, const HalationExposure& r) { halation_exposure_fields(a, r); }
template <class Archive> void load(Archive& a, HalationExposure& r) { halation_exposure_fields(a, r); }
// The version is passed on so that smoothness is read or written only at version 2 or later.
template <class Archive> void save(Archive& a, const Halation& r, std::uint32_t v) { halation_fields(a, r, v); }
template <class Archive> void load(Archive& a, Halation& r, std::uint32_t v) { halation_fields(a, r, v); }
template <class Archive> void save(Archive& a, const VignetteGradient& r) { gradient_fields(a, r); }
template <class Archive> void load(Archive& a, VignetteGradient& r) { gradient_fields(a, r); }
template <class Archive> void save(Archive& a, const VignettePosition::Coord& r) { coord_fields(a, r); }
template <class Archive> void load(Archive& a, VignettePosition::Coord& r) { coord_fields(a, r); }
template <class Archive> void save(Archive& a, const VignettePosition& r) { position_fields(a, r); }
template <class Archive> void load(Archive& a, VignettePosition& r) { position_fields(a, r); }
// The version is dropped here and for the time curve, film breath and gate weave below.
template <class Archive> void save(Archive& a, const Vignette& r, std::uint32_t) { vignette_fields(a, r); }
template <class Archive> void load(Archive& a, Vignette& r, std::uint32_t) { vignette_fields(a, r); }
template <class Archive> void save(Archive& a, const TimeCurve& r, std::uint32_t) { time_curve_fields(a, r); }
template <class Archive> void load(Archive& a, TimeCurve& r, std::uint32_t) { time_curve_fields(a, r); }
template <class Archive> void save(Archive& a, const FilmBreath& r, std::uint32_t) { film_breath_fields(a, r); }
template <class Archive> void load(Archive& a, FilmBreath& r, std::uint32_t) { film_breath_fields(a, r); }
template <class Archive> void save(Archive& a, const GateWeave& r, std::uint32_t) { gate_weave_fields(a, r); }
template <class Archive> void load(Archive& a, GateWeave& r, std::uint32_t) { gate_weave_fields(a, r); }

// Each of the seventeen records defined above appears once; the _VERSIONED form is used for
// exactly those whose save and load take a version.
QUENATIX_STATE_SAVE_LOAD(MaskView)
QUENATIX_STATE_SAVE_LOAD(CanvasSize)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Grain)
QUENATIX_STATE_SAVE_LOAD(EdgesMask)
QUENATIX_STATE_SAVE_LOAD(BloomThresholds)
QUENATIX_STATE_SAVE_LOAD(InverseMask)
QUENATIX_STATE_SAVE_LOAD(BloomCore)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Bloom)
QUENATIX_STATE_SAVE_LOAD(HalationExposure)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Halation)
QUENATIX_STATE_SAVE_LOAD(VignetteGradient)
QUENATIX_STATE_SAVE_LOAD(VignettePosition::Coord)
QUENATIX_STATE_SAVE_LOAD(VignettePosition)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Vignette)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(TimeCurve)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(FilmBreath)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(GateWeave)

} // namespace quenatix::states
