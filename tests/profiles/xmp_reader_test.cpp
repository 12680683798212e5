// The camera and film profile readers on packets written by our fixture generator: the keys Exiv2 gives,
// the exact image bytes and attributes, the film reader's one cipher chain, the attribute getters and
// the errors of unreadable files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "profile_fixture.h"
#include "profile_test_support.h"
#include "profiles/blowfish.h"
#include "profiles/clut_xmp_file.h"
#include "profiles/mlut_xmp_file.h"
#include "profiles/xmp_packet.h"
#include "profiles/xmp_profile_reader.h"
#include "state/global_settings.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

using Texts = std::map<std::string, std::string>;

// Null values become "<null>" so they compare as text, and the ordered map lets whole attribute
// sets be compared whatever order they were read in.
Texts texts_of(const XmpAttributeMap& attributes) {
    Texts texts;
    for (const auto& [key, value] : attributes) texts[key] = value ? value->toString() : "<null>";
    return texts;
}

const std::string attributes_root = "Xmp.Quenatix.mlutAttributes.undo";
const std::string luts_root = "Xmp.Quenatix.mlutClutList.undo";

// What Exiv2 adds beside the values: the array and structure entries and the language qualifiers.
Texts structure_entries(bool with_attributes, int items) {
    // For example, attributes with 2 items give 2 attribute entries, 3 list entries and 2 xml:lang
    // qualifiers.
    Texts texts;
    if (with_attributes) {
        texts[attributes_root] = "type=\"Seq\"";
        texts[attributes_root + "[1]"] = "type=\"Struct\"";
    }
    if (items) {
        texts[luts_root] = "type=\"Seq\"";
        texts[luts_root + "[1]"] = "type=\"Struct\"";
        texts[luts_root + "[1]/rdf:clutList"] = "type=\"Seq\"";
    }
    for (int n = 1; n <= items; ++n) texts[lut_key(n) + "/?xml:lang"] = "x-default";
    return texts;
}

class ProfileReaders : public ::testing::Test {
protected:
    TempDir dir;
    // These are three distinct images: two 8 x 8 tables that differ only by tint, and one 27 x 27
    // table.
    const Bytes first = clut_png(2, 0);
    const Bytes second = clut_png(2, 40);
    const Bytes third = clut_png(3, 80);
};

TEST_F(ProfileReaders, ExivGivesPerItemKeysForLanguageQualifiedItems) {
    const std::string packet = profile_packet(make_fixture({{"nsid", "k"}}, {first, second}));
    Exiv2::XmpData data;
    // decode_xmp_packet returns 0 on success. Keys come in document order, with each container
    // before its members.
    ASSERT_EQ(decode_xmp_packet(packet, data), 0);
    std::vector<std::string> keys;
    for (const Exiv2::Xmpdatum& datum : data) keys.push_back(datum.key());
    const std::vector<std::string> expected = {
        attributes_root,
        attributes_root + "[1]",
        attribute_key("nsid"),
        luts_root,
        luts_root + "[1]",
        luts_root + "[1]/rdf:clutList",
        lut_key(1),
        lut_key(1) + "/?xml:lang",
        lut_key(2),
        lut_key(2) + "/?xml:lang",
    };
    // Each language-qualified item gives its own key, followed by its qualifier key.
    EXPECT_EQ(keys, expected);
}

TEST_F(ProfileReaders, CameraFileGivesItsImageAndAttributes) {
    const std::string path = dir.file("camera.xmp");
    write_profile(path, make_fixture({{"nsid", "arri-logc"}, {"nscaption", "LogC & more"}}, {first}));
    const Result<CLutXmpFile> record = load_clut_xmp(path, profile_payload_key, "");
    ASSERT_TRUE(record) << record.error().message();
    EXPECT_EQ(record->path, path);
    // The cache argument is empty here, and cache_dir echoes it.
    EXPECT_EQ(record->cache_dir, "");
    EXPECT_EQ(record->clut, first);
    Texts expected = structure_entries(true, 1);
    expected[attribute_key("nsid")] = "arri-logc";
    expected[attribute_key("nscaption")] = "LogC & more";
    // The escaped '&' comes back as written. Item 1, taken as the LUT, is not among the
    // attributes, while its qualifier is.
    EXPECT_EQ(texts_of(record->attributes), expected);
}

