// The profile disk cache: its file names, what an entry holds, hits proven against a garbled source,
// and every damaged, torn or stale entry read again from the XMP file and rewritten.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "profile_fixture.h"
#include "profile_test_support.h"
#include "profiles/blowfish.h"
#include "profiles/profile_disk_cache.h"
#include "profiles/xmp_profile_reader.h"
#include "state/global_settings.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;

// Sorts the bare file names because directory iteration order is unspecified, so tests can compare
// against a fixed, sorted vector.
std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Copies the whole file text into a byte vector, the form the cipher and the record fields take.
Bytes bytes_of(const std::string& path) {
    const std::string text = read_file(path);
    return Bytes(text.begin(), text.end());
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    write_text(path, std::string(bytes.begin(), bytes.end()));
}

// The text of a file that should be small; only the size of a large one (which a failure may leave).
std::string small_file(const std::string& path) {
    // Files above 1 MiB (1u << 20 bytes) are shown only as "<size bytes>", so a damaged oversized
    // entry left in place fails the comparison with a short message.
    const std::uintmax_t size = fs::file_size(path);
    return size > (1u << 20) ? "<" + std::to_string(size) + " bytes>" : read_file(path);
}

// Opening in append mode creates the file if missing without truncating it; resize_file then sets
// the length, so a file one byte past a size bound exists without the test writing that many
// bytes.
void make_sparse(const std::string& path, std::uint64_t size) {
    std::ofstream(path, std::ios::app).close();
    fs::resize_file(path, size);
}

// mkfifo fails when the path already exists, so the entry file is removed first; the FIFO then
// stands where the loader expects a regular file.
void make_fifo(const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Room for the small fixtures, none for a read of a file at the size bounds.
constexpr std::size_t load_headroom = std::size_t(128) << 20;

// Overwrites the file with garbage of the same size and gives it back its modification time: only a
// cache hit can still return the profile.
void garble_keeping_stamp(const std::string& path) {
    // The time is read before writing because the write updates it; restoring it leaves size and
    // time unchanged, so a stale check based on those two cannot see the edit.
    const auto time = fs::last_write_time(path);
    write_text(path, std::string(fs::file_size(path), '#'));
    fs::last_write_time(path, time);
}

// Cache file names are the folder, a "/" separator, a kind prefix and a decimal hash of the
// profile path string.
TEST(ProfileCacheNames, FromTheHashOfThePath) {
    const struct {
        std::string dir;
        std::string path;
        std::string expected;
    } cases[] = {
        {"/c", "abc", "/c/clut_16654208175385433931"},
        {"/c/", "abc", "/c/clut_16654208175385433931"},
        {"C:\\cache\\", "abc", "C:\\cache\\/clut_16654208175385433931"},
        {"", "abc", "/clut_16654208175385433931"},
    };
    // A trailing "/" is not doubled ("/c/" gives "/c/clut_..." like "/c"); a backslash is not
    // treated as a separator ("C:\cache\" gains "/"); an empty folder yields a name starting at
    // "/".
    for (const auto& c : cases) EXPECT_EQ(clut_cache_file_base(c.dir, c.path), c.expected) << c.dir;
    // Film entries use the same hash of the same path; only the "mlut_" prefix differs.
    EXPECT_EQ(mlut_cache_file_base("/c", "abc"), "/c/mlut_16654208175385433931");
    // the hash is of the path as given: letter case makes another entry
    EXPECT_NE(clut_cache_file_base("/c", "/p/Film.xmp"), clut_cache_file_base("/c", "/p/film.xmp"));
    // The reference tool prints the hash followed by a newline, so the text is cut at the first
    // '\n' before comparing.
    const std::string reference = run_reference("fnv1a /p/Film.xmp");
    EXPECT_EQ(clut_cache_file_base("/c", "/p/Film.xmp"), "/c/clut_" + reference.substr(0, reference.find('\n')));
}

// Each test gets a fresh temporary folder; members initialize in declaration order, so dir must
// stay declared before cache, whose initializer calls dir.file.
class ProfileCache : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(cache); }

    // Rewrites the same path on every call with the default name, which the damage loops rely on
    // to start each case from the same source.
    std::string camera_profile(const std::string& name = "camera.xmp") {
        const std::string path = dir.file(name);
        write_profile(path, make_fixture({{"nsid", "cam"}, {"nsexpandImpact", "0.5"}}, {first}));
        return path;
    }
    // Holds three LUT images, so an entry must keep three separate LUT files in order.
    std::string film_profile(const std::string& name = "film.xmp") {
        const std::string path = dir.file(name);
        write_profile(path, make_fixture({{"nsid", "film"}, {"nsexpandBlendingMode", "2"}}, {first, second, third}));
        return path;
    }

    TempDir dir;
    const std::string cache = dir.file("cache");
    // Three distinct images, so a LUT served from the wrong slot or the wrong profile shows as a
    // mismatch.
    const Bytes first = clut_png(2, 0);
    const Bytes second = clut_png(2, 40);
    const Bytes third = clut_png(3, 80);
};

