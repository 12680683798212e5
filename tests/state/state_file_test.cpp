// The state file as the LUT-export application gets it: its text byte for byte where the layout rules
// show (indentation, class versions, generated pair names, escapes, float digits), a file that parses as
// JSON and reads back into equal records, profiles bound on a copy, and failures of the stream.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include "gpu/base/hash.h"
#include "json_support.h"
#include "state/state_file.h"

namespace quenatix {
namespace {

using state_test::Json;

// A container whose film store holds one profile and whose camera store holds none.
class OneFilmContainer : public states::ProfileContainer {
public:
    // Tests save_state_json, which binds profiles from a ProfileContainer onto a copy of the State
    // and writes the copy to a stream as indented JSON. OneFilmContainer supplies fixed user and
    // cache folders and resolves one film id only, so the tests can see both a found and a missed
    // lookup. save wraps the call and fails the test on any returned error, member_text cuts one
    // top-level object out of the saved text by its indentation, and FullBuffer gives a stream
    // that runs out of room. The tests compare exact text, parse it as JSON, read it back with the
    // preset reader and check how the writer prints floats.
    explicit OneFilmContainer(std::string film_id, std::string local_path = "/LUTs/film/\xc3\xa9mulsion.xmp")
        : film_id_(std::move(film_id)), local_path_(std::move(local_path)) {}
    // get_user_folder returns by reference, so the folder lives in a member rather than a literal.
    const std::string& get_user_folder() const override { return folder_; }
    std::string get_film_cache_folder() const override { return "/u/LUTs/film/cache"; }
    std::string get_camera_cache_folder() const override { return "/u/LUTs/camera/cache"; }
    std::string get_print_cache_folder() const override { return "/u/LUTs/print/cache"; }
    // Only the film id given at construction resolves; any other id yields a not_found error.
    Result<states::StoredProfile> find_film_profile(const std::string& id) const override {
        if (id != film_id_) return make_unexpected(Error(error_codes::not_found, "Film profile has not been found..."));
        return states::StoredProfile{film_id_, local_path_};
    }
    // Every camera lookup fails, and the save must tolerate that.
    Result<states::StoredProfile> find_camera_profile(const std::string&) const override {
        return make_unexpected(Error(error_codes::not_found, "Camera profile has not been found..."));
    }

private:
    std::string folder_ = "/u";
    std::string film_id_;
    std::string local_path_;
};

// Returns the saved text even on failure. An Error that converts to true fails the test and
// reports its message.
std::string save(const State& state, const states::ProfileContainer& user) {
    std::ostringstream out;
    const Error error = save_state_json(state, out, user);
    EXPECT_FALSE(error) << error.message();
    return out.str();
}

// Decimal text of a hash, matching how the writer prints a 64-bit unsigned integer.
std::string number(std::uint64_t value) { return std::to_string(value); }

// The object of a top-level member of "state", as it stands in the file (from its key line to its
// closing brace at the same indentation).
std::string member_text(const std::string& file, const std::string& key) {
    // Top-level members of "state" sit at eight spaces of indentation, so the key line and the
    // matching closing-brace line are found by that prefix.
    const std::string open = "\n        \"" + key + "\": {\n";
    const std::size_t start = file.find(open);
    if (start == std::string::npos) return "(no member " + key + ")";
    const std::size_t end = file.find("\n        }", start + open.size());
    // The span starts just after the newline before the key and ends with the closing brace. The
    // newline, eight spaces and "}" make up the 10 characters added to end.
    return file.substr(start + 1, end + 10 - start - 1);
}

const char* const profile_id = "a\"b\\c\td\x01/e";

TEST(StateFile, TextOfTheLayoutRules) {
    const OneFilmContainer user(profile_id);
    State state;
    // Only the id is set here; local_path and the folders must come from the container when the
    // state is saved.
    state.film.profile.id = profile_id;
    const std::string file = save(state, user);

    const std::string head = "{\n"
                             "    \"state\": {\n"
                             "        \"cereal_class_version\": 7,\n"
                             "        \"enabled\": true,\n"
                             "        \"input\": {\n"
                             "            \"cereal_class_version\": 8,\n";
    // The root's version, 7, and the input's version, 8, each appear as the first key of their
    // object.
    EXPECT_EQ(file.substr(0, head.size()), head);
    // the overscan record closes the state; no line break after the root
    const std::string tail = "\n            \"film_orientation\": 0\n        }\n    }\n}";
    ASSERT_GT(file.size(), tail.size());
    // The file ends with its closing braces and no trailing newline.
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);

