// Record defaults that the saved form does not show, the profile reference's copy rules, and
// reading records back from preset text.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "json_support.h"

namespace {

using namespace quenatix::states;
using cereal::make_nvp;
using state_test::read_text;
using state_test::write_text;

// Checks CLutFile's copy, move and assignment rules, the in-memory defaults of several records
// that saved text never carries, and how read_text fills records from preset JSON. Copy
// construction keeps id_hash as stored, copy assignment recomputes it from id with fnv1a, and
// get_path joins storage_dir_path and local_path with no separator. The reading tests show three
// things: some sliders take only value from the file, members that a class version does not list
// keep or regain their defaults, and a key missing for the given version throws cereal::Exception.
// expect_round_trip ties writing to reading, because reading a record's text into a default record
// must reproduce that text.
constexpr std::uint64_t all_ones = 18446744073709551615ull;
// The id_hash that copy assignment from a default-constructed record leaves. It differs from
// all_ones, so the test can tell rehashing apart from copying.
constexpr std::uint64_t empty_hash = 14695981039346656037ull;

// Plain record handed to assign_record. The test checks that its id and local_path are taken over
// while the target's storage_dir_path stays.
struct FakeProfileInfo {
    std::string id;
    std::string local_path;
    int database_version = 3;
};

TEST(CLutFile, CopyConstructionKeepsTheHashAndAssignmentRehashes) {
    const CLutFile fresh;
    // A default record carries the all-ones hash rather than a hash of its id, and copy
    // construction keeps that value unchanged.
    EXPECT_EQ(fresh.id_hash, all_ones);
    const CLutFile copied(fresh);
    EXPECT_EQ(copied.id_hash, all_ones);
    CLutFile assigned;
    // A distinct value set first, so the check below shows that assignment overwrote it instead of
    // leaving it.
    assigned.id_hash = 42;
    assigned = fresh;
    // Assignment recomputes id_hash from the source's id, so the default source's all-ones value
    // does not come across.
    EXPECT_EQ(assigned.id_hash, empty_hash);

    CLutFile source;
    source.id = "kodak";
    source.id_hash = 7; // stale on purpose
    source.is_exist = true;
    source.normalize = false;
    source.local_path = "a.cube";
    source.cache_dir_path = "/c";
    source.storage_dir_path = "/s";
    CLutFile target;
    target = source;
    // The stale 7 is discarded because assignment hashes "kodak" afresh, while the copy
    // constructed on the next line keeps 7 as stored.
    EXPECT_EQ(target.id_hash, quenatix::fnv1a("kodak"));
    EXPECT_EQ(CLutFile(source).id_hash, 7u);
    EXPECT_TRUE(target.is_exist);
    EXPECT_FALSE(target.normalize);
    // get_path concatenates the two strings as they stand: "/s" + "a.cube" gives "/sa.cube".
    EXPECT_EQ(target.get_path(), "/sa.cube");
    EXPECT_EQ(target.get_cache_dir_path(), "/c");
}

TEST(CLutFile, MovingCopies) {
    CLutFile source;
    source.set("film-1", "luts/film-1.cube");
    // This record has no real move: moving constructs a copy and leaves the source's fields
    // intact, which the checks below rely on.
    CLutFile moved(std::move(source));
    EXPECT_EQ(moved.id, "film-1");
    EXPECT_EQ(source.id, "film-1"); // NOLINT: a move is a copy for this record
    CLutFile target;
    target = std::move(moved);
    EXPECT_EQ(moved.local_path, "luts/film-1.cube"); // NOLINT
}

TEST(CLutFile, PathsAndRecordAssignment) {
    CLutFile file;
    file.set_storage_dir_path("/home/u/store");
    // set fills id and local_path and hashes the id, while a storage_dir_path set before it
    // survives.
    file.set("id-1", "film/lut.cube");
    EXPECT_EQ(file.id_hash, quenatix::fnv1a("id-1"));
    EXPECT_EQ(file.get_id(), "id-1");
    // no separator is inserted
    EXPECT_EQ(file.get_path(), "/home/u/storefilm/lut.cube");

    // assign_record copies id and local_path from the given record and rehashes the id. It leaves
    // the storage directory untouched.
    file.assign_record(FakeProfileInfo{"portra-400", "LUTs/film/portra.qlut"});
    EXPECT_EQ(file.id, "portra-400");
    EXPECT_EQ(file.id_hash, quenatix::fnv1a("portra-400"));
    EXPECT_EQ(file.local_path, "LUTs/film/portra.qlut");
    EXPECT_EQ(file.storage_dir_path, "/home/u/store");
}

TEST(RecordDefaults, UnsavedFieldsAndPresentFlags) {
    // Of these five records only Vignette is present by default; the other four start absent.
    EXPECT_TRUE(Vignette{}.present);
    EXPECT_FALSE(FilmBreath{}.present);
    EXPECT_FALSE(GateWeave{}.present);
    EXPECT_FALSE(Blur{}.present);
    EXPECT_FALSE(ColorChecker{}.present);

    const ClippingColors clipping;
    // Clipping thresholds are fractions of 255: 5/255 is about 0.0196 and 250/255 about 0.980.
    EXPECT_EQ(clipping.low, 5.0f / 255.0f);
    EXPECT_EQ(clipping.high, 250.0f / 255.0f);

    const FilmProfile film;
    EXPECT_TRUE(film.compression_enabled);
    // The film opacity slider starts at 100 with a target_max of 1.0. The target fields never
    // appear in saved text, as the slider reading test shows.
    EXPECT_EQ(film.opacity.value, 100.0f);
    EXPECT_EQ(film.opacity.target_max, 1.0f);
    // Film and print medium share FilmProfile but differ in default: compression is on for film
    // and off for the print medium, whose profile normalizes.
    EXPECT_FALSE(Print{}.print_media.compression_enabled);
    EXPECT_TRUE(Print{}.print_media.profile.normalize);

    const Blur blur;
    EXPECT_TRUE(blur.gang);
    EXPECT_EQ(blur.red_radius.max, 120.0f);
    EXPECT_EQ(ColorChecker{}.chart_type, 0);

    const PatchState patch;
    EXPECT_EQ(patch.amount_factor, 1.0f);
    // reference_width defaults to 3840 and all four vary flags start set.
    EXPECT_EQ(patch.reference_width, 3840u);
    EXPECT_TRUE(patch.transform_flags.vary_scale_y && patch.transform_flags.vary_scale_x &&
                patch.transform_flags.vary_warp && patch.transform_flags.vary_rotation);
}

TEST(PresetReading, GrainKeepsItsSliderRangesAndResetsMissingMembers) {
    const std::string text = R"({"grain": {
        "cereal_class_version": 2,
        "scale": {"value": 10.0, "min": 0.0, "max": 5.0},
        "enabled": false,
        "canvas_size": {"width": 100.0, "height": 50.0},
        "amount": {"value": 33.0, "min": 1.0, "max": 99.0},
        "shadows": {"value": 1.0, "min": 0.0, "max": 100.0},
        "midtones": {"value": 2.0, "min": 0.0, "max": 100.0},
        "highlights": {"value": 3.0, "min": 0.0, "max": 100.0},
        "color": {"value": 4.0, "min": 0.0, "max": 100.0},
        "cluster_size": 2.0, "rotation": 0.5, "is_colored": false, "is_clustered": false,
        "resolution_factor": {"value": 40.0, "min": 0.0, "max": 100.0},
        "resolution_type": 1
    }})";
    Grain grain;
    // Sets a non-default type before reading. The text is version 2, which lists no "type", so the
    // reset must bring back 0.
    grain.type = 1; // version 2 has no "type": the reset puts back the default
    read_text(text, "grain", grain);

    EXPECT_EQ(grain.scale.value, 10.0f);
    // scale keeps its own range of 1 to 48 instead of the file's 0 to 5. Only the value 10 comes
    // from the file, and the target range of 1 to 2.5 stays.
    EXPECT_EQ(grain.scale.min, 1.0f);
    EXPECT_EQ(grain.scale.max, 48.0f);
    EXPECT_EQ(grain.scale.target_min, 1.0f);
    EXPECT_EQ(grain.scale.target_max, 2.5f);
    EXPECT_EQ(grain.resolution_factor.value, 40.0f);
    // resolution_factor's in-memory range is reversed, with min 100 and max 0, and reading does
    // not replace it with the file's 0 and 100.
    EXPECT_EQ(grain.resolution_factor.min, 100.0f);
    EXPECT_EQ(grain.resolution_factor.max, 0.0f);
    EXPECT_EQ(grain.resolution_factor.target_min, 0.1f);
    EXPECT_EQ(grain.resolution_factor.target_max, 16.0f);
    // plain ranged values take their whole triple from the file
    EXPECT_EQ(grain.amount.value, 33.0f);
    EXPECT_EQ(grain.amount.min, 1.0f);
    EXPECT_FALSE(grain.enabled);
    EXPECT_EQ(grain.canvas_size.width, 100.0f);
    EXPECT_EQ(grain.resolution_type, 1);
    EXPECT_EQ(grain.type, 0);
}