TEST_F(ProfileCache, CameraEntryHoldsTheAttributesAndTheEncipheredImage) {
    const std::string path = camera_profile();
    // The first load is a miss: it reads the XMP file and writes the entry.
    ASSERT_TRUE(load_clut_xmp(path, profile_payload_key, cache));
    const std::string base = clut_cache_file_base(cache, path);
    // Strips the folder and its "/" separator (cache.size() + 1 characters), leaving the bare name
    // files_in reports.
    const std::string name = base.substr(cache.size() + 1);
    EXPECT_EQ(files_in(cache), (std::vector<std::string>{name + ".clut", name + ".meta"}));

    const std::string text = read_file(base + ".meta");
    // The meta file is compact JSON: no space or newline anywhere.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos) << text;
    const nlohmann::json meta = nlohmann::json::parse(text);
    // Only film entries carry a LUT count; a camera entry has a single .clut file.
    EXPECT_FALSE(meta.contains("lut_count"));
    const nlohmann::json& first_attribute = meta.at("meta").at(0);
    EXPECT_EQ(first_attribute.at("key"), "Xmp.Quenatix.mlutAttributes.undo");
    EXPECT_EQ(first_attribute.at("type_id"), static_cast<int>(Exiv2::xmpText));
    EXPECT_EQ(first_attribute.at("value"), "type=\"Seq\"");
    std::vector<std::string> keys;
    for (const auto& element : meta.at("meta")) keys.push_back(element.at("key"));
    // Attributes are stored in key order, so the same profile always produces the same meta text.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(meta.at("source_size"), fs::file_size(path));

    Bytes image;
    // Strict deciphering from a fresh object proves the .clut file is whole blocks with valid
    // padding, enciphered from the start of a new chain.
    EXPECT_TRUE(Blowfish(profile_payload_key).decrypt_strict(bytes_of(base + ".clut"), image));
    EXPECT_EQ(image, first);
}

TEST_F(ProfileCache, FilmEntryHasOneFilePerLutEachFromAFreshChain) {
    const std::string path = film_profile();
    ASSERT_TRUE(load_mlut_xmp(path, profile_payload_key, cache));
    const std::string base = mlut_cache_file_base(cache, path);
    EXPECT_EQ(nlohmann::json::parse(read_file(base + ".meta")).at("lut_count"), 3);
    const Bytes* images[] = {&first, &second, &third};
    for (int i = 0; i < 3; ++i) {
        Bytes image;
        // A new Blowfish object per file: since the chain continues across calls on one object,
        // success here shows each LUT file was enciphered from its own fresh chain.
        EXPECT_TRUE(Blowfish(profile_payload_key).decrypt_strict(bytes_of(base + ".clut" + std::to_string(i)), image));
        EXPECT_EQ(image, *images[i]) << i;
    }
    // Three LUT files plus the meta file and nothing else.
    EXPECT_EQ(files_in(cache).size(), 4u);  // no temporary file left behind
}