    const std::string local_path = "/LUTs/film/\xc3\xa9mulsion.xmp";
    // The film profile shows the bound fields. id_hash, path_hash and the two directory hashes are
    // fnv1a of the strings written beside them, and both folders come from the container.
    EXPECT_EQ(member_text(file, "film"),
              "        \"film\": {\n"
              "            \"cereal_class_version\": 3,\n"
              "            \"enabled\": true,\n"
              "            \"iso_index\": 0.0,\n"
              "            \"compression_impact\": {\n"
              "                \"value\": 100.0,\n"
              "                \"min\": 0.0,\n"
              "                \"max\": 100.0\n"
              "            },\n"
              "            \"compression_enabled\": true,\n"
              "            \"profile\": {\n"
              "                \"id\": \"a\\\"b\\\\c\\td\\u0001/e\",\n"
              "                \"is_exist\": false,\n"
              "                \"normalize\": true,\n"
              "                \"id_hash\": " + number(fnv1a(profile_id)) + ",\n"
              "                \"local_path\": \"" + local_path + "\",\n"
              "                \"cache_dir_path\": \"/u/LUTs/film/cache\",\n"
              "                \"storage_dir_path\": \"/u\",\n"
              "                \"path_hash\": " + number(fnv1a(local_path)) + ",\n"
              "                \"cache_dir_hash\": " + number(fnv1a("/u/LUTs/film/cache")) + ",\n"
              "                \"storage_dir_hash\": " + number(fnv1a("/u")) + "\n"
              "            },\n"
              "            \"compensate_paper\": false\n"
              "        }");

    // Pairs are written as objects with the generated names value0 and value1, and neither
    // mask_view nor the sliders carry a version key here.
    EXPECT_EQ(member_text(file, "vignette_options"),
              "        \"vignette_options\": {\n"
              "            \"cereal_class_version\": 2,\n"
              "            \"enabled\": false,\n"
              "            \"mask_view\": {\n"
              "                \"mode\": false,\n"
              "                \"level\": 1.0\n"
              "            },\n"
              "            \"gradient\": {\n"
              "                \"value0\": {\n"
              "                    \"value\": 50.0,\n"
              "                    \"min\": 0.0,\n"
              "                    \"max\": 100.0\n"
              "                },\n"
              "                \"value1\": {\n"
              "                    \"value\": 100.0,\n"
              "                    \"min\": 0.0,\n"
              "                    \"max\": 100.0\n"
              "                }\n"
              "            },\n"
              "            \"exposure\": {\n"
              "                \"value\": -0.25,\n"
              "                \"min\": -2.0,\n"
              "                \"max\": 2.0\n"
              "            },\n"
              "            \"position\": {\n"
              "                \"coord\": {\n"
              "                    \"value0\": 0.0,\n"
              "                    \"value1\": 0.0\n"
              "                },\n"
              "                \"in_progress\": false\n"
              "            },\n"
              "            \"ratio\": {\n"
              "                \"value\": 0.0,\n"
              "                \"min\": -100.0,\n"
              "                \"max\": 100.0\n"
              "            },\n"
              "            \"opacity\": {\n"
              "                \"value\": 100.0,\n"
              "                \"min\": 0.0,\n"
              "                \"max\": 100.0\n"
              "            }\n"
              "        }");

    // Builds one curve member of film_breath. Only the first curve, exposure, gets a version line,
    // because a class's version is written where it first occurs in the file.
    const auto curve = [](const char* name, const char* version) {
        return std::string("            \"") + name + "\": {\n" + version +
               "                \"impact\": {\n"
               "                    \"value\": 10.0,\n"
               "                    \"min\": 0.0,\n"
               "                    \"max\": 100.0\n"
               "                }\n"
               "            },\n";
    };
    EXPECT_EQ(member_text(file, "film_breath"),
              "        \"film_breath\": {\n"
              "            \"cereal_class_version\": 2,\n"
              "            \"enabled\": false,\n"
              "            \"period\": 3,\n"
              "            \"length\": 24,\n" +
                  curve("exposure", "                \"cereal_class_version\": 0,\n") + curve("contrast", "") +
                  curve("color", "") +
                  "            \"impact\": {\n"
                  "                \"value\": 100.0,\n"
                  "                \"min\": 0.0,\n"
                  "                \"max\": 100.0\n"
                  "            }\n"
                  "        }");

