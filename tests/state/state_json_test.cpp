// The State written the way the state file writes it: keys per record in file order, class
// versions at first occurrence only, version-gated keys, and reading back.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_support.h"
#include "state/state.h"

namespace {

using quenatix::State;
using state_test::at_version;
using state_test::Json;
using state_test::keys_of;
using state_test::write_json;
using state_test::write_text;
using Keys = std::vector<std::string>;
using cereal::make_nvp;

// Writes State and its records with the test helpers and checks the JSON layout. The checks cover
// each object's keys in file order, the class version key at the start of each class's first
// object, keys that the version chosen with at_version adds or drops, written defaults, and a full
// read-back. The key lists at the top are shared by several tables, and versioned puts the version
// key in front of one. default_state_file writes a default State and returns its "state" object,
// which most tests walk with JSON pointers. Dotted names such as "space.type" are flat keys of
// their object, not nested objects.
const Keys slider{"value", "min", "max"};
const Keys clut_file{"id", "is_exist", "normalize", "id_hash", "local_path", "cache_dir_path", "storage_dir_path",
                     "path_hash", "cache_dir_hash", "storage_dir_hash"};
const Keys film_profile{"enabled", "iso_index", "compression_impact", "compression_enabled", "profile",
                        "compensate_paper"};
const Keys patch_state{"enabled", "id", "name", "amount", "opacity", "scale", "size_balance", "negative_balance",
                       "chromaticity"};
// The key under which cereal writes a class version.
const std::string v = "cereal_class_version";

// Puts the version key first, where it stands in each object that carries one.
Keys versioned(const Keys& keys) {
    Keys out{v};
    out.insert(out.end(), keys.begin(), keys.end());
    return out;
}

// Every object of a default State file with its keys, written out from the record tables.
struct ObjectKeys {
    // JSON pointer to the object; the empty pointer is the state object itself.
    const char* pointer;
    Keys keys;
};

// An object without a version key is either not of a versioned class or of a class already met
// earlier in the file. So /expand/blacks carries a version while /expand/whites, written after it,
// does not, and print_media lists no version because /film came first.
std::vector<ObjectKeys> default_state_layout() {
    return {
        {"", versioned({"enabled", "input", "film", "expand", "print_options", "grain_options", "bloom_options",
                        "halation_options", "vignette_options", "film_breath", "gate_weave", "output",
                        "export_options", "film_compression", "film_damage", "overscan"})},
        {"/input", versioned({"enabled", "space.type", "space.id", "space.name", "space.expandable",
                              "space.transform_func.is_identity", "space.transform_lut.is_identity", "camera",
                              "ca_reduction", "wb", "precision_half", "space_active", "developer"})},
        {"/input/camera", versioned({"enabled", "profile", "exposure"})},
        {"/input/camera/profile", clut_file},
        {"/input/camera/exposure", versioned({"enabled", "compensation", "min", "max", "delim"})},
        {"/input/ca_reduction", versioned({"enabled", "basic_size", "amount", "details"})},
        {"/input/ca_reduction/amount", slider},
        {"/input/ca_reduction/details", slider},
        {"/input/wb", versioned({"temperature", "tint"})},
        {"/input/wb/temperature", slider},
        {"/input/wb/tint", slider},
        {"/input/developer", versioned({"enabled", "contrast", "midtone_point", "color_contrast", "color_boost"})},
        {"/input/developer/color_boost", slider},
        {"/film", versioned(film_profile)},
        {"/film/compression_impact", slider},
        {"/film/profile", clut_file},
        {"/expand", versioned({"enabled", "auto_enabled", "blacks", "whites", "value.mode", "value.impact",
                               "clipping"})},
        {"/expand/blacks", versioned(slider)},
        {"/expand/whites", slider},
        {"/expand/clipping", {"low", "high"}},
        {"/print_options", versioned({"enabled", "print_density", "exposure", "tonal_contrast", "color_density",
                                      "saturation", "print_film_emulation", "print_model", "color_head",
                                      "cineon_print_space", "print_media", "toning"})},
        {"/print_options/tonal_contrast", slider},
        {"/print_options/color_head", versioned({"enabled", "yellow", "magenta", "cyan", "preserve_exposure",
                                                 "blending", "preserve_density", "colors_gang"})},
        {"/print_options/color_head/blending", versioned({"mode", "opacity"})},
        {"/print_options/color_head/blending/opacity", slider},
        {"/print_options/print_media", film_profile},
        {"/print_options/print_media/profile", clut_file},
        {"/print_options/toning", versioned({"enabled", "shadows", "midtones", "highlights"})},
        {"/grain_options", versioned({"scale", "enabled", "canvas_size", "amount", "shadows", "midtones",
                                      "highlights", "color", "cluster_size", "rotation", "is_colored",
                                      "is_clustered", "resolution_factor", "resolution_type", "type"})},
        {"/grain_options/canvas_size", {"width", "height"}},
        {"/grain_options/amount", slider},
        {"/grain_options/resolution_factor", slider},
        {"/bloom_options", versioned({"enabled", "mask_view", "basic_size", "lights_mask_level", "edges_mask",
                                      "bloom", "falloff", "saturation", "impact"})},
        {"/bloom_options/mask_view", {"mode", "level"}},
        {"/bloom_options/edges_mask", {"edge_radius", "edge_width", "edge_strength", "details_radius"}},
        {"/bloom_options/bloom", {"thresholds", "diffusion_amount", "brightness_amplify", "inverse_mask"}},
        {"/bloom_options/bloom/thresholds", {"upper_value", "min", "max"}},
        {"/bloom_options/bloom/inverse_mask", {"edge_radius"}},
        {"/halation_options", versioned({"enabled", "basic_size", "mask_view", "exposure", "local_diffusion", "hue",
                                         "power", "blue_compensation", "global_diffusion", "opacity",
                                         "smoothness"})},
        {"/halation_options/mask_view", {"mode", "level"}},
        {"/halation_options/exposure", {"threshold", "low", "high"}},
        {"/halation_options/exposure/high", slider},
        {"/vignette_options", versioned({"enabled", "mask_view", "gradient", "exposure", "position", "ratio",
                                         "opacity"})},
        {"/vignette_options/mask_view", {"mode", "level"}},
        {"/vignette_options/gradient", {"value0", "value1"}},
        {"/vignette_options/gradient/value1", slider},
        {"/vignette_options/position", {"coord", "in_progress"}},
        {"/vignette_options/position/coord", {"value0", "value1"}},
        {"/film_breath", versioned({"enabled", "period", "length", "exposure", "contrast", "color", "impact"})},
        {"/film_breath/exposure", versioned({"impact"})},
        {"/film_breath/contrast", {"impact"}},
        {"/film_breath/color", {"impact"}},
        {"/gate_weave", versioned({"enabled", "auto_zoom", "period", "length", "scale", "translate_x",
                                   "translate_y", "angle", "translate_curve_x", "translate_curve_y", "rotate",
                                   "impact"})},
        {"/gate_weave/translate_curve_x", {"impact"}},
        {"/gate_weave/translate_curve_y", {"impact"}},
        {"/gate_weave/rotate", {"impact"}},
        {"/output", versioned({"false_colors", "opacity", "space_active", "clipping_colors"})},
        {"/output/false_colors", versioned({"enabled", "scale_enabled"})},
        {"/output/clipping_colors", versioned({"enabled"})},
        {"/export_options", versioned({"options.resolution", "enabled.grain", "enabled.bloom", "enabled.halation",
                                       "enabled.vignette", "enabled.auto_expand", "enabled.film_breath",
                                       "enabled.gate_weave", "enabled.camera_profile", "enabled.film_damage",
                                       "enabled.film_compression", "enabled.developer", "enabled.overscan"})},
        {"/film_compression", versioned({"enabled", "impact", "white_point", "range", "color_density"})},
        // the expand record's black point was the file's first Cut
        {"/film_compression/white_point", slider},
        {"/film_damage", versioned({"enabled", "opacity", "chromaticity", "total_amount", "period", "length",
                                    "period_jitter", "damage_types", "amount_jitter", "freeze"})},
        {"/overscan", versioned({"enabled", "id", "gate_shape_id", "scale", "gate_defocus", "exposure",
                                 "static_gate", "perforation_mode", "flip", "lens_zoom", "offset_x", "offset_y",
                                 "film_orientation"})},
        {"/overscan/lens_zoom", slider},
    };
}

// Parses a fresh write of a default State and keeps only its "state" object.
Json default_state_file() { return Json::parse(write_text(make_nvp("state", State{})))["state"]; }

TEST(StateJson, DefaultStateWritesTheRecordLayout) {
    const Json state = default_state_file();
    for (const ObjectKeys& object : default_state_layout()) {
        SCOPED_TRACE(object.pointer);
        // The expected keys are ordered vectors, so the check covers both which keys appear and
        // their order.
        EXPECT_EQ(keys_of(state.at(Json::json_pointer(object.pointer))), object.keys);
    }
}

TEST(StateJson, ClassVersionsOfTheDefaultState) {
    const Json state = default_state_file();
    // Version-0 classes such as camera exposure and blending still write the key, so a zero is
    // checked like any other version.
    const std::pair<const char*, int> versions[] = {
        {"", 7},
        {"/input", 8},
        {"/input/camera", 2},
        {"/input/camera/exposure", 0},
        {"/input/ca_reduction", 1},
        {"/input/wb", 1},
        {"/input/developer", 2},
        {"/film", 3},
        {"/expand", 2},
        {"/expand/blacks", 1},
        {"/print_options", 5},
        {"/print_options/color_head", 2},
        {"/print_options/color_head/blending", 0},
        {"/print_options/toning", 2},
        {"/grain_options", 5},
        {"/bloom_options", 2},
        {"/halation_options", 3},
        {"/vignette_options", 2},
        {"/film_breath", 2},
        {"/film_breath/exposure", 0},
        {"/gate_weave", 2},
        {"/output", 4},
        {"/output/false_colors", 3},
        {"/output/clipping_colors", 1},
        {"/export_options", 4},
        {"/film_compression", 1},
        {"/film_damage", 3},
        {"/overscan", 2},
    };
    for (const auto& [pointer, version] : versions) {
        SCOPED_TRACE(pointer);
        EXPECT_EQ(state.at(Json::json_pointer(pointer))[v], version);
    }
}

TEST(StateJson, GeometryRecordsAreRegisteredThoughNothingWritesThem) {
    namespace states = quenatix::states;
    // These records have registered versions even though the default state writes none of them.
    // Transform is at 2 and each of the other six at 1.
    const std::pair<const char*, std::uint32_t> versions[] = {
        {"Transform", cereal::detail::Version<states::Transform>::version},
        {"Warp", cereal::detail::Version<states::Warp>::version},
        {"Angle", cereal::detail::Version<states::Angle>::version},
        {"Crop", cereal::detail::Version<states::Crop>::version},
        {"Point", cereal::detail::Version<states::Point>::version},
        {"Position", cereal::detail::Version<states::Position>::version},
        {"Translate", cereal::detail::Version<states::Translate>::version},
    };
    for (const auto& [name, version] : versions) EXPECT_EQ(version, name == std::string("Transform") ? 2u : 1u) << name;
}

TEST(StateJson, DamageTypesCarryTheVersionOnlyOnTheFirstElement) {
    const Json types = default_state_file()["film_damage"]["damage_types"];
    ASSERT_TRUE(types.is_array());
    // The list comes from the patch repository; at least two entries are needed to see a later
    // element without the version.
    ASSERT_GE(types.size(), 2u) << "the patch repository lists the built-in damage kinds";
    EXPECT_EQ(keys_of(types[0]), versioned(patch_state));
    // Only the first PatchState in the array carries the version, 2. Later elements hold just the
    // nine data keys.
    EXPECT_EQ(types[0][v], 2);
    for (std::size_t i = 1; i < types.size(); ++i) {
        EXPECT_EQ(keys_of(types[i]), patch_state) << i;
    }
}

TEST(StateJson, EmptyDamageListIsAnEmptyArray) {
    State state;
    state.film_damage.damage_types.clear();
    const std::string text = write_text(make_nvp("state", state));
    // An empty list is printed as "[]" on one line.
    EXPECT_NE(text.find("\"damage_types\": []"), std::string::npos);
}

TEST(StateJson, DefaultValuesQuotedByTheRecords) {
    const Json state = default_state_file();
    EXPECT_EQ(state["enabled"], true);
    const Json& input = state["input"];
    EXPECT_EQ(input["space.type"], 0);
    EXPECT_EQ(input["space.id"], "rec_709_g22");
    EXPECT_EQ(input["space.name"], "Rec.709");
    EXPECT_EQ(input["space.expandable"], false);
    EXPECT_EQ(input["space.transform_func.is_identity"], true);
    EXPECT_EQ(input["space.transform_lut.is_identity"], true);
    EXPECT_EQ(input["enabled"], false);
    EXPECT_EQ(input["precision_half"], true);
    EXPECT_EQ(state["film"]["compression_enabled"], true);
    EXPECT_EQ(state["print_options"]["print_media"]["compression_enabled"], false);
    EXPECT_EQ(state["film_breath"]["exposure"]["impact"]["value"], 10.0);
    EXPECT_EQ(state["gate_weave"]["translate_curve_x"]["impact"]["value"], 10.0);
    EXPECT_EQ(state["film_damage"]["period"], 1);
    EXPECT_EQ(state["film_damage"]["length"], 120);
    EXPECT_EQ(state["film_damage"]["period_jitter"], true);
    EXPECT_EQ(state["film_damage"]["total_amount"]["min"], -50.0);
    EXPECT_EQ(state["overscan"]["id"], "film_gates_academy_super_35mm_137");
    EXPECT_EQ(state["overscan"]["gate_shape_id"], "film_gate_neat_normal");
    EXPECT_EQ(state["overscan"]["static_gate"], true);
    EXPECT_EQ(state["overscan"]["lens_zoom"]["value"], 100.0);
    // Blur and ColorChecker are not written into the state, and no record writes its present flag.
    EXPECT_EQ(state.count("blur"), 0u);
    EXPECT_EQ(state.count("color_checker"), 0u);
    EXPECT_EQ(write_text(make_nvp("state", State{})).find("present"), std::string::npos);
}

TEST(StateJson, LaterMembersFollowTheClassVersion) {
    const State state;
    const Keys base{"enabled", "input", "film", "expand", "print_options", "grain_options", "bloom_options",
                    "halation_options", "vignette_options", "film_breath", "gate_weave", "output",
                    "export_options"};
    struct Case {
        std::uint32_t version;
        Keys tail;
    };
    // State version 1 stops at export_options, 2 through 5 add film_compression, 6 adds
    // film_damage and 7 adds overscan. The cases land on each boundary.
    const Case cases[] = {
        {1, {}},
        {2, {"film_compression"}},
        {5, {"film_compression"}},
        {6, {"film_compression", "film_damage"}},
        {7, {"film_compression", "film_damage", "overscan"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Keys expected = base;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // at_version writes the record as if its class version were the given one, so the keys
        // show which members each version gates.
        EXPECT_EQ(keys_of(write_json("state", at_version(state, c.version))), expected);
    }
}

TEST(StateJson, InputKeysFollowTheClassVersion) {
    const quenatix::states::Input input;
    const Keys base{"enabled", "space.type", "space.id", "space.name", "space.expandable",
                    "space.transform_func.is_identity", "space.transform_lut.is_identity", "camera", "ca_reduction"};
    auto with = [&](Keys tail) {
        Keys keys = base;
        keys.insert(keys.end(), tail.begin(), tail.end());
        return keys;
    };
    // Input version 1 writes only the base keys, 2 adds wb, and by 4 precision_half and
    // space_active follow, while 7 adds nothing beyond 4. developer, present at the default
    // version 8, stays absent through 7.
    EXPECT_EQ(keys_of(write_json("input", at_version(input, 1))), base);
    EXPECT_EQ(keys_of(write_json("input", at_version(input, 2))), with({"wb"}));
    EXPECT_EQ(keys_of(write_json("input", at_version(input, 4))), with({"wb", "precision_half", "space_active"}));
    EXPECT_EQ(keys_of(write_json("input", at_version(input, 7))), with({"wb", "precision_half", "space_active"}));
}

TEST(StateJson, AnyNonZeroIdentityFlagIsTrue) {
    quenatix::states::Input input;
    // These flags hold integers: any non-zero value is written as true and zero as false.
    input.space.transform_lut.is_identity = 7;
    input.space.transform_func.is_identity = 0;
    input.space.expandable = 3;
    const Json json = write_json("input", input);
    EXPECT_EQ(json["space.transform_lut.is_identity"], true);
    EXPECT_EQ(json["space.transform_func.is_identity"], false);
    EXPECT_EQ(json["space.expandable"], true);
}

TEST(StateJson, EachFileStartsItsOwnVersionBookkeeping) {
    // Two writes give the same text, so version bookkeeping does not carry from one archive to the
    // next; otherwise the second write would drop the version keys already seen.
    const std::string first = write_text(make_nvp("state", State{}));
    const std::string second = write_text(make_nvp("state", State{}));
    EXPECT_EQ(first, second);
    // The film object in the second file still has its version.
    EXPECT_EQ(Json::parse(second)["state"]["film"][v], 3);
}

// A State with many members away from their defaults, read back into a default State, writes the
// same text again.
TEST(StateJson, ReadingBackWhatWasWrittenGivesAnEqualState) {
    State state;
    state.enabled = false;
    state.input.enabled = true;
    state.input.space.type = quenatix::QNTX_Camera;
    state.input.space.id = "camera_log";
    state.input.space.name = "Camera \"Log\"";
    state.input.camera.profile.set("alexa", "cam/alexa.cube");
    state.input.developer.contrast.value = 12.5f;
    state.film.profile.set("kodak-vision3-250d", "film/k.qlut");
    state.film.profile.is_exist = true;
    state.film.iso_index = 2.0f;
    state.expand.whites.value = 110.0f;
    state.print_options.print_media.profile.set("cineon:film-log", "");
    state.print_options.toning.highlights.value = -40.0f;
    state.grain_options.resolution_factor.value = 10.0f;
    state.grain_options.type = 1;
    state.bloom_options.bloom.thresholds.value = 64.0f;
    state.halation_options.smoothness.value = 33.0f;
    state.vignette_options.position.coord = {0.5f, -0.25f};
    state.film_breath.enabled = true;
    state.gate_weave.angle = 0.01f;
    state.output.false_colors.enabled = true;
    state.export_options.enabled.overscan = true;
    state.film_compression.white_point.value = 75.0f;
    state.film_damage.enabled = true;
    state.film_damage.freeze = true;
    state.film_damage.period_jitter = false;
    quenatix::states::PatchState extra;
    extra.id = "extra";
    extra.name = "Extra";
    extra.opacity.value = 5.0f;
    // update_damage_type adds the extra patch, which must read back as the list's last element.
    state.film_damage.update_damage_type(extra);
    state.overscan.enabled = true;
    state.overscan.gate_shape_id = "film_gate_round";
    state.overscan.film_orientation = 1;

    const std::string text = write_text(make_nvp("state", state));
    State read;
    state_test::read_text(text, "state", read);
    // Text equality compares every written field at once; the checks after it pin a few fields
    // directly.
    EXPECT_EQ(write_text(make_nvp("state", read)), text);
    EXPECT_EQ(read.input.space.type, quenatix::QNTX_Camera);
    EXPECT_EQ(read.film_damage.damage_types.back().id, "extra");
    EXPECT_FALSE(read.film_damage.period_jitter);
}

} // namespace