TEST_F(ProfileReaders, CameraFileReadsOnlyItemOneAsItsLut) {
    const std::string path = dir.file("camera.xmp");
    ProfileFixture fixture = make_fixture({}, {first});
    // A second item after the LUT shows that the camera reader takes only item 1.
    fixture.extra_items = {"QUJD"};
    write_profile(path, fixture);
    const Result<CLutXmpFile> record = load_clut_xmp(path, profile_payload_key, "");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->clut, first);
    // Only item 1 is deciphered; item 2 stays an attribute with its text as written.
    Texts expected = structure_entries(false, 2);
    expected[lut_key(2)] = "QUJD";
    EXPECT_EQ(texts_of(record->attributes), expected);
}

TEST_F(ProfileReaders, WithoutKeyTheLutTextIsAnAttribute) {
    const std::string path = dir.file("camera.xmp");
    ProfileFixture fixture = make_fixture({}, {first});
    // The item is one unbroken line, so the stored text equals base64_encode(..., 0) with no
    // breaks to strip.
    fixture.line_length = 0;
    write_profile(path, fixture);
    // With an empty key nothing is deciphered: clut stays empty and item 1 remains an attribute.
    const Result<CLutXmpFile> record = load_clut_xmp(path, {}, "");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->clut.empty());
    Blowfish cipher(profile_payload_key);
    Bytes enciphered;
    cipher.encrypt(first, enciphered);
    EXPECT_EQ(texts_of(record->attributes).at(lut_key(1)), base64_encode(enciphered, 0));
}

TEST_F(ProfileReaders, FilmFileGivesThreeLutsOfOneChain) {
    const std::string path = dir.file("film.xmp");
    ProfileFixture fixture = make_fixture({{"nsid", "k250"}}, {first, second, third});
    fixture.extra_items = {"REVG"};
    write_profile(path, fixture);
    const Result<MLutXmpFile> record = load_mlut_xmp(path, profile_payload_key, "");
    ASSERT_TRUE(record) << record.error().message();
    ASSERT_EQ(record->clut_list.size(), 3u);
    EXPECT_EQ(record->clut_list[0], first);
    EXPECT_EQ(record->clut_list[1], second);
    EXPECT_EQ(record->clut_list[2], third);
    // The film reader takes items 1 to 3 as its LUTs and leaves item 4 among the attributes with
    // its text.
    Texts expected = structure_entries(true, 4);
    expected[attribute_key("nsid")] = "k250";
    expected[lut_key(4)] = "REVG";
    EXPECT_EQ(texts_of(record->attributes), expected);
}

TEST_F(ProfileReaders, FilmItemsDecipheredOneByOneLoseTheirFirstBlock) {
    // Items enciphered each from the initialisation vector, as a reader with a fresh object per item
    // would expect: the chained reader gets the first block of item 2 wrong and the rest right.
    std::vector<Bytes> separate;
    // Each encipher_chain call builds its own cipher, so each image starts the chain anew.
    for (const Bytes& image : {first, second}) separate.push_back(encipher_chain({image}, profile_payload_key)[0]);
    ProfileFixture fixture = make_fixture({}, {});
    for (const Bytes& enciphered : separate) fixture.extra_items.push_back(base64_encode(enciphered, 76));
    const std::string path = dir.file("film.xmp");
    write_profile(path, fixture);
    // The chained reader deciphers both items as one stream, as if item 2 continued item 1's
    // chain.
    const Result<MLutXmpFile> record = load_mlut_xmp(path, profile_payload_key, "");
    ASSERT_TRUE(record);
    ASSERT_EQ(record->clut_list.size(), 2u);
    EXPECT_EQ(record->clut_list[0], first);
    ASSERT_EQ(record->clut_list[1].size(), second.size());
    // Only the first 8 bytes, one block, differ; every later block deciphers correctly, and the
    // sizes match.
    EXPECT_NE(Bytes(record->clut_list[1].begin(), record->clut_list[1].begin() + 8),
              Bytes(second.begin(), second.begin() + 8));
    EXPECT_EQ(Bytes(record->clut_list[1].begin() + 8, record->clut_list[1].end()), Bytes(second.begin() + 8, second.end()));
}