TEST_F(ProfileCache, SecondReadIsServedFromTheCache) {
    const std::string camera = camera_profile();
    const std::string film = film_profile();
    ASSERT_TRUE(load_clut_xmp(camera, profile_payload_key, cache));
    ASSERT_TRUE(load_mlut_xmp(film, profile_payload_key, cache));
    // After garbling, only an entry found by size and time can still give the right record.
    garble_keeping_stamp(camera);
    garble_keeping_stamp(film);

    const Result<CLutXmpFile> camera_hit = load_clut_xmp(camera, profile_payload_key, cache);
    ASSERT_TRUE(camera_hit) << camera_hit.error().message();
    EXPECT_EQ(camera_hit->clut, first);
    EXPECT_EQ(camera_hit->path, camera);
    EXPECT_EQ(camera_hit->cache_dir, cache);
    // The attribute comes back with its XMP type as well as its text.
    const auto& value = camera_hit->attributes.at(attribute_key("nsid"));
    EXPECT_EQ(value->typeId(), Exiv2::xmpText);
    EXPECT_EQ(value->toString(), "cam");

    const Result<MLutXmpFile> film_hit = load_mlut_xmp(film, profile_payload_key, cache);
    ASSERT_TRUE(film_hit) << film_hit.error().message();
    EXPECT_EQ(film_hit->clut_list, (std::vector<Bytes>{first, second, third}));
    // the getters convert the plain texts of a cached record
    EXPECT_EQ(film_hit->get_expand_blending_mode(), 2);
    EXPECT_EQ(film_hit->get_id(), "film");

    // without a cache folder the garbled files are what is read
    EXPECT_EQ(load_clut_xmp(camera, profile_payload_key, "").error().value(), 604);
}

// Text after the JSON value does not turn a valid meta into a miss.
TEST_F(ProfileCache, MetaWithTrailingTextStillHits) {
    const std::string path = camera_profile();
    ASSERT_TRUE(load_clut_xmp(path, profile_payload_key, cache));
    const std::string meta = clut_cache_file_base(cache, path) + ".meta";
    write_text(meta, read_file(meta) + "x");
    garble_keeping_stamp(path);
    const Result<CLutXmpFile> hit = load_clut_xmp(path, profile_payload_key, cache);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->clut, first);
}

TEST_F(ProfileCache, ReplacedProfileIsReadAgain) {
    const std::string path = camera_profile();
    ASSERT_TRUE(load_clut_xmp(path, profile_payload_key, cache));
    // Rewriting the profile gives it a new modification time, so the old entry no longer matches.
    write_profile(path, make_fixture({{"nsid", "cam2"}}, {third}));
    const Result<CLutXmpFile> fresh = load_clut_xmp(path, profile_payload_key, cache);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->clut, third);
    // and the entry now holds the new profile
    garble_keeping_stamp(path);
    const Result<CLutXmpFile> hit = load_clut_xmp(path, profile_payload_key, cache);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->clut, third);
}

TEST_F(ProfileCache, SameSizeEditWithANewTimeIsReadAgain) {
    const std::string path = film_profile();
    ASSERT_TRUE(load_mlut_xmp(path, profile_payload_key, cache));
    std::string text = read_file(path);
    // ">film<" and ">mlif<" are both 6 characters, so the file size is unchanged.
    text.replace(text.find(">film<"), 6, ">mlif<");
    const auto time = fs::last_write_time(path);
    write_text(path, text);
    // The time is moved 2 seconds forward explicitly, so the edit is seen through the time alone
    // even if the write lands within the clock's resolution.
    fs::last_write_time(path, time + std::chrono::seconds(2));
    const Result<MLutXmpFile> fresh = load_mlut_xmp(path, profile_payload_key, cache);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->get_id(), "mlif");
}

