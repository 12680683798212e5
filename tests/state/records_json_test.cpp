// Saved forms of the records that do not depend on the repositories of the film gate code.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json_support.h"
#include "state/options.h"

namespace {

using namespace quenatix::states;
using state_test::at_version;
using state_test::Json;
using state_test::keys_of;
using state_test::write_json;
using state_test::write_text;
using Keys = std::vector<std::string>;
using cereal::make_nvp;

// This is the value each of the three path hashes of a default CLutFile must hold; the test
// compares it and never computes it.
constexpr std::uint64_t empty_hash = 14695981039346656037ull;

// Checks that a slider saves exactly value, min and max, in that order, with no version key.
// Values are compared as double, so the saved number must equal the float widened exactly.
void expect_slider(const Json& slider, float value, float min, float max) {
    EXPECT_EQ(keys_of(slider), (Keys{"value", "min", "max"}));
    EXPECT_EQ(slider["value"].get<double>(), double(value));
    EXPECT_EQ(slider["min"].get<double>(), double(min));
    EXPECT_EQ(slider["max"].get<double>(), double(max));
}

// RangedOption also carries a target range, but only the three slider fields reach the file.
// Neither type writes a version key, even on first use.
TEST(SliderJson, RangedOptionAndValueSaveThreeKeysWithoutVersion) {
    const Json json = Json::parse(write_text(make_nvp("option", RangedOption{0.1f, -100, 100, -0.8f, 0.8f}),
                                             make_nvp("value", RangedValue{20, 0, 100})));
    expect_slider(json["option"], 0.1f, -100, 100);
    expect_slider(json["value"], 20, 0, 100);
}

// The JSON archive writes a type's class version only the first time that type is saved within one
// archive. So cut a holds version 1, while b and c carry none.
TEST(SliderJson, OnlyTheFirstCutCarriesItsVersion) {
    const Json json = Json::parse(
        write_text(make_nvp("a", Cut{0, -20, 30}), make_nvp("b", Cut{100, 30, 120}), make_nvp("c", Cut{1, 2, 3})));
    EXPECT_EQ(keys_of(json["a"]), (Keys{"cereal_class_version", "value", "min", "max"}));
    EXPECT_EQ(json["a"]["cereal_class_version"], 1);
    EXPECT_EQ(keys_of(json["b"]), (Keys{"value", "min", "max"}));
    EXPECT_EQ(keys_of(json["c"]), (Keys{"value", "min", "max"}));
}

// Each float is written as its exact double value. So 0.1f shows its widened digits, whole numbers
// keep a trailing .0 and negative zero keeps its sign.
TEST(SliderJson, FloatsKeepTheirSinglePrecisionValue) {
    const std::string text = write_text(make_nvp("a", RangedValue{0.1f, 3100, -0.0f}));
    EXPECT_NE(text.find("0.10000000149011612"), std::string::npos) << text;
    EXPECT_NE(text.find("3100.0"), std::string::npos) << text;
    EXPECT_NE(text.find("-0.0"), std::string::npos) << text;
}

// The text is searched rather than parsed, since the JSON parser rejects the NaN and Infinity
// tokens.
TEST(SliderJson, NonFiniteValuesAreWrittenUnquoted) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::string text = write_text(make_nvp("a", RangedValue{std::numeric_limits<float>::quiet_NaN(), -inf, inf}));
    EXPECT_NE(text.find("\"value\": NaN"), std::string::npos) << text;
    EXPECT_NE(text.find("\"min\": -Infinity"), std::string::npos) << text;
    EXPECT_NE(text.find("\"max\": Infinity"), std::string::npos) << text;
}

// A default record starts with id_hash at the largest 64-bit value and normalize on, and CLutFile
// writes no version key.
TEST(CLutFileJson, DefaultRecordSavesTenKeysAndNoVersion) {
    const Json json = write_json("profile", CLutFile{});
    EXPECT_EQ(keys_of(json), (Keys{"id", "is_exist", "normalize", "id_hash", "local_path", "cache_dir_path",
                                   "storage_dir_path", "path_hash", "cache_dir_hash", "storage_dir_hash"}));
    EXPECT_EQ(json["id"], "");
    EXPECT_EQ(json["is_exist"], false);
    EXPECT_EQ(json["normalize"], true);
    EXPECT_EQ(json["id_hash"].get<std::uint64_t>(), 18446744073709551615ull);
    for (const char* key : {"path_hash", "cache_dir_hash", "storage_dir_hash"}) {
        EXPECT_EQ(json[key].get<std::uint64_t>(), empty_hash) << key;
    }
}