TEST_F(ProfileReaders, AttributeGetters) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::string path;
        std::int32_t mode;
        float impact;
        std::string id;
    } cases[] = {
        {"defaults, id from a backslash path", {}, "C:\\LUTs\\film\\Night Stock.xmp", 0, 1.0f, "Night Stock"},
        {"id from a slash path", {}, "/LUTs/film/Night Stock.xmp", 0, 1.0f, "Night Stock"},
        {"caption", {{"nscaption", "Night"}}, "/f/x.xmp", 0, 1.0f, "Night"},
        {"empty id wins", {{"nsid", ""}, {"nscaption", "Night"}}, "/f/x.xmp", 0, 1.0f, ""},
        {"expand settings", {{"nsexpandBlendingMode", "2"}, {"nsexpandImpact", "0.25"}}, "/f/x.xmp", 2, 0.25f, "x"},
        {"no file name", {}, "/f/", 0, 1.0f, ""},
    };
    // Absent attributes give mode 0 and impact 1. The id comes from nsid even when it is empty,
    // else from nscaption, else from the file name without extension after either kind of slash.
    // It is empty when the path ends in a separator.
    for (const auto& c : cases) {
        // parse_mlut_xmp reads the packet from memory, and the path given here feeds the id.
        const Result<MLutXmpFile> record = parse_mlut_xmp(profile_packet(make_fixture(c.attributes, {})),
                                                          profile_payload_key, c.path, "");
        ASSERT_TRUE(record) << c.name;
        EXPECT_EQ(record->get_expand_blending_mode(), c.mode) << c.name;
        EXPECT_FLOAT_EQ(record->get_expand_impact(), c.impact) << c.name;
        EXPECT_EQ(record->get_id(), c.id) << c.name;
        // An absent attribute gives nullptr rather than an empty value.
        EXPECT_EQ(record->get_attribute("missing"), nullptr) << c.name;
    }
}

TEST_F(ProfileReaders, FilesThatCannotBeReadOrParsed) {
    const std::string garbled = dir.file("garbled.xmp");
    write_text(garbled, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><oops></x:xmpmeta>");
    const std::string cut = dir.file("cut.xmp");
    const std::string whole = profile_packet(make_fixture({{"nsid", "a"}}, {first}));
    // Half the packet stops inside an element, so the file opens but fails to parse (604).
    write_text(cut, whole.substr(0, whole.size() / 2));
    const std::string empty = dir.file("empty.xmp");
    write_text(empty, "");
    // no writer ever comes: a read that waited for one would hang here
    const std::string fifo = dir.file("fifo.xmp");
    // mkfifo returns 0 on success; the test itself never opens the fifo.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        int code;
        std::string text;
    } cases[] = {
        {"missing", dir.file("none.xmp"), 602, "could not be opened or found"},
        {"a folder", dir.path(), 602, "could not be opened or found"},
        {"a fifo", fifo, 602, "could not be opened or found"},
        {"garbled", garbled, 604, "could not be parsed"},
        {"cut in the middle", cut, 604, "could not be parsed"},
    };
    // Both readers must fail the same way in every case: 602 for a missing path, a folder or a
    // fifo, and 604 for text that does not parse. Their messages differ only by clut or mlut.
    for (const auto& c : cases) {
        const Result<CLutXmpFile> camera = load_clut_xmp(c.path, profile_payload_key, dir.path());
        ASSERT_FALSE(camera) << c.name;
        EXPECT_EQ(camera.error().value(), c.code) << c.name;
        EXPECT_EQ(camera.error().message(), "Quenatix error: clut xmp file " + c.path + " " + c.text) << c.name;
        const Result<MLutXmpFile> film = load_mlut_xmp(c.path, profile_payload_key, dir.path());
        ASSERT_FALSE(film) << c.name;
        EXPECT_EQ(film.error().value(), c.code) << c.name;
        EXPECT_EQ(film.error().message(), "Quenatix error: mlut xmp file " + c.path + " " + c.text) << c.name;
    }
    // an empty file is an empty packet
    const Result<CLutXmpFile> nothing = load_clut_xmp(empty, profile_payload_key, "");
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->attributes.empty());
    EXPECT_TRUE(nothing->clut.empty());
}