TEST(PresetReading, HalationVersionOneLeavesSmoothnessAlone) {
    Halation written;
    written.enabled = true;
    written.power.value = 77;
    written.smoothness.value = 99; // not written at version 1
    // at_version writes the record as class version 1, so smoothness is left out of the text.
    const std::string text = write_text(make_nvp("halation", state_test::at_version(written, 1)));
    // give the object the version a version-1 preset carries
    std::string preset = text;
    // Inserts the version key right after the brace that opens the halation object, so the reader
    // sees version 1 and skips smoothness.
    preset.replace(preset.find('{', preset.find("\"halation\"")), 1, "{\"cereal_class_version\": 1,");

    Halation read;
    // Sentinel that reading must leave untouched, since version-1 text has no smoothness.
    read.smoothness.value = 12;
    read_text(preset, "halation", read);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.power.value, 77.0f);
    EXPECT_EQ(read.smoothness.value, 12.0f);
}

TEST(PresetReading, SlidersReadOnlyValueMinMax) {
    // Brace order is value, min, max, target_min, target_max, as the checks below confirm.
    RangedOption option{0, 0, 1, 5, 6};
    read_text(R"({"o": {"value": 3.0, "min": 2.0, "max": 4.0}})", "o", option);
    EXPECT_EQ(option.value, 3.0f);
    EXPECT_EQ(option.min, 2.0f);
    EXPECT_EQ(option.max, 4.0f);
    EXPECT_EQ(option.target_min, 5.0f);
    EXPECT_EQ(option.target_max, 6.0f);
}