TEST_F(ProfileCache, RemovedProfileIsNotServedFromItsEntry) {
    const std::string path = camera_profile();
    ASSERT_TRUE(load_clut_xmp(path, profile_payload_key, cache));
    // With the source gone no stamp can be taken, so the entry is not used and the load reports
    // the missing file.
    fs::remove(path);
    const Result<CLutXmpFile> gone = load_clut_xmp(path, profile_payload_key, cache);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().value(), 602);
}

// A named way to damage an entry, applied to its base path before the reload.
struct Damage {
    const char* name;
    // the entry's base name; edits the entry
    std::function<void(const std::string&)> apply;
};

// Parses, edits and dumps compactly, keeping the meta valid JSON apart from the edit itself.
void edit_meta(const std::string& file, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json meta = nlohmann::json::parse(read_file(file));
    edit(meta);
    write_text(file, meta.dump());
}

// A .clut file that ends where its padding should be.
void drop_padding_block(const std::string& file) {
    // Drops exactly one 8-byte block, so the file stays whole blocks but no longer ends in the
    // padding block.
    Bytes bytes = bytes_of(file);
    bytes.resize(bytes.size() - 8);
    write_bytes(file, bytes);
}

// For each damage: build a good entry, damage it, reload, and expect the profile from the XMP file
// plus an entry rewritten byte for byte as before.
TEST_F(ProfileCache, DamagedCameraEntriesAreReadAgainAndRewritten) {
    const Damage damages[] = {
        {"meta cut in the middle",
         [](const std::string& base) {
             const std::string text = read_file(base + ".meta");
             write_text(base + ".meta", text.substr(0, text.size() / 2));
         }},
        {"meta without its list", [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m.erase("meta"); }); }},
        {"meta element without value",
         [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m["meta"][0].erase("value"); }); }},
        {"meta of an older writer", [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m.erase("source_size"); }); }},
        {"clut missing", [](const std::string& base) { fs::remove(base + ".clut"); }},
        {"clut empty", [](const std::string& base) { write_text(base + ".clut", ""); }},
        {"clut not whole blocks",
         [](const std::string& base) {
             Bytes bytes = bytes_of(base + ".clut");
             bytes.resize(bytes.size() - 3);
             write_bytes(base + ".clut", bytes);
         }},
        {"clut padding invalid", [](const std::string& base) { drop_padding_block(base + ".clut"); }},
        {"clut larger than any LUT",
         [](const std::string& base) { make_sparse(base + ".clut", xmp_profile::max_cached_lut_bytes + 1); }},
        {"clut a fifo", [](const std::string& base) { make_fifo(base + ".clut"); }},
        {"meta a fifo", [](const std::string& base) { make_fifo(base + ".meta"); }},
        // whole JSON up front, then zeros: only its size tells it from an entry
        {"meta larger than any profile's attributes",
         [](const std::string& base) { make_sparse(base + ".meta", xmp_profile::max_film_file_bytes + 1); }},
    };
    for (const Damage& damage : damages) {
        const std::string path = camera_profile();
        const std::string base = clut_cache_file_base(cache, path);
        ASSERT_TRUE(load_clut_xmp(path, profile_payload_key, cache));
        const std::string good_meta = read_file(base + ".meta");
        const Bytes good_clut = bytes_of(base + ".clut");
        // The good texts are captured before damage so the rewrite can be compared with them.
        damage.apply(base);
        std::optional<Result<CLutXmpFile>> record;
        {
            // The cap covers only the load; it ends before the assertions, whose reads must not be
            // limited.
            AddressSpaceCap cap(load_headroom);
            record = load_clut_xmp(path, profile_payload_key, cache);
        }
        // error() is only read when the load failed, so the message appears only on failure.
        ASSERT_TRUE(*record) << damage.name << ": " << record->error().message();
        EXPECT_EQ((*record)->clut, first) << damage.name;
        // An identical meta after rewrite shows the writer produces the same text each time for
        // the same source.
        EXPECT_EQ(small_file(base + ".meta"), good_meta) << damage.name;
        EXPECT_EQ(small_file(base + ".clut"), std::string(good_clut.begin(), good_clut.end())) << damage.name;
        // Clearing the folder makes the next case start with no entry, so its first load is a miss
        // that writes one.
        fs::remove_all(cache);
        fs::create_directory(cache);
    }
}