TEST_F(ProfileReaders, FilesTooLargeToHoldAProfileAreRefusedUnread) {
    enum Reader { camera, film, film_attributes };
    const struct {
        const char* name;
        Reader reader;
        // 0: a valid profile; else a sparse file of that size
        std::uint64_t size;
        int code;
    } cases[] = {
        {"camera profile", camera, 0, 0},
        {"film profile", film, 0, 0},
        {"camera file just over its bound", camera, xmp_profile::max_camera_file_bytes + 1, 604},
        {"film file just over its bound", film, xmp_profile::max_film_file_bytes + 1, 604},
        {"film attributes of a file over the bound", film_attributes, xmp_profile::max_film_file_bytes + 1, 604},
        {"an 8 GB camera file", camera, std::uint64_t(8) << 30, 604},
    };
    // Every read gets this cache folder, so its entry count afterwards shows which reads left
    // cache entries.
    const std::string cache = dir.file("cache");
    std::filesystem::create_directory(cache);
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".xmp");
        // A sparse file has its full size without its bytes, so only a reader that checks the size
        // before reading can refuse it without trying to load it. resize_file extends the empty
        // file to that size.
        if (c.size == 0) {
            write_profile(path, make_fixture({{"nsid", "x"}}, {first, second, third}));
        } else {
            std::ofstream(path).close();
            std::filesystem::resize_file(path, c.size);
        }
        // The error is copied out of the capped scope, so it is compared only after the limit is
        // lifted.
        Error error;
        {
            // a read of the whole file would not fit
            AddressSpaceCap cap(std::size_t(128) << 20);
            if (c.reader == camera) {
                const Result<CLutXmpFile> record = load_clut_xmp(path, profile_payload_key, cache);
                // A failed read leaves its error; a successful one must carry the first image,
                // item 1 of the three.
                if (!record) error = record.error();
                else EXPECT_EQ(record->clut, first) << c.name;
            } else {
                // film_attributes reads only the attributes and expects no LUTs, yet it must
                // refuse the oversized file just the same.
                const Result<MLutXmpFile> record = c.reader == film ? load_mlut_xmp(path, profile_payload_key, cache)
                                                                    : read_mlut_xmp_attributes(path);
                if (!record) error = record.error();
                else EXPECT_EQ(record->clut_list.size(), c.reader == film ? 3u : 0u) << c.name;
            }
        }
        // Valid profiles expect code 0, which the default Error gives when no error is assigned.
        EXPECT_EQ(error.value(), c.code) << c.name << ": " << error.message();
        if (c.code == 0) continue;
        const std::string kind = c.reader == camera ? "clut" : "mlut";
        EXPECT_EQ(error.message(), "Quenatix error: " + kind + " xmp file " + path + " could not be parsed") << c.name;
    }
    // only the two valid profiles left entries
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache), std::filesystem::directory_iterator()), 2 + 4);

    // The bounds leave room for the largest LUT: a 4096 x 4096 float RGBA image stored uncompressed,
    // enciphered (whole blocks, one more for the padding) and in base64 lines of 76 characters and CR LF.
    const std::uint64_t image = std::uint64_t(4096) * 4096 * 4 * 4 + 4096;
    // 4096*4096*4*4 + 4096 = 268,439,552 bytes, already whole blocks, so adding one block gives
    // 268,439,560 enciphered bytes. Base64 makes 357,919,416 characters in 4,709,466 lines, and 2
    // bytes per line give an item of 367,338,348 bytes.
    const std::uint64_t enciphered = image / 8 * 8 + 8;
    // (n + 2) / 3 * 4 is the padded base64 length of n bytes.
    const std::uint64_t text = (enciphered + 2) / 3 * 4;
    const std::uint64_t item = text + (text + 75) / 76 * 2;
    EXPECT_LE(enciphered, xmp_profile::max_cached_lut_bytes);
    EXPECT_LE(item, xmp_profile::max_camera_file_bytes);
    // Three items must fit in one film file, because the film reader takes three LUTs.
    EXPECT_LE(3 * item, xmp_profile::max_film_file_bytes);
}

