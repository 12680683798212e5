// Saved forms of the output, export, film compression, patch, film damage and overscan records.
#include <mutex>

#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "state/film_damage.h"
#include "state/instantiate.h"
#include "state/output.h"
#include "state/overscan.h"
#include "state/patch_state.h"
#include "state/serialization.h"

namespace quenatix::states {

using cereal::make_nvp;

namespace {

// Each helper is templated on Record, so one body serves both save, with a const record, and load,
// with a mutable one. cereal's archive call writes or reads depending on the archive type, so the
// field order and the version checks stay the same in both directions.
template <class Archive, class Record>
void false_colors_fields(Archive& archive, Record& record, std::uint32_t version) {
    archive(make_nvp("enabled", record.enabled));
    // Version 1 files have no scale_enabled, so loading one leaves the field with the value it had
    // before the load.
    if (version >= 2) {
        archive(make_nvp("scale_enabled", record.scale_enabled));
    }
}

// The thresholds belong to the program and are not saved.
template <class Archive, class Record>
void clipping_colors_fields(Archive& archive, Record& record) {
    archive(make_nvp("enabled", record.enabled));
}

template <class Archive, class Record>
void output_fields(Archive& archive, Record& record, std::uint32_t version) {
    // present is not saved; false_colors goes through its own versioned save/load pair, and
    // opacity is written as a nested RangedOption.
    archive(make_nvp("false_colors", record.false_colors), make_nvp("opacity", record.opacity));
    if (version >= 2) {
        archive(make_nvp("space_active", record.space_active));
    }
    // clipping_colors is written and read only from version 3 on, so loading a version 2 file
    // leaves both overlay fields unchanged.
    if (version >= 3) {
        archive(make_nvp("clipping_colors", record.clipping_colors));
    }
}

template <class Archive, class Record>
void export_fields(Archive& archive, Record& record, std::uint32_t version) {
    // Each value is saved under a flat dotted name rather than a nested object, for example
    // "enabled.grain"; options.resolution holds the LUT size index, 0 or 1.
    auto& on = record.enabled;
    archive(make_nvp("options.resolution", record.options.resolution), make_nvp("enabled.grain", on.grain),
            make_nvp("enabled.bloom", on.bloom), make_nvp("enabled.halation", on.halation),
            make_nvp("enabled.vignette", on.vignette), make_nvp("enabled.auto_expand", on.auto_expand),
            make_nvp("enabled.film_breath", on.film_breath), make_nvp("enabled.gate_weave", on.gate_weave),
            make_nvp("enabled.camera_profile", on.camera_profile));
    // A version 2 file has none of these three names, so they are not read and keep their prior
    // values, while camera_profile above is still read.
    if (version >= 3) {
        archive(make_nvp("enabled.film_damage", on.film_damage),
                make_nvp("enabled.film_compression", on.film_compression),
                make_nvp("enabled.developer", on.developer));
    }
    if (version >= 4) {
        archive(make_nvp("enabled.overscan", on.overscan));
    }
}

template <class Archive, class Record>
void film_compression_fields(Archive& archive, Record& record) {
    // All five fields are saved unconditionally, so the wrappers below drop the version argument.
    archive(make_nvp("enabled", record.enabled), make_nvp("impact", record.impact),
            make_nvp("white_point", record.white_point), make_nvp("range", record.range),
            make_nvp("color_density", record.color_density));
}

template <class Archive, class Record>
void patch_state_fields(Archive& archive, Record& record) {
    // amount_factor, reference_width and transform_flags are left out, so a load keeps whatever
    // the record already holds for them.
    archive(make_nvp("enabled", record.enabled), make_nvp("id", record.id), make_nvp("name", record.name),
            make_nvp("amount", record.amount), make_nvp("opacity", record.opacity), make_nvp("scale", record.scale),
            make_nvp("size_balance", record.size_balance), make_nvp("negative_balance", record.negative_balance),
            make_nvp("chromaticity", record.chromaticity));
}

template <class Archive, class Record>
void film_damage_fields(Archive& archive, Record& record) {
    archive(make_nvp("enabled", record.enabled), make_nvp("opacity", record.opacity),
            make_nvp("chromaticity", record.chromaticity), make_nvp("total_amount", record.total_amount),
            make_nvp("period", record.period), make_nvp("length", record.length));
}

// These fields are kept apart from film_damage_fields because save and load place period_jitter at
// different points before them.
template <class Archive, class Record>
void film_damage_late_fields(Archive& archive, Record& record, std::uint32_t version) {
    if (version >= 2) {
        archive(make_nvp("amount_jitter", record.amount_jitter));
    }
    if (version >= 3) {
        archive(make_nvp("freeze", record.freeze));
    }
}

template <class Archive, class Record>
void overscan_fields(Archive& archive, Record& record, std::uint32_t version) {
    archive(make_nvp("enabled", record.enabled), make_nvp("id", record.id),
            make_nvp("gate_shape_id", record.gate_shape_id), make_nvp("scale", record.scale),
            make_nvp("gate_defocus", record.gate_defocus), make_nvp("exposure", record.exposure),
            make_nvp("static_gate", record.static_gate), make_nvp("perforation_mode", record.perforation_mode),
            make_nvp("flip", record.flip));
    if (version >= 2) {
        archive(make_nvp("lens_zoom", record.lens_zoom), make_nvp("offset_x", record.offset_x),
                make_nvp("offset_y", record.offset_y), make_nvp("film_orientation", record.film_orientation));
    }
}

} // namespace

// One-line wrappers give each record the non-member save and load that cereal calls; where the
// format has no later fields, the version is accepted and ignored.
template <class Archive> void save(Archive& a, const FalseColors& r, std::uint32_t v) { false_colors_fields(a, r, v); }
template <class Archive> void load(Archive& a, FalseColors& r, std::uint32_t v) { false_colors_fields(a, r, v); }
template <class Archive> void save(Archive& a, const ClippingColors& r, std::uint32_t) { clipping_colors_fields(a, r); }
template <class Archive> void load(Archive& a, ClippingColors& r, std::uint32_t) { clipping_colors_fields(a, r); }
template <class Archive> void save(Archive& a, const Output& r, std::uint32_t v) { output_fields(a, r, v); }
template <class Archive> void load(Archive& a, Output& r, std::uint32_t v) { output_fields(a, r, v); }
template <class Archive> void save(Archive& a, const Export& r, std::uint32_t v) { export_fields(a, r, v); }
template <class Archive> void load(Archive& a, Export& r, std::uint32_t v) { export_fields(a, r, v); }
template <class Archive> void save(Archive& a, const FilmCompression& r, std::uint32_t) { film_compression_fields(a, r); }
template <class Archive> void load(Archive& a, FilmCompression& r, std::uint32_t) { film_compression_fields(a, r); }
template <class Archive> void save(Archive& a, const PatchState& r, std::uint32_t) { patch_state_fields(a, r); }
template <class Archive> void load(Archive& a, PatchState& r, std::uint32_t) { patch_state_fields(a, r); }

template <class Archive>
void save(Archive& archive, const FilmDamage& record, std::uint32_t version) {
    // The record's recursive lock is held for the whole write so no field changes between entries;
    // because the mutex is recursive, a thread that already holds it can save without deadlocking.
    std::lock_guard<std::recursive_mutex> guard(record.lock);
    film_damage_fields(archive, record);
    // On save, period_jitter is written between the base fields and the versioned ones, while load
    // looks it up by name at the end.
    archive(make_nvp("period_jitter", record.period_jitter), make_nvp("damage_types", record.damage_types));
    film_damage_late_fields(archive, record, version);
}

// "period_jitter" is read last; presets written before it existed turn the jitter off.
template <class Archive>
void load(Archive& archive, FilmDamage& record, std::uint32_t version) {
    std::lock_guard<std::recursive_mutex> guard(record.lock);
    film_damage_fields(archive, record);
    archive(make_nvp("damage_types", record.damage_types));
    film_damage_late_fields(archive, record, version);
    // cereal's JSON input archive searches for a name that is not next in order, and throws
    // cereal::Exception when the name is absent.
    try {
        archive(make_nvp("period_jitter", record.period_jitter));
    } catch (const cereal::Exception&) {
        record.period_jitter = false;
    }
}

template <class Archive>
void save(Archive& archive, const Overscan& record, std::uint32_t version) {
    std::lock_guard<std::recursive_mutex> guard(record.lock);
    overscan_fields(archive, record, version);
}

template <class Archive>
void load(Archive& archive, Overscan& record, std::uint32_t version) {
    // Other code that takes this lock sees the record either before or after the load, never
    // partly overwritten.
    std::lock_guard<std::recursive_mutex> guard(record.lock);
    overscan_fields(archive, record, version);
}

// The templates are defined only in this file; these lines emit the JSON-archive versions that
// other files link against, and a record added above needs its own line here.
QUENATIX_STATE_SAVE_LOAD_VERSIONED(FalseColors)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(ClippingColors)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Output)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Export)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(FilmCompression)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(PatchState)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(FilmDamage)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Overscan)

} // namespace quenatix::states