TEST_F(ProfileCache, DamagedFilmEntriesAreReadAgainAndRewritten) {
    const Damage damages[] = {
        {"meta cut in the middle",
         [](const std::string& base) {
             const std::string text = read_file(base + ".meta");
             // Cutting the last 5 characters leaves invalid JSON.
             write_text(base + ".meta", text.substr(0, text.size() - 5));
         }},
        {"lut count missing", [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m.erase("lut_count"); }); }},
        {"lut count not a number",
         [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m["lut_count"] = "3"; }); }},
        {"lut count negative", [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m["lut_count"] = -1; }); }},
        {"lut count above 16",
         [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m["lut_count"] = 17; }); }},
        {"lut count beyond the files",
         [](const std::string& base) { edit_meta(base + ".meta", [](nlohmann::json& m) { m["lut_count"] = 5; }); }},
        {"first lut deleted", [](const std::string& base) { fs::remove(base + ".clut0"); }},
        {"middle lut deleted", [](const std::string& base) { fs::remove(base + ".clut1"); }},
        {"a lut file empty", [](const std::string& base) { write_text(base + ".clut2", ""); }},
        {"a lut with invalid padding", [](const std::string& base) { drop_padding_block(base + ".clut1"); }},
        {"a lut larger than any LUT",
         [](const std::string& base) { make_sparse(base + ".clut1", xmp_profile::max_cached_lut_bytes + 1); }},
        {"a lut a fifo", [](const std::string& base) { make_fifo(base + ".clut0"); }},
        {"meta a fifo", [](const std::string& base) { make_fifo(base + ".meta"); }},
    };
    // Film damages cover the LUT count and each numbered LUT file as well as the meta.
    for (const Damage& damage : damages) {
        const std::string path = film_profile();
        const std::string base = mlut_cache_file_base(cache, path);
        ASSERT_TRUE(load_mlut_xmp(path, profile_payload_key, cache));
        const std::string good_meta = read_file(base + ".meta");
        damage.apply(base);
        std::optional<Result<MLutXmpFile>> record;
        {
            AddressSpaceCap cap(load_headroom);
            record = load_mlut_xmp(path, profile_payload_key, cache);
        }
        ASSERT_TRUE(*record) << damage.name << ": " << record->error().message();
        EXPECT_EQ((*record)->clut_list, (std::vector<Bytes>{first, second, third})) << damage.name;
        EXPECT_EQ(small_file(base + ".meta"), good_meta) << damage.name;
        // Reading the cache directly with the current stamp proves the rewritten entry is complete
        // and would hit.
        const std::optional<SourceStamp> stamp = stamp_of(path);
        ASSERT_TRUE(stamp);
        const std::optional<MLutXmpFile> entry = read_mlut_cache(path, cache, profile_payload_key, *stamp);
        ASSERT_TRUE(entry) << damage.name;
        EXPECT_EQ(entry->clut_list.size(), 3u) << damage.name;
        fs::remove_all(cache);
        fs::create_directory(cache);
    }
}