TEST_F(ProfileReaders, JunkAndAWrongKeyReadThroughToBytesThatAreNoImage) {
    const std::string path = dir.file("camera.xmp");
    ProfileFixture fixture = make_fixture({}, {});
    Bytes enciphered = encipher_chain({first}, profile_payload_key)[0];
    // Junk sits before and after the text and, through the 10-character lines, inside it, so the
    // reader must skip every character outside the alphabet.
    fixture.extra_items = {"!!" + base64_encode(enciphered, 10) + "%%\t"};
    write_profile(path, fixture);
    const Result<CLutXmpFile> junk = load_clut_xmp(path, profile_payload_key, "");
    ASSERT_TRUE(junk);
    EXPECT_EQ(junk->clut, first);  // foreign characters are skipped
    Bytes wrong_key = profile_payload_key;
    // A key with one bit flipped still deciphers without an error, only to wrong bytes at most one
    // block longer than the image.
    wrong_key[0] ^= 1;
    const Result<CLutXmpFile> wrong = load_clut_xmp(path, wrong_key, "");
    ASSERT_TRUE(wrong);
    EXPECT_NE(wrong->clut, first);
    EXPECT_LE(wrong->clut.size(), first.size() + 8);
}

TEST_F(ProfileReaders, TwoThreadsReadDifferentProfilesAtOnce) {
    const std::string camera = dir.file("camera.xmp");
    const std::string film = dir.file("film.xmp");
    write_profile(camera, make_fixture({{"nsid", "c"}}, {first}));
    write_profile(film, make_fixture({{"nsid", "f"}}, {second, third}));
    const std::string cache = dir.file("cache");
    std::filesystem::create_directory(cache);
    // Each counter is written by a single thread and read only after both joins.
    int camera_good = 0, film_good = 0;
    std::thread a([&] {
        for (int i = 0; i < 20; ++i) {
            // Odd rounds here pass the cache folder and even rounds pass none, while the film
            // thread does the opposite, so cached and uncached reads overlap.
            const Result<CLutXmpFile> r = load_clut_xmp(camera, profile_payload_key, i % 2 ? cache : "");
            camera_good += r && r->clut == first;
        }
    });
    std::thread b([&] {
        for (int i = 0; i < 20; ++i) {
            const Result<MLutXmpFile> r = load_mlut_xmp(film, profile_payload_key, i % 2 ? "" : cache);
            film_good += r && r->clut_list == std::vector<Bytes>{second, third};
        }
    });
    a.join();
    b.join();
    // All 20 reads of each thread must give the exact images.
    EXPECT_EQ(camera_good, 20);
    EXPECT_EQ(film_good, 20);
}

} // namespace
} // namespace quenatix::test
