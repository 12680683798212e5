// Saved forms of the input record and of the State itself.
#include <cereal/types/string.hpp>

#include "state/instantiate.h"
#include "state/serialization.h"

namespace quenatix {

using cereal::make_nvp;

namespace states {

template <class Archive>
void save(Archive& archive, const Input& record, std::uint32_t version) {
    // The space fields are converted to an int32 and plain bools before writing. For example, an
    // expandable value of 2 is written as true and loads back as 1.
    const std::int32_t type = record.space.type;
    const bool expandable = record.space.expandable != 0;
    const bool func_identity = record.space.transform_func.is_identity != 0;
    const bool lut_identity = record.space.transform_lut.is_identity != 0;
    // The two identity flags are written for readers of the file, but load below does not read
    // them back.
    archive(make_nvp("enabled", record.enabled), make_nvp("space.type", type),
            make_nvp("space.id", record.space.id), make_nvp("space.name", record.space.name),
            make_nvp("space.expandable", expandable), make_nvp("space.transform_func.is_identity", func_identity),
            make_nvp("space.transform_lut.is_identity", lut_identity), make_nvp("camera", record.camera),
            make_nvp("ca_reduction", record.ca_reduction));
    if (version >= 2) {
        archive(make_nvp("wb", record.wb));
    }
    if (version >= 3) {
        archive(make_nvp("precision_half", record.precision_half));
    }
    if (version >= 4) {
        archive(make_nvp("space_active", record.space_active));
    }
    if (version >= 8) {
        archive(make_nvp("developer", record.developer));
    }
}

// The transforms of a space are not in the file; they come from the input-space list by id.
template <class Archive>
void load(Archive& archive, Input& record, std::uint32_t version) {
    // The type and expandable flag are read into locals of the written types, then converted back
    // into the space's own field types.
    std::int32_t type = record.space.type;
    bool expandable = record.space.expandable != 0;
    archive(make_nvp("enabled", record.enabled), make_nvp("space.type", type),
            make_nvp("space.id", record.space.id), make_nvp("space.name", record.space.name),
            make_nvp("space.expandable", expandable), make_nvp("camera", record.camera),
            make_nvp("ca_reduction", record.ca_reduction));
    record.space.type = static_cast<QNTX_StreamSpace_Type>(type);
    record.space.expandable = expandable ? 1u : 0u;
    // The version gates add up: version 2 adds wb, 3 adds precision_half, 4 adds space_active, and
    // 8 adds developer. Versions 5 to 7 add nothing here. Input is registered at 8, so a save
    // writes every key.
    if (version >= 2) {
        archive(make_nvp("wb", record.wb));
    }
    if (version >= 3) {
        archive(make_nvp("precision_half", record.precision_half));
    }
    if (version >= 4) {
        archive(make_nvp("space_active", record.space_active));
    }
    if (version >= 8) {
        archive(make_nvp("developer", record.developer));
    }
}

QUENATIX_STATE_SAVE_LOAD_VERSIONED(Input)

} // namespace states

namespace {

template <class Archive, class Record>
void state_fields(Archive& archive, Record& state, std::uint32_t version) {
    // The file order is not member order. For example, film_compression, film_damage and overscan
    // follow export_options. blur and color_checker are never listed.
    archive(make_nvp("enabled", state.enabled), make_nvp("input", state.input), make_nvp("film", state.film),
            make_nvp("expand", state.expand), make_nvp("print_options", state.print_options),
            make_nvp("grain_options", state.grain_options), make_nvp("bloom_options", state.bloom_options),
            make_nvp("halation_options", state.halation_options),
            make_nvp("vignette_options", state.vignette_options), make_nvp("film_breath", state.film_breath),
            make_nvp("gate_weave", state.gate_weave), make_nvp("output", state.output),
            make_nvp("export_options", state.export_options));
    // members added in later versions follow the original ones
    if (version >= 2) {
        // Versions 3 to 5 add no State-level key. State is registered at 7, so a save always
        // writes all three gated records.
        archive(make_nvp("film_compression", state.film_compression));
    }
    if (version >= 6) {
        archive(make_nvp("film_damage", state.film_damage));
    }
    if (version >= 7) {
        archive(make_nvp("overscan", state.overscan));
    }
}

} // namespace

template <class Archive> void save(Archive& a, const State& s, std::uint32_t v) { state_fields(a, s, v); }
template <class Archive> void load(Archive& a, State& s, std::uint32_t v) { state_fields(a, s, v); }

// Only the JSON output save and the JSON input load are instantiated. Any other archive type would
// fail to link against these definitions.
template void save<cereal::JSONOutputArchive>(cereal::JSONOutputArchive&, const State&, std::uint32_t);
template void load<cereal::JSONInputArchive>(cereal::JSONInputArchive&, State&, std::uint32_t);

} // namespace quenatix