// set takes the id, then the path. The id holds a quote, a backslash, a tab and control byte 1, so
// each escape form is checked in the raw text before the parsed value is compared.
TEST(CLutFileJson, PathHashesFollowThePathsAndStringsAreEscaped) {
    CLutFile file;
    file.set("a\"b\\c\td\x01", "film/x.cube");
    file.set_cache_dir_path("/cache");
    file.set_storage_dir_path("/store/");
    const std::string text = write_text(make_nvp("profile", file));
    EXPECT_NE(text.find(R"("id": "a\"b\\c\td\u0001")"), std::string::npos) << text;
    const Json json = Json::parse(text)["profile"];
    EXPECT_EQ(json["id"], "a\"b\\c\td\x01");
    // Each hash is fnv1a of the path exactly as given, so the trailing slash of the storage dir is
    // part of its hash.
    EXPECT_EQ(json["path_hash"].get<std::uint64_t>(), quenatix::fnv1a("film/x.cube"));
    EXPECT_EQ(json["cache_dir_hash"].get<std::uint64_t>(), quenatix::fnv1a("/cache"));
    EXPECT_EQ(json["storage_dir_hash"].get<std::uint64_t>(), quenatix::fnv1a("/store/"));
    EXPECT_EQ(json["id_hash"].get<std::uint64_t>(), quenatix::fnv1a(file.id));
}

// Camera is at version 2 and its exposure record at version 0, each written as the first of its
// type in the archive.
TEST(CameraJson, CameraProfileAndExposureInOrder) {
    const Json json = write_json("camera", Camera{});
    EXPECT_EQ(keys_of(json), (Keys{"cereal_class_version", "enabled", "profile", "exposure"}));
    EXPECT_EQ(json["cereal_class_version"], 2);
    EXPECT_EQ(json["enabled"], true);
    EXPECT_EQ(keys_of(json["exposure"]),
              (Keys{"cereal_class_version", "enabled", "compensation", "min", "max", "delim"}));
    EXPECT_EQ(json["exposure"]["cereal_class_version"], 0);
    EXPECT_EQ(json["exposure"]["compensation"], 0.0);
    EXPECT_EQ(json["exposure"]["min"], -3.0);
    EXPECT_EQ(json["exposure"]["max"], 3.0);
    EXPECT_EQ(json["exposure"]["delim"], 4.0);
    // The nested profile saves without a version key, as the standalone CLutFile does.
    EXPECT_EQ(json["profile"].count("cereal_class_version"), 0u);
}

// Defaults of the three correction records. Their versions are 1, 1 and 2, and every slider saves
// only its three keys.
TEST(CorrectionsJson, DefaultRecords) {
    const Json ca = write_json("ca", CAReduction{});
    EXPECT_EQ(keys_of(ca), (Keys{"cereal_class_version", "enabled", "basic_size", "amount", "details"}));
    EXPECT_EQ(ca["cereal_class_version"], 1);
    EXPECT_EQ(ca["enabled"], false);
    EXPECT_EQ(ca["basic_size"], 720.0);
    expect_slider(ca["amount"], 50, 0, 100);
    expect_slider(ca["details"], 50, 0, 100);

    const Json wb = write_json("wb", WhiteBalance{});
    EXPECT_EQ(keys_of(wb), (Keys{"cereal_class_version", "temperature", "tint"}));
    EXPECT_EQ(wb["cereal_class_version"], 1);
    expect_slider(wb["tint"], 0, -100, 100);

    const Json developer = write_json("developer", Developer{});
    EXPECT_EQ(keys_of(developer), (Keys{"cereal_class_version", "enabled", "contrast", "midtone_point",
                                        "color_contrast", "color_boost"}));
    EXPECT_EQ(developer["cereal_class_version"], 2);
    expect_slider(developer["midtone_point"], 0, -50, 50);
    expect_slider(developer["color_contrast"], 100, 0, 100);
}

// At version 1, a Developer saves its present flag under include, in place of a version key, at
// the head of the record.
TEST(CorrectionsJson, DeveloperVersionOneLeadsWithThePresentFlag) {
    Developer developer;
    developer.present = false;
    const Json json = write_json("developer", at_version(developer, 1));
    EXPECT_EQ(keys_of(json), (Keys{"include", "enabled", "contrast", "midtone_point", "color_contrast",
                                   "color_boost"}));
    EXPECT_EQ(json["include"], false);
}

// The film profile is saved first in the archive, so it carries the version; the print medium
// writes the same keys with none.
TEST(FilmJson, FilmProfileAndPrintMedium) {
    Print print;
    const Json json = Json::parse(write_text(make_nvp("film", FilmProfile{}), make_nvp("print", print)));
    const Keys profile_keys{"enabled", "iso_index", "compression_impact", "compression_enabled", "profile",
                            "compensate_paper"};
    Keys film_keys{"cereal_class_version"};
    film_keys.insert(film_keys.end(), profile_keys.begin(), profile_keys.end());
    EXPECT_EQ(keys_of(json["film"]), film_keys);
    EXPECT_EQ(json["film"]["cereal_class_version"], 3);
    EXPECT_EQ(json["film"]["compression_enabled"], true);
    // Version 3 of the film profile writes no opacity key.
    EXPECT_EQ(json["film"].count("opacity"), 0u);
    expect_slider(json["film"]["compression_impact"], 100, 0, 100);

    // the medium follows the film, so it carries no version
    EXPECT_EQ(keys_of(json["print"]["print_media"]), profile_keys);
    // Unlike the film profile, the print medium defaults to compression off.
    EXPECT_EQ(json["print"]["print_media"]["compression_enabled"], false);
}

// Expand writes its nested value as the flat keys value.mode and value.impact, while clipping
// stays a nested object.
TEST(FilmJson, ExpandFlattensItsValueAndNestsClipping) {
    const Json json = write_json("expand", Expand{});
    EXPECT_EQ(keys_of(json), (Keys{"cereal_class_version", "enabled", "auto_enabled", "blacks", "whites",
                                   "value.mode", "value.impact", "clipping"}));
    EXPECT_EQ(json["cereal_class_version"], 2);
    // blacks is the first Cut in this archive, so it alone carries the Cut version; whites carries
    // none.
    EXPECT_EQ(keys_of(json["blacks"]), (Keys{"cereal_class_version", "value", "min", "max"}));
    expect_slider(json["whites"], 100, 30, 120);
    EXPECT_EQ(json["value.mode"], 0);
    EXPECT_EQ(json["value.impact"], 1.0);
    EXPECT_EQ(keys_of(json["clipping"]), (Keys{"low", "high"}));
    // clipping low is checked as the float 0.001f widened to double, not as the decimal 0.001.
    EXPECT_EQ(json["clipping"]["low"].get<double>(), double(0.001f));
}

// Each class version adds keys at the end: 2 adds cineon_print_space, 3 adds print_media and 4
// adds toning. Version 5 writes the same keys as 4. at_version writes no version key, so every
// list starts at enabled.
TEST(PrintJson, KeysFollowTheClassVersion) {
    const Print print;
    const Keys base{"enabled", "print_density", "exposure", "tonal_contrast", "color_density", "saturation",
                    "print_film_emulation", "print_model", "color_head"};
    struct Case {
        std::uint32_t version;
        Keys tail;
    };
    const Case cases[] = {
        {1, {}},
        {2, {"cineon_print_space"}},
        {3, {"cineon_print_space", "print_media"}},
        {4, {"cineon_print_space", "print_media", "toning"}},
        {5, {"cineon_print_space", "print_media", "toning"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Keys expected = base;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(keys_of(write_json("print", at_version(print, c.version))), expected);
    }
}

// The default Print is version 5 with print model 200. Its color head and that head's blending
// each carry their own version, since each is the first of its type in the archive.
TEST(PrintJson, DefaultPrintAndItsSubRecords) {
    const Json json = write_json("print", Print{});
    EXPECT_EQ(json["cereal_class_version"], 5);
    EXPECT_EQ(json["print_density"], 4.0);
    EXPECT_EQ(json["print_model"], 200);
    EXPECT_EQ(keys_of(json["color_head"]), (Keys{"cereal_class_version", "enabled", "yellow", "magenta", "cyan",
                                                 "preserve_exposure", "blending", "preserve_density",
                                                 "colors_gang"}));
    EXPECT_EQ(json["color_head"]["cereal_class_version"], 2);
    EXPECT_EQ(keys_of(json["color_head"]["blending"]), (Keys{"cereal_class_version", "mode", "opacity"}));
    EXPECT_EQ(json["color_head"]["blending"]["cereal_class_version"], 0);
    expect_slider(json["color_head"]["yellow"], 0, -50, 50);
    EXPECT_EQ(keys_of(json["toning"]), (Keys{"cereal_class_version", "enabled", "shadows", "midtones", "highlights"}));
    EXPECT_EQ(json["toning"]["cereal_class_version"], 2);
}

// scale is saved ahead of enabled. The resolution_factor range runs from 100 down to 0, so its
// default of 75 maps to 4.075 in the mapping tests.
TEST(GrainJson, ScaleComesFirstAndTheFactorRangeRunsDown) {
    const Json json = write_json("grain", Grain{});
    EXPECT_EQ(keys_of(json), (Keys{"cereal_class_version", "scale", "enabled", "canvas_size", "amount", "shadows",
                                   "midtones", "highlights", "color", "cluster_size", "rotation", "is_colored",
                                   "is_clustered", "resolution_factor", "resolution_type", "type"}));
    EXPECT_EQ(json["cereal_class_version"], 5);
    expect_slider(json["resolution_factor"], 75, 100, 0);
    expect_slider(json["midtones"], 75, 0, 100);
    EXPECT_EQ(keys_of(json["canvas_size"]), (Keys{"width", "height"}));
    EXPECT_EQ(json["canvas_size"]["width"], 5200.0);
    EXPECT_EQ(json["canvas_size"]["height"], 3100.0);
    EXPECT_EQ(json["cluster_size"].get<double>(), double(1.6f));

    // Version 1 ends at is_clustered and version 2 at resolution_type; the current version adds
    // type after that.
    EXPECT_EQ(keys_of(write_json("grain", at_version(Grain{}, 1))).back(), "is_clustered");
    EXPECT_EQ(keys_of(write_json("grain", at_version(Grain{}, 2))).back(), "resolution_type");
}

// mask_view is written before basic_size, and none of the bloom sub-records writes a version key.
TEST(BloomJson, MaskViewPrecedesBasicSizeAndSubRecordsHaveNoVersion) {
    const Json json = write_json("bloom", Bloom{});
    EXPECT_EQ(keys_of(json), (Keys{"cereal_class_version", "enabled", "mask_view", "basic_size",
                                   "lights_mask_level", "edges_mask", "bloom", "falloff", "saturation", "impact"}));
    EXPECT_EQ(json["cereal_class_version"], 2);
    EXPECT_EQ(keys_of(json["mask_view"]), (Keys{"mode", "level"}));
    EXPECT_EQ(keys_of(json["edges_mask"]), (Keys{"edge_radius", "edge_width", "edge_strength", "details_radius"}));
    EXPECT_EQ(keys_of(json["bloom"]), (Keys{"thresholds", "diffusion_amount", "brightness_amplify", "inverse_mask"}));
    EXPECT_EQ(keys_of(json["bloom"]["thresholds"]), (Keys{"upper_value", "min", "max"}));
    EXPECT_EQ(json["bloom"]["thresholds"]["upper_value"], 80.0);
    EXPECT_EQ(keys_of(json["bloom"]["inverse_mask"]), (Keys{"edge_radius"}));
    EXPECT_EQ(json["bloom"]["inverse_mask"]["edge_radius"], 32.0);
}

// Version 1 writes only the base keys; the current version 3 appends smoothness as the last key.
TEST(HalationJson, SmoothnessClosesTheRecordFromVersionTwo) {
    const Keys base{"enabled", "basic_size", "mask_view", "exposure", "local_diffusion", "hue", "power",
                    "blue_compensation", "global_diffusion", "opacity"};
    Keys current{"cereal_class_version"};
    current.insert(current.end(), base.begin(), base.end());
    current.push_back("smoothness");
    const Json json = write_json("halation", Halation{});
    EXPECT_EQ(keys_of(json), current);
    EXPECT_EQ(json["cereal_class_version"], 3);
    EXPECT_EQ(keys_of(json["exposure"]), (Keys{"threshold", "low", "high"}));
    EXPECT_EQ(json["basic_size"], 1080.0);
    expect_slider(json["power"], 40, 0, 100);
    EXPECT_EQ(keys_of(write_json("halation", at_version(Halation{}, 1))), base);
}

// The gradient pair and the position coordinate save their two members under value0 and value1,
// the names the archive gives to unnamed values.
TEST(VignetteJson, GradientAndCoordUseGeneratedNames) {
    const Json json = write_json("vignette", Vignette{});
    EXPECT_EQ(keys_of(json), (Keys{"cereal_class_version", "enabled", "mask_view", "gradient", "exposure",
                                   "position", "ratio", "opacity"}));
    EXPECT_EQ(keys_of(json["gradient"]), (Keys{"value0", "value1"}));
    expect_slider(json["gradient"]["value0"], 50, 0, 100);
    expect_slider(json["gradient"]["value1"], 100, 0, 100);
    EXPECT_EQ(keys_of(json["position"]), (Keys{"coord", "in_progress"}));
    EXPECT_EQ(keys_of(json["position"]["coord"]), (Keys{"value0", "value1"}));
    EXPECT_EQ(json["position"]["coord"]["value0"], 0.0);
    EXPECT_EQ(json["position"]["in_progress"], false);
    expect_slider(json["exposure"], -0.25f, -2, 2);
}

// All the curves share one type. So only the breath exposure curve, the first one saved in the
// archive, carries version 0. The contrast and color curves and the three gate weave curves hold
// just impact.
TEST(TimeCurveJson, OnlyTheFirstCurveOfAFileCarriesVersionZero) {
    const Json json = Json::parse(write_text(make_nvp("breath", FilmBreath{}), make_nvp("weave", GateWeave{})));
    const Json& breath = json["breath"];
    EXPECT_EQ(keys_of(breath), (Keys{"cereal_class_version", "enabled", "period", "length", "exposure",
                                     "contrast", "color", "impact"}));
    EXPECT_EQ(keys_of(breath["exposure"]), (Keys{"cereal_class_version", "impact"}));
    EXPECT_EQ(breath["exposure"]["cereal_class_version"], 0);
    EXPECT_EQ(keys_of(breath["contrast"]), (Keys{"impact"}));
    EXPECT_EQ(keys_of(breath["color"]), (Keys{"impact"}));

    const Json& weave = json["weave"];
    EXPECT_EQ(keys_of(weave), (Keys{"cereal_class_version", "enabled", "auto_zoom", "period", "length", "scale",
                                    "translate_x", "translate_y", "angle", "translate_curve_x",
                                    "translate_curve_y", "rotate", "impact"}));
    for (const char* curve : {"translate_curve_x", "translate_curve_y", "rotate"}) {
        EXPECT_EQ(keys_of(weave[curve]), (Keys{"impact"})) << curve;
    }
    // The default weave runs with period 3 and length 24, with auto zoom on. The rotate curve's
    // impact is 5 in 0..100.
    EXPECT_EQ(weave["period"], 3);
    EXPECT_EQ(weave["length"], 24);
    EXPECT_EQ(weave["auto_zoom"], true);
    expect_slider(weave["rotate"]["impact"], 5, 0, 100);
}

// Output has no enabled key, and its clipping colors record saves only a version and its switch.
TEST(OutputJson, OutputHasNoEnabledKeyAndClippingOnlyItsSwitch) {
    const Json json = write_json("output", Output{});
    EXPECT_EQ(keys_of(json), (Keys{"cereal_class_version", "false_colors", "opacity", "space_active",
                                   "clipping_colors"}));
    EXPECT_EQ(json["cereal_class_version"], 4);
    EXPECT_EQ(keys_of(json["false_colors"]), (Keys{"cereal_class_version", "enabled", "scale_enabled"}));
    EXPECT_EQ(json["false_colors"]["cereal_class_version"], 3);
    EXPECT_EQ(json["false_colors"]["enabled"], false);
    EXPECT_EQ(json["false_colors"]["scale_enabled"], true);
    EXPECT_EQ(keys_of(json["clipping_colors"]), (Keys{"cereal_class_version", "enabled"}));
    EXPECT_EQ(json["clipping_colors"]["cereal_class_version"], 1);

    // Version 1 saves false_colors and opacity, and version 2 adds space_active. The current
    // version 4 adds clipping_colors.
    EXPECT_EQ(keys_of(write_json("output", at_version(Output{}, 1))), (Keys{"false_colors", "opacity"}));
    EXPECT_EQ(keys_of(write_json("output", at_version(Output{}, 2))),
              (Keys{"false_colors", "opacity", "space_active"}));
}

// Export keys are flat dotted names. Version 3 adds three switches to the version 2 list, version
// 4 adds enabled.overscan, and the current record writes version 4.
TEST(OutputJson, ExportWritesFlatKeysPerVersion) {
    const Keys base{"options.resolution", "enabled.grain", "enabled.bloom", "enabled.halation",
                    "enabled.vignette", "enabled.auto_expand", "enabled.film_breath", "enabled.gate_weave",
                    "enabled.camera_profile"};
    Keys v3 = base;
    for (const char* key : {"enabled.film_damage", "enabled.film_compression", "enabled.developer"}) {
        v3.push_back(key);
    }
    Keys v4 = v3;
    v4.push_back("enabled.overscan");
    EXPECT_EQ(keys_of(write_json("export", at_version(Export{}, 2))), base);
    EXPECT_EQ(keys_of(write_json("export", at_version(Export{}, 3))), v3);

    const Json json = write_json("export", Export{});
    Keys current{"cereal_class_version"};
    current.insert(current.end(), v4.begin(), v4.end());
    EXPECT_EQ(keys_of(json), current);
    EXPECT_EQ(json["cereal_class_version"], 4);
    EXPECT_EQ(json["options.resolution"], 1);
    for (const std::string& key : v4) {
        if (key == "options.resolution") {
            continue;
        }
        // By default only the camera profile, film compression and developer switches are on;
        // every other switch is off.
        const bool on = key == "enabled.camera_profile" || key == "enabled.film_compression" ||
                        key == "enabled.developer";
        EXPECT_EQ(json[key], on) << key;
    }
}

// The expand record is saved first, so its blacks takes the Cut version and the compression white
// point gets none.
TEST(OutputJson, FilmCompressionWhitePointIsACut) {
    const Json json = Json::parse(write_text(make_nvp("expand", Expand{}), make_nvp("fc", FilmCompression{})));
    EXPECT_EQ(keys_of(json["fc"]), (Keys{"cereal_class_version", "enabled", "impact", "white_point", "range",
                                         "color_density"}));
    EXPECT_EQ(json["fc"]["cereal_class_version"], 1);
    // the expand record's black point was the first Cut of the file
    EXPECT_EQ(keys_of(json["fc"]["white_point"]), (Keys{"value", "min", "max"}));
    expect_slider(json["fc"]["white_point"], 100, 50, 120);
    expect_slider(json["fc"]["range"], 30, 0, 100);
}

// The first patch carries the version, and the default second patch writes none. amount_factor is
// set but does not appear among the saved keys.
TEST(PatchStateJson, SavedKeysSkipTheUnsavedFields) {
    PatchState first;
    first.id = "dust";
    first.name = "Dust";
    first.amount_factor = 0.5f;
    const Json json = Json::parse(write_text(make_nvp("a", first), make_nvp("b", PatchState{})));
    EXPECT_EQ(keys_of(json["a"]), (Keys{"cereal_class_version", "enabled", "id", "name", "amount", "opacity",
                                        "scale", "size_balance", "negative_balance", "chromaticity"}));
    EXPECT_EQ(json["a"]["cereal_class_version"], 2);
    EXPECT_EQ(json["a"]["id"], "dust");
    // The amount slider runs 0..128, unlike scale's 0..100.
    expect_slider(json["a"]["amount"], 4, 0, 128);
    expect_slider(json["a"]["scale"], 50, 0, 100);
    EXPECT_EQ(json["b"].count("cereal_class_version"), 0u);
}

// The tool pages store the value at the chosen option's index.
TEST(Options, ChoiceValuesMatchTheRecordDefaults) {
    // Names and values are parallel lists: the name at an index labels the value stored at that
    // index, so the lists must stay the same length.
    EXPECT_EQ(OrientationNames.front(), "Vertical");
    EXPECT_EQ(OrientationValues.front(), 0);
    EXPECT_EQ(LutSizeNames[1], "Normal (33x33x33)");
    // Index 1, the 33x33x33 size, holds the same value a default Export saves for its resolution.
    EXPECT_EQ(LutSizeValues[1], Export{}.options.resolution);
    for (const auto& [names, values] : {std::pair{&ColorModeNames, &ColorModeValues},
                                        std::pair{&PerforationModeNames, &PerforationModeValues},
                                        std::pair{&OrientationNames, &OrientationValues},
                                        std::pair{&LutSizeNames, &LutSizeValues}}) {
        EXPECT_EQ(names->size(), values->size());
    }
}

} // namespace