TEST(PresetReading, MissingKeyOfTheVersionIsAnError) {
    Bloom bloom;
    // Version 2 of Bloom expects more keys than "enabled", so the reader throws instead of
    // defaulting the rest.
    EXPECT_THROW(read_text(R"({"bloom": {"cereal_class_version": 2, "enabled": true}})", "bloom", bloom),
                 cereal::Exception);
}

// Records with every saved field changed read back into defaults write the same text again.
template <class T>
void expect_round_trip(const T& record) {
    const std::string text = write_text(make_nvp("r", record));
    // Reading into a value-initialized T means any field the text fails to restore shows up as a
    // difference in the rewritten text.
    T read{};
    read_text(text, "r", read);
    EXPECT_EQ(write_text(make_nvp("r", read)), text);
}

TEST(PresetReading, RecordsReadBackWhatTheyWrote) {
    Bloom bloom;
    bloom.enabled = true;
    // mask_view is brace-initialized as mode, then level.
    bloom.mask_view = {true, 0.25f};
    bloom.bloom.thresholds.value = 61;
    bloom.bloom.inverse_mask.edge_radius = 9;
    bloom.edges_mask.edge_width = 1.5f;
    bloom.impact.value = 12;
    expect_round_trip(bloom);

    Vignette vignette;
    vignette.gradient.half_width.value = 3;
    vignette.position.coord = {0.25f, -0.5f};
    vignette.position.in_progress = true;
    expect_round_trip(vignette);

    GateWeave weave;
    weave.translate_x = 0.125f;
    weave.rotate.impact.value = 44;
    weave.period = 9;
    expect_round_trip(weave);

    Print print;
    // Gives a CLutFile nested two levels down an id and path, so its hashes and strings must
    // survive the round trip.
    print.print_media.profile.set("p", "x.cube");
    print.color_head.blending.mode = 3;
    print.toning.enabled = true;
    print.cineon_print_space = true;
    expect_round_trip(print);

    Export options;
    options.options.resolution = 0;
    options.enabled.overscan = true;
    options.enabled.developer = false;
    expect_round_trip(options);

    Output output;
    output.space_active = false;
    output.clipping_colors.enabled = true;
    expect_round_trip(output);

    Expand expand;
    expand.blacks.value = 30;
    expand.clipping.high = 0.5f;
    expand.value.mode = 1;
    expect_round_trip(expand);

    Camera camera;
    camera.exposure.compensation = 0.5f;
    camera.profile.set("cam", "c.cube");
    expect_round_trip(camera);
}

} // namespace
