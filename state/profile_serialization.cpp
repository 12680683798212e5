// Saved forms of the sliders, the profile reference and the input, film and print records.
#include <cereal/types/string.hpp>

#include "state/camera.h"
#include "state/corrections.h"
#include "state/film_profile.h"
#include "state/instantiate.h"
#include "state/print.h"
#include "state/serialization.h"

namespace quenatix::states {

using cereal::make_nvp;

namespace {

// One form for all three slider records: "value", "min", "max".
template <class Archive, class Record>
void value_min_max(Archive& archive, Record& record) {
    // Key names are fixed, so any record with value, min and max members fits. The same call
    // writes or reads depending on the archive type, which keeps both directions in one key order.
    archive(make_nvp("value", record.value), make_nvp("min", record.min), make_nvp("max", record.max));
}

} // namespace

// Only value, min and max are stored. On load, target_min and target_max keep whatever the object
// already held.
template <class Archive> void save(Archive& archive, const RangedOption& option) { value_min_max(archive, option); }
template <class Archive> void load(Archive& archive, RangedOption& option) { value_min_max(archive, option); }
template <class Archive> void save(Archive& archive, const RangedValue& option) { value_min_max(archive, option); }
template <class Archive> void load(Archive& archive, RangedValue& option) { value_min_max(archive, option); }
// The version argument is accepted but ignored, because every Cut version uses the same three
// keys.
template <class Archive> void save(Archive& archive, const Cut& cut, std::uint32_t) { value_min_max(archive, cut); }
template <class Archive> void load(Archive& archive, Cut& cut, std::uint32_t) { value_min_max(archive, cut); }

template <class Archive>
void save(Archive& archive, const CLutFile& file) {
    // The seven stored fields come first, in the same order that load reads them.
    archive(make_nvp("id", file.id), make_nvp("is_exist", file.is_exist), make_nvp("normalize", file.normalize),
            make_nvp("id_hash", file.id_hash), make_nvp("local_path", file.local_path),
            make_nvp("cache_dir_path", file.cache_dir_path), make_nvp("storage_dir_path", file.storage_dir_path));
    // These hashes are computed from the paths at write time; they are not members of the
    // reference. Changing a path changes its hash in the next file written.
    const std::uint64_t path_hash = fnv1a(file.local_path);
    const std::uint64_t cache_dir_hash = fnv1a(file.cache_dir_path);
    const std::uint64_t storage_dir_hash = fnv1a(file.storage_dir_path);
    archive(make_nvp("path_hash", path_hash), make_nvp("cache_dir_hash", cache_dir_hash),
            make_nvp("storage_dir_hash", storage_dir_hash));
}

// The three hashes at the end are derived from the paths and are not read back.
template <class Archive>
void load(Archive& archive, CLutFile& file) {
    // Reads only the seven stored fields. The trailing path_hash, cache_dir_hash and
    // storage_dir_hash keys are left unread.
    archive(make_nvp("id", file.id), make_nvp("is_exist", file.is_exist), make_nvp("normalize", file.normalize),
            make_nvp("id_hash", file.id_hash), make_nvp("local_path", file.local_path),
            make_nvp("cache_dir_path", file.cache_dir_path), make_nvp("storage_dir_path", file.storage_dir_path));
}

namespace {

template <class Archive, class Record>
void exposure_fields(Archive& archive, Record& exposure) {
    // delim is stored next to the range, so an exposure record round-trips with all five keys.
    archive(make_nvp("enabled", exposure.enabled), make_nvp("compensation", exposure.compensation),
            make_nvp("min", exposure.min), make_nvp("max", exposure.max), make_nvp("delim", exposure.delim));
}

template <class Archive, class Record>
void camera_fields(Archive& archive, Record& camera) {
    // profile is a CLutFile and goes through its own save/load, so it appears in the file as a
    // nested object with its path hashes.
    archive(make_nvp("enabled", camera.enabled), make_nvp("profile", camera.profile),
            make_nvp("exposure", camera.exposure));
}

template <class Archive, class Record>
void ca_reduction_fields(Archive& archive, Record& record) {
    archive(make_nvp("enabled", record.enabled), make_nvp("basic_size", record.basic_size),
            make_nvp("amount", record.amount), make_nvp("details", record.details));
}

template <class Archive, class Record>
void white_balance_fields(Archive& archive, Record& record) {
    archive(make_nvp("temperature", record.temperature), make_nvp("tint", record.tint));
}

template <class Archive, class Record>
void developer_fields(Archive& archive, Record& record, std::uint32_t version) {
    // version 1 kept the present flag under "include"
    if (version < 2) {
        archive(make_nvp("include", record.present));
    }
    archive(make_nvp("enabled", record.enabled), make_nvp("contrast", record.contrast),
            make_nvp("midtone_point", record.midtone_point), make_nvp("color_contrast", record.color_contrast),
            make_nvp("color_boost", record.color_boost));
}

template <class Archive, class Record>
void film_profile_fields(Archive& archive, Record& record, std::uint32_t version) {
    // A version-1 film record has no compensate_paper, so loading it leaves the member as it was.
    // FilmProfile is registered at version 3, so save always writes the key, and version 3 adds
    // nothing here.
    archive(make_nvp("enabled", record.enabled), make_nvp("iso_index", record.iso_index),
            make_nvp("compression_impact", record.compression_impact),
            make_nvp("compression_enabled", record.compression_enabled), make_nvp("profile", record.profile));
    if (version >= 2) {
        archive(make_nvp("compensate_paper", record.compensate_paper));
    }
}

template <class Archive, class Record>
void clipping_fields(Archive& archive, Record& record) {
    archive(make_nvp("low", record.low), make_nvp("high", record.high));
}

template <class Archive, class Record>
void expand_fields(Archive& archive, Record& record) {
    // The value sub-record is written as two flat, dotted keys rather than a nested object.
    // Clipping, by contrast, is nested through its own save/load.
    archive(make_nvp("enabled", record.enabled), make_nvp("auto_enabled", record.auto_enabled),
            make_nvp("blacks", record.blacks), make_nvp("whites", record.whites),
            make_nvp("value.mode", record.value.mode), make_nvp("value.impact", record.value.impact),
            make_nvp("clipping", record.clipping));
}

template <class Archive, class Record>
void blending_fields(Archive& archive, Record& record) {
    archive(make_nvp("mode", record.mode), make_nvp("opacity", record.opacity));
}

template <class Archive, class Record>
void color_head_fields(Archive& archive, Record& record) {
    // blending is a versioned nested record. colors_gang comes last, so a reader must keep this
    // exact key order.
    archive(make_nvp("enabled", record.enabled), make_nvp("yellow", record.yellow),
            make_nvp("magenta", record.magenta), make_nvp("cyan", record.cyan),
            make_nvp("preserve_exposure", record.preserve_exposure), make_nvp("blending", record.blending),
            make_nvp("preserve_density", record.preserve_density), make_nvp("colors_gang", record.colors_gang));
}

template <class Archive, class Record>
void split_toning_fields(Archive& archive, Record& record) {
    archive(make_nvp("enabled", record.enabled), make_nvp("shadows", record.shadows),
            make_nvp("midtones", record.midtones), make_nvp("highlights", record.highlights));
}

template <class Archive, class Record>
void print_fields(Archive& archive, Record& record, std::uint32_t version) {
    // The version gates add up: version 1 has only these keys, 2 adds cineon_print_space, 3 adds
    // print_media, and 4 adds toning. Print is registered at 5, so a save writes all of them, and
    // version 5 adds no key here.
    archive(make_nvp("enabled", record.enabled), make_nvp("print_density", record.print_density),
            make_nvp("exposure", record.exposure), make_nvp("tonal_contrast", record.tonal_contrast),
            make_nvp("color_density", record.color_density), make_nvp("saturation", record.saturation),
            make_nvp("print_film_emulation", record.print_film_emulation),
            make_nvp("print_model", record.print_model), make_nvp("color_head", record.color_head));
    if (version >= 2) {
        archive(make_nvp("cineon_print_space", record.cineon_print_space));
    }
    if (version >= 3) {
        archive(make_nvp("print_media", record.print_media));
    }
    if (version >= 4) {
        archive(make_nvp("toning", record.toning));
    }
}

} // namespace

// Each save/load pair forwards to one shared field function, so both directions keep the same keys
// and order. The version is passed on only where that function branches on it.
template <class Archive> void save(Archive& a, const Camera::Exposure& r, std::uint32_t) { exposure_fields(a, r); }
template <class Archive> void load(Archive& a, Camera::Exposure& r, std::uint32_t) { exposure_fields(a, r); }
template <class Archive> void save(Archive& a, const Camera& r, std::uint32_t) { camera_fields(a, r); }
template <class Archive> void load(Archive& a, Camera& r, std::uint32_t) { camera_fields(a, r); }
template <class Archive> void save(Archive& a, const CAReduction& r, std::uint32_t) { ca_reduction_fields(a, r); }
template <class Archive> void load(Archive& a, CAReduction& r, std::uint32_t) { ca_reduction_fields(a, r); }
template <class Archive> void save(Archive& a, const WhiteBalance& r, std::uint32_t) { white_balance_fields(a, r); }
template <class Archive> void load(Archive& a, WhiteBalance& r, std::uint32_t) { white_balance_fields(a, r); }
template <class Archive> void save(Archive& a, const Developer& r, std::uint32_t v) { developer_fields(a, r, v); }
template <class Archive> void load(Archive& a, Developer& r, std::uint32_t v) { developer_fields(a, r, v); }
template <class Archive> void save(Archive& a, const FilmProfile& r, std::uint32_t v) { film_profile_fields(a, r, v); }
template <class Archive> void load(Archive& a, FilmProfile& r, std::uint32_t v) { film_profile_fields(a, r, v); }
// Clipping's pair takes no version argument, unlike its parent Expand. Its record therefore
// carries no version number.
template <class Archive> void save(Archive& a, const Expand::Clipping& r) { clipping_fields(a, r); }
template <class Archive> void load(Archive& a, Expand::Clipping& r) { clipping_fields(a, r); }
template <class Archive> void save(Archive& a, const Expand& r, std::uint32_t) { expand_fields(a, r); }
template <class Archive> void load(Archive& a, Expand& r, std::uint32_t) { expand_fields(a, r); }
template <class Archive> void save(Archive& a, const ColorHead::Blending& r, std::uint32_t) { blending_fields(a, r); }
template <class Archive> void load(Archive& a, ColorHead::Blending& r, std::uint32_t) { blending_fields(a, r); }
template <class Archive> void save(Archive& a, const ColorHead& r, std::uint32_t) { color_head_fields(a, r); }
template <class Archive> void load(Archive& a, ColorHead& r, std::uint32_t) { color_head_fields(a, r); }
template <class Archive> void save(Archive& a, const SplitToning& r, std::uint32_t) { split_toning_fields(a, r); }
template <class Archive> void load(Archive& a, SplitToning& r, std::uint32_t) { split_toning_fields(a, r); }
template <class Archive> void save(Archive& a, const Print& r, std::uint32_t v) { print_fields(a, r, v); }
template <class Archive> void load(Archive& a, Print& r, std::uint32_t v) { print_fields(a, r, v); }

QUENATIX_STATE_SAVE_LOAD(RangedOption)
QUENATIX_STATE_SAVE_LOAD(RangedValue)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Cut)
QUENATIX_STATE_SAVE_LOAD(CLutFile)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Camera::Exposure)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Camera)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(CAReduction)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(WhiteBalance)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Developer)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(FilmProfile)
QUENATIX_STATE_SAVE_LOAD(Expand::Clipping)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Expand)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(ColorHead::Blending)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(ColorHead)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(SplitToning)
QUENATIX_STATE_SAVE_LOAD_VERSIONED(Print)

} // namespace quenatix::states