// Temporary files beside an entry, as writers killed before their rename leave them.
TEST_F(ProfileCache, TemporariesOfEndedWritersGoWhenAFolderIsFirstUsed) {
    // The child exits at once and is reaped, so its process id names a process that has ended.
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    // above the largest process id the kernel gives
    const std::string impossible = "99999999";
    // The parent and this process are alive, so temporaries named after them must be kept.
    const std::string dead = std::to_string(ended), parent = std::to_string(::getppid()),
                      own = std::to_string(::getpid());

    const struct {
        const char* name;
        std::string path;
        std::function<bool(const std::string& path, const std::string& folder)> load;
        const char* lut;
    } kinds[] = {
        {"camera", camera_profile(),
         [&](const std::string& path, const std::string& folder) {
             const Result<CLutXmpFile> record = load_clut_xmp(path, profile_payload_key, folder);
             return record && record->clut == first;
         },
         ".clut"},
        {"film", film_profile(),
         [&](const std::string& path, const std::string& folder) {
             const Result<MLutXmpFile> record = load_mlut_xmp(path, profile_payload_key, folder);
             return record && record->clut_list == std::vector<Bytes>{first, second, third};
         },
         ".clut1"},
    };
    for (const auto& kind : kinds) {
        // a whole entry, made in the fixture's folder and copied to one this process has not used yet
        ASSERT_TRUE(kind.load(kind.path, cache)) << kind.name;
        const std::string folder = dir.file(std::string(kind.name) + "-cache");
        fs::create_directory(folder);
        std::map<std::string, std::string> entry;
        for (const std::string& name : files_in(cache)) {
            entry[name] = read_file(cache + "/" + name);
            fs::copy_file(cache + "/" + name, folder + "/" + name);
        }
        // Cutting folder.size() + 1 characters leaves the bare base name the temporaries are built
        // from.
        const std::string base = (kind.name == std::string("camera") ? clut_cache_file_base(folder, kind.path)
                                                                     : mlut_cache_file_base(folder, kind.path))
                                     .substr(folder.size() + 1);
        // earlier builds spelt them "<file>.tmp<pid>_<n>"
        const std::vector<std::string> stale = {base + ".meta.tmp." + dead + ".0",
                                                base + kind.lut + ".tmp." + impossible + ".3",
                                                base + kind.lut + ".tmp" + dead + "_5"};
        // this process's own may be in the hands of another of its threads
        const std::vector<std::string> live = {base + ".meta.tmp." + parent + ".1",
                                               base + kind.lut + ".tmp." + own + ".2",
                                               base + ".meta.tmp" + parent + "_6"};
        // Both temporary spellings are written, ".tmp.<pid>.<n>" and ".tmp<pid>_<n>", for ended
        // and live ids.
        for (const std::string& name : stale) write_text(folder + "/" + name, "half");
        for (const std::string& name : live) write_text(folder + "/" + name, "half");
        // Garbling the source means only a hit from the copied entry can pass.
        garble_keeping_stamp(kind.path);

        CapturedLog log;
        EXPECT_TRUE(kind.load(kind.path, folder)) << kind.name;  // a hit: the source is garbled
        // Expected after the load: the live temporaries and the entry files; the three stale ones
        // are gone.
        std::vector<std::string> expected = live;
        for (const auto& [name, text] : entry) expected.push_back(name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files_in(folder), expected) << kind.name;
        for (const auto& [name, text] : entry) EXPECT_EQ(read_file(folder + "/" + name), text) << name;
        // One log line reports the count of removed files, here 3.
        EXPECT_EQ(log.count("INFO: Profile disk cache " + folder + ": 3 temporary files of ended processes removed"),
                  1)
            << log.text();

        // once per folder and process: later reads do not list the folder again
        const std::string later = base + ".meta.tmp." + dead + ".4";
        // A stale temporary added after the first use survives, since the folder is cleaned at
        // most once per process.
        write_text(folder + "/" + later, "half");
        EXPECT_TRUE(kind.load(kind.path, folder)) << kind.name;
        EXPECT_TRUE(fs::exists(folder + "/" + later)) << kind.name;
        EXPECT_EQ(log.count("temporary files of ended processes removed"), 1) << log.text();
        // The fixture cache is reset so the next kind builds its entry from scratch.
        fs::remove_all(cache);
        fs::create_directory(cache);
    }
}

