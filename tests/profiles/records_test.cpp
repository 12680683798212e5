// Catalogue records in their MessagePack form, and the colour-chart reference tables.
#include <gtest/gtest.h>

#include "profiles/colour_charts.h"
#include "profiles/profile_info.h"

namespace quenatix::test {
namespace {

using namespace quenatix::platform;
using nlohmann::json;

// These are the eight keys the film reader requires; FilmRecordKeys removes each in turn and
// expects out_of_range.
json required_film_keys() {
    return {{"id", "x"}, {"author", "a"}, {"caption", "c"}, {"maintainer", "m"},
            {"revision", 2}, {"url", "u"}, {"file_size", 3}, {"datetime", 1}};
}

TEST(CatalogueRecords, FilmRecordRoundTripsThroughMessagePack) {
    film::ProfileInfo record;
    record.id = "kodak";
    record.url = "https://example.invalid/k";
    // 2^40 does not fit in 32 bits. It and the negative and non-default values below check that
    // sign, width and booleans survive the round trip.
    record.file_size = 1ull << 40;
    record.revision = -3;
    record.updated_at = -5;
    record.local_path = "/LUTs/film/k.xmp";
    record.caption = "Kodak";
    record.description = "d";
    record.author = "a";
    record.maintainer = "m";
    record.tags = "t1,t2";
    record.is_published = true;
    record.is_photo_enabled = false;
    record.is_video_enabled = false;
    record.download_count = 7;
    record.datetime = 1700000000;
    record.iso_index = 250;
    record.expand_mode = 2;
    record.expand_impact = 0.75f;
    record.color_type = 3;
    record.film_type = -1;
    record.exports_count = 9;
    record.exports_files = 4;
    const film::ProfileInfo back =
        film::ProfileInfo::from_json(decode_record(encode_record(film::ProfileInfo::to_json(record))));
    // Comparing the to_json of both records covers every serialised field at once, and the single
    // fields are then checked directly.
    EXPECT_EQ(film::ProfileInfo::to_json(back), film::ProfileInfo::to_json(record));
    EXPECT_EQ(back.file_size, record.file_size);
    EXPECT_EQ(back.revision, -3);
    EXPECT_EQ(back.expand_impact, 0.75f);
    EXPECT_EQ(back.exports_files, 4u);
    EXPECT_FALSE(back.is_video_enabled);
    EXPECT_EQ(film::ProfileInfo::assign(record).tags, "t1,t2");
}

TEST(CatalogueRecords, FilmRecordKeys) {
    const film::ProfileInfo minimal = film::ProfileInfo::from_json(required_film_keys());
    // Absent optional keys take these defaults: photo and video default to enabled, while
    // published defaults to off.
    EXPECT_EQ(minimal.expand_mode, -1);
    EXPECT_EQ(minimal.expand_impact, 0.0f);
    EXPECT_FALSE(minimal.is_published);
    EXPECT_TRUE(minimal.is_photo_enabled);
    EXPECT_TRUE(minimal.is_video_enabled);
    EXPECT_EQ(minimal.updated_at, 0);
    for (const char* key : {"id", "author", "caption", "maintainer", "revision", "url", "file_size", "datetime"}) {
        json without = required_film_keys();
        without.erase(key);
        EXPECT_THROW(film::ProfileInfo::from_json(without), json::out_of_range) << key;
    }
    json wrong = required_film_keys();
    // An integer where a boolean is expected throws type_error rather than being converted, and so
    // does a top-level array.
    wrong["is_published"] = 1;
    EXPECT_THROW(film::ProfileInfo::from_json(wrong), json::type_error);
    EXPECT_THROW(film::ProfileInfo::from_json(json::array()), json::type_error);
}

TEST(CatalogueRecords, CameraRecordsReadWhatIsThere) {
    // Camera records fill only the keys present, so an empty object and even the number 42 give
    // default records. A present key of the wrong type still throws.
    EXPECT_EQ(camera::VendorInfo::from_json(decode_record(encode_record(json::object()))).name, "");
    const camera::ModelInfo model = camera::ModelInfo::from_json({{"id", "m"}, {"formats", {"a", "b"}}});
    EXPECT_EQ(model.formats, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(camera::ModelInfo::from_json(camera::ModelInfo::to_json(model)).id, "m");
    const camera::ProfileInfo profile = camera::ProfileInfo::from_json(json(42));
    EXPECT_EQ(profile.id, "");
    EXPECT_TRUE(profile.is_video_enabled);
    EXPECT_THROW(camera::ProfileInfo::from_json({{"vendor_id", 5}}), json::type_error);
}

TEST(CatalogueRecords, ColumnMustHoldExactlyOneValue) {
    std::vector<std::uint8_t> data = encode_record({{"id", "v"}});
    EXPECT_NO_THROW(decode_record(data));
    // 0xc0 is MessagePack nil, a second value after the record, so decoding must refuse it.
    data.push_back(0xc0);
    EXPECT_THROW(decode_record(data), json::parse_error);
    // Dropping three bytes removes the nil and cuts two bytes off the record itself, leaving it
    // incomplete.
    data.resize(data.size() - 3);
    EXPECT_THROW(decode_record(data), json::parse_error);
    EXPECT_THROW(decode_record({}), json::parse_error);
}

// The MessagePack of the JSON object with its "description" padded to make exactly `size` bytes.
std::vector<std::uint8_t> padded_to(json object, std::size_t size) {
    object["description"] = "";
    // If the object with an empty description encodes to E bytes, a description of L ≥ 65536
    // characters adds L + 4. So L = size - E - 4 gives exactly size, which holds only while size -
    // E - 4 reaches 65536.
    const std::size_t empty = encode_record(object).size();
    // a text of 64 KiB or more has a 5-byte header, the empty one a 1-byte one
    object["description"] = std::string(size - empty - 4, 'd');
    return encode_record(object);
}

TEST(CatalogueRecords, ColumnLargerThanAnyRecordIsRefused) {
    // A record of exactly max_record_bytes must still decode, so the bound is inclusive.
    const std::vector<std::uint8_t> largest = padded_to(required_film_keys(), max_record_bytes);
    ASSERT_EQ(largest.size(), max_record_bytes);
    EXPECT_EQ(film::ProfileInfo::from_json(decode_record(largest)).id, "x");
    const std::vector<std::uint8_t> over = padded_to(required_film_keys(), max_record_bytes + 1);
    ASSERT_EQ(over.size(), max_record_bytes + 1);
    // Only parse_error is caught here; any other exception type escapes and fails the test.
    try {
        decode_record(over);
        ADD_FAILURE() << "a record over the bound was decoded";
    } catch (const json::parse_error& e) {
        EXPECT_NE(std::string(e.what()).find("larger than any record"), std::string::npos) << e.what();
    }
}

TEST(ColourCharts, ShapesAndReferenceRows) {
    const std::vector<ColourChartEntry>& charts = colour_charts();
    ASSERT_EQ(charts.size(), 3u);
    const struct {
        const char* label;
        std::size_t rows;
        std::size_t patches;
    } shapes[] = {{"SG140, R0 (Trelo Lab)", 10, 14}, {"SG96, R0 (Trelo Lab)", 8, 12}, {"CC24 Passport", 4, 6}};
    // Charts are checked in catalogue order: label, row count and, in every row, the patch count.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(charts[i].label, shapes[i].label);
        ASSERT_EQ(charts[i].table->size(), shapes[i].rows) << shapes[i].label;
        for (const auto& row : *charts[i].table) EXPECT_EQ(row.size(), shapes[i].patches) << shapes[i].label;
        // placeholder rows are marked and hold mid grey
        for (std::size_t r = charts[i].reference_rows; r < shapes[i].rows; ++r)
            for (const auto& patch : (*charts[i].table)[r]) EXPECT_EQ(patch[0], 50.0f) << shapes[i].label << r;
    }
    // Only the first reference_rows rows hold measured values: 2 of 10 in the 140-patch chart, 1
    // of 8 in the 96-patch chart and all 4 in the 24-patch chart.
    EXPECT_EQ(charts[0].reference_rows, 2u);
    EXPECT_EQ(charts[1].reference_rows, 1u);
    EXPECT_EQ(charts[2].reference_rows, 4u);

    const struct {
        const ColourChart* table;
        std::size_t row, patch;
        float l, a, b;
    } spots[] = {
        {&colour_chart_24, 0, 0, 32.32f, 18.28f, 22.41f},  {&colour_chart_24, 1, 3, 22.83f, 27.79f, -25.43f},
        {&colour_chart_24, 2, 5, 47.90f, -31.56f, -30.85f}, {&colour_chart_24, 3, 5, 18.29f, -0.40f, -1.39f},
        {&colour_chart_140, 0, 8, 8.10f, 0.19f, -0.93f},    {&colour_chart_140, 0, 13, 96.79f, -0.67f, 1.97f},
        {&colour_chart_140, 1, 1, 33.02f, 52.00f, -10.30f}, {&colour_chart_140, 1, 12, 42.52f, 63.55f, 11.43f},
        {&colour_chart_96, 0, 0, 33.15f, 51.09f, -9.76f},   {&colour_chart_96, 0, 11, 42.38f, 64.33f, 12.64f},
    };
    // The comparison is exact, so each table entry must be the float nearest the same decimal
    // value written here.
    for (const auto& s : spots) {
        const math::float3& patch = (*s.table)[s.row][s.patch];
        EXPECT_EQ(patch[0], s.l);
        EXPECT_EQ(patch[1], s.a);
        EXPECT_EQ(patch[2], s.b);
    }
}

} // namespace
} // namespace quenatix::test