    // A whole float such as 1080 is printed with a trailing ".0".
    EXPECT_NE(file.find("\n            \"basic_size\": 1080.0,\n"), std::string::npos);
}

TEST(StateFile, DefaultStateFileIsJsonWithOneMember) {
    // A default state saved with this container must still give a file that parses as JSON.
    const std::string file = save(State{}, OneFilmContainer("none"));
    const Json root = Json::parse(file);
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(state_test::keys_of(root), std::vector<std::string>{"state"});
    EXPECT_EQ(root["state"]["cereal_class_version"], 7);
    // 17 keys: the class version plus the 16 members that the layout table in the JSON test lists
    // for the state object.
    EXPECT_EQ(root["state"].size(), 17u);
    EXPECT_NE(file.back(), '\n');
}

// Written, then read back with the preset files' reader: the records are those of the bound copy,
// non-finite values included.
TEST(StateFile, ReadsBackIntoEqualRecords) {
    const OneFilmContainer user("kodak-250d", "/LUTs/film/kodak-250d.xmp");
    State state;
    state.film.profile.id = "kodak-250d";
    // NaN and the infinities come out as the bare words NaN, Infinity and -Infinity, which strict
    // JSON rejects, and the reading below shows the preset reader accepts them.
    state.film.iso_index = std::numeric_limits<float>::quiet_NaN();
    state.input.ca_reduction.amount.value = std::numeric_limits<float>::infinity();
    state.halation_options.power.value = 12.5f;
    state.output.opacity.value = -std::numeric_limits<float>::infinity();
    state.overscan.id = "tab\there";
    // An empty damage list must come out as an empty array and read back empty.
    state.film_damage.damage_types.clear();

    const std::string file = save(state, user);
    EXPECT_NE(file.find("\"iso_index\": NaN,"), std::string::npos);
    EXPECT_NE(file.find("\"value\": Infinity,"), std::string::npos);
    EXPECT_NE(file.find("\"damage_types\": [],"), std::string::npos);

    State read;
    state_test::read_text(file, "state", read);
    EXPECT_TRUE(std::isnan(read.film.iso_index));
    EXPECT_EQ(read.input.ca_reduction.amount.value, std::numeric_limits<float>::infinity());
    EXPECT_EQ(read.halation_options.power.value, 12.5f);
    EXPECT_EQ(read.overscan.id, "tab\there");
    EXPECT_TRUE(read.film_damage.damage_types.empty());
    // The read record holds the folders and path the container supplied, so the written profile
    // was the bound one.
    EXPECT_EQ(read.film.profile.storage_dir_path, "/u");
    EXPECT_EQ(read.film.profile.local_path, "/LUTs/film/kodak-250d.xmp");
    EXPECT_EQ(read.film.profile.cache_dir_path, "/u/LUTs/film/cache");

    State bound = state;
    // bind_profiles returns a false Error on success, and binding a copy here gives the record the
    // file should equal.
    ASSERT_FALSE(bound.bind_profiles(user));
    using cereal::make_nvp;
    // Comparing rewritten text avoids comparing NaN directly, since NaN never equals itself.
    EXPECT_EQ(state_test::write_text(make_nvp("state", read)), state_test::write_text(make_nvp("state", bound)));
}

TEST(StateFile, ProfilesAreBoundOnACopyAndMissesDoNotStopTheFile) {
    const OneFilmContainer user("kodak-250d");
    State state;
    state.film.profile.id = "agfa";
    state.input.camera.profile.id = "alexa";
    std::ostringstream out;
    // The film id misses and the camera store is empty, yet the save reports no error.
    EXPECT_FALSE(save_state_json(state, out, user));
    // The caller's state keeps its empty cache folder, so the binding took place on a copy.
    EXPECT_EQ(state.film.profile.cache_dir_path, "");
    const Json written = Json::parse(out.str())["state"];
    EXPECT_EQ(written["film"]["profile"]["id"], "agfa");
    // Even after a missed lookup the profile gets the container's cache folder, while is_exist
    // stays false.
    EXPECT_EQ(written["film"]["profile"]["cache_dir_path"], "/u/LUTs/film/cache");
    EXPECT_EQ(written["film"]["profile"]["is_exist"], false);
    EXPECT_EQ(written["input"]["camera"]["profile"]["id"], "alexa");
}

// Takes `room` bytes, then fails every write.
class FullBuffer : public std::streambuf {
public:
    explicit FullBuffer(std::size_t room) : room_(room) {}

protected:
    // Each accepted character uses one byte of room. At zero room, or when handed EOF, overflow
    // returns EOF, which the stream treats as a failed write and records by setting badbit.
    int_type overflow(int_type c) override {
        if (room_ == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
        --room_;
        return c;
    }
    // Passes bytes one at a time through overflow and returns how many were taken, so a short
    // count tells the stream the write stopped partway.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize taken = 0;
        while (taken < n && !traits_type::eq_int_type(overflow(traits_type::to_int_type(s[taken])), traits_type::eof()))
            ++taken;
        return taken;
    }

private:
    std::size_t room_;
};

TEST(StateFile, AStreamThatFailsIsAFailure) {
    const OneFilmContainer user("none");
    // 100 bytes hold only the start of a state file, so the write fails midway.
    FullBuffer quiet_buffer(100);
    std::ostream quiet(&quiet_buffer);
    const Error quiet_error = save_state_json(State{}, quiet, user);
    // A stream that only sets its state flags yields code 400 with this fixed message.
    EXPECT_EQ(quiet_error.value(), 400);
    EXPECT_EQ(quiet_error.message(), "the state file could not be written");

    // a stream that throws on failure: the exception's text comes back
    FullBuffer throwing_buffer(100);
    std::ostream throwing(&throwing_buffer);
    // With badbit in the exception mask the failing write throws, and save_state_json returns code
    // 400 with a non-empty message.
    throwing.exceptions(std::ios::badbit);
    const Error thrown = save_state_json(State{}, throwing, user);
    EXPECT_EQ(thrown.value(), 400);
    EXPECT_FALSE(thrown.message().empty());
}

// The float digits of the writer against the examples the file format gives. Where the writer's
// shortest-digits search stops one digit off the shortest text, both texts must read back as the same
// double.
TEST(StateFile, FloatDigits) {
    // writer_digits_differ marks rows where the writer's text is not the expected shortest form
    // but must still denote the same double.
    struct Row {
        float value;
        const char* expected;
        bool writer_digits_differ;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each float is widened to double before printing, so 0.05f comes out as 0.05000000074505806,
    // the text of the widened value, rather than 0.05.
    const Row rows[] = {
        {0.05f, "0.05000000074505806", false},
        {0.95f, "0.949999988079071", false},
        {2.5f, "2.5", false},
        {0.1f, "0.10000000149011612", false},
        {3100.0f, "3100.0", false},
        {1080.0f, "1080.0", false},
        {0.0f, "0.0", false},
        {-0.0f, "-0.0", false},
        {0.01f, "0.009999999776482582", false},
        {0.2f, "0.20000000298023224", true},
        {0.0025f, "0.0024999999441206455", true},
        // exponent notation below 1e-6 and from 1e21, fixed notation between
        {std::ldexp(1.0f, -24), "5.960464477539063e-8", false},
        {std::ldexp(1.0f, -19), "0.0000019073486328125", false},
        {1e-6f, "9.999999974752427e-7", true},
        {std::ldexp(1.0f, 70), "1.1805916207174113e21", true},
        {nan, "NaN", false},
        {inf, "Infinity", false},
        {-inf, "-Infinity", false},
    };
    const OneFilmContainer user("none");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        State state;
        // Each row's float goes into iso_index, and its text is cut from just after the key up to
        // the following comma.
        state.film.iso_index = row.value;
        const std::string file = save(state, user);
        const std::string key = "\"iso_index\": ";
        const std::size_t start = file.find(key) + key.size();
        const std::string text = file.substr(start, file.find(',', start) - start);
        if (!row.writer_digits_differ) {
            EXPECT_EQ(text, row.expected);
        } else {
            // This check fails once the writer gives the shortest digits, and the row must then
            // move to exact matching.
            EXPECT_NE(text, row.expected) << "the writer now gives the shortest digits";
            // Both texts must parse to the same double, and that double must equal the float
            // widened exactly.
            EXPECT_EQ(std::stod(text), std::stod(row.expected)) << text;
            EXPECT_EQ(std::stod(text), static_cast<double>(row.value)) << text;
        }
    }
}

} // namespace
} // namespace quenatix