TEST_F(ProfileCache, WriteErrorsKeepTheRecord) {
    const std::string path = camera_profile();
    // the entry's .meta name is taken by a folder: the rename fails
    const std::string base = clut_cache_file_base(cache, path);
    // A directory occupies the meta name, so the final rename fails after the temporary file has
    // been written.
    fs::create_directory(base + ".meta");
    CapturedLog log;
    const Result<CLutXmpFile> record = load_clut_xmp(path, profile_payload_key, cache);
    // A failed cache write is logged and the record from the XMP file is still returned.
    ASSERT_TRUE(record) << record.error().message();
    EXPECT_EQ(record->clut, first);
    EXPECT_EQ(log.count("clut xmp file " + path + " could not be writen to cache"), 1) << log.text();
    // The failed write removes its temporary file.
    for (const std::string& name : files_in(cache)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(ProfileCache, TextThatIsNotUtf8WritesNoEntry) {
    CLutXmpFile record;
    record.path = dir.file("x.xmp");
    record.cache_dir = cache;
    // The bytes 0xff 0xfe are not valid UTF-8, so no meta text can be written for this attribute.
    record.attributes["Xmp.Quenatix.bad"] = std::make_unique<Exiv2::XmpTextValue>("\xff\xfe");
    record.clut = first;
    CapturedLog log;
    // The stamp passed is arbitrary; the write is refused before any file is created.
    write_clut_cache(record, profile_payload_key, SourceStamp{1, 2});
    EXPECT_TRUE(files_in(cache).empty());
    EXPECT_EQ(log.count("could not be writen to cache"), 1) << log.text();
}

TEST_F(ProfileCache, NoEntryWithoutAFolderOrAKey) {
    const std::string path = camera_profile();
    CapturedLog log;
    // A missing cache folder is not created and gives no log line; the profile is still returned.
    const Result<CLutXmpFile> no_folder = load_clut_xmp(path, profile_payload_key, dir.file("missing"));
    ASSERT_TRUE(no_folder);
    EXPECT_EQ(no_folder->clut, first);
    EXPECT_FALSE(fs::exists(dir.file("missing")));
    EXPECT_EQ(log.text(), "");

    // With an empty key the load still succeeds but yields no LUTs and writes no entry.
    const Result<MLutXmpFile> no_key = load_mlut_xmp(film_profile(), {}, cache);
    ASSERT_TRUE(no_key);
    EXPECT_TRUE(no_key->clut_list.empty());
    EXPECT_TRUE(files_in(cache).empty());
}

TEST_F(ProfileCache, AttributesOnlyReadLeavesTheCacheAlone) {
    const std::string path = film_profile();
    ASSERT_TRUE(load_mlut_xmp(path, profile_payload_key, cache));
    const std::vector<std::string> before = files_in(cache);
    const std::string meta = read_file(mlut_cache_file_base(cache, path) + ".meta");
    garble_keeping_stamp(path);
    // the cache is not consulted: the garbled file is read
    EXPECT_EQ(read_mlut_xmp_attributes(path).error().value(), 604);
    // Rewriting the film profile restores a readable source at the same path.
    film_profile();
    const Result<MLutXmpFile> attributes = read_mlut_xmp_attributes(path);
    ASSERT_TRUE(attributes);
    EXPECT_TRUE(attributes->clut_list.empty());
    // The attribute for LUT 3 is present even though no LUT images are deciphered.
    EXPECT_TRUE(attributes->attributes.count(lut_key(3)));
    EXPECT_EQ(attributes->get_expand_blending_mode(), 2);
    // The attributes-only read neither adds, removes nor rewrites cache files.
    EXPECT_EQ(files_in(cache), before);
    EXPECT_EQ(read_file(mlut_cache_file_base(cache, path) + ".meta"), meta);
}

} // namespace
} // namespace quenatix::test
