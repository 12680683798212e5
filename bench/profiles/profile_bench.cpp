// Reading one camera profile cold (XMP decode, decipher, PNG decode) and warm (disk cache, PNG decode),
// and opening a film catalogue of 1,000 profiles and listing it.
#include <benchmark/benchmark.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "gpu/base/hash.h"
#include "profile_fixture.h"
#include "profiles/clut_xmp_file.h"
#include "profiles/film_storage.h"
#include "state/global_settings.h"

namespace {

namespace fs = std::filesystem;
using namespace quenatix;

// A folder under the system's temporary folder, removed at exit.
class Scratch {
public:
    // mkdtemp replaces the trailing XXXXXX in the string's own buffer and creates that folder, so
    // path receives the unique name it filled in. A failure throws instead of leaving path empty.
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quenatix-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    // The error_code overload of remove_all reports failure through error rather than throwing, so
    // the destructor cannot throw.
    ~Scratch() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    std::string path;
};

// A camera profile with a 64-point square CLUT (512 x 512 pixels), and a cache folder holding its entry.
struct CameraProfile {
    // Writes the fixture XMP, then loads it once with the cache folder, so the cache entry already
    // exists before any warm benchmark runs. If that first load fails, construction throws.
    CameraProfile() {
        xmp = scratch.path + "/camera.xmp";
        cache = scratch.path + "/cache";
        fs::create_directory(cache);
        test::write_profile(xmp, test::make_fixture({{"nsid", "bench"}, {"nscaption", "Bench camera"}},
                                                    {test::clut_png(8)}));
        if (!load_clut_xmp(xmp, profile_payload_key, cache)) throw std::runtime_error("fixture unreadable");
    }
    Scratch scratch;
    std::string xmp;
    std::string cache;
};

// A function-local static, built on first use and shared by all four camera benchmarks. This keeps
// fixture creation out of every timed loop; its scratch folder is removed at exit.
CameraProfile& camera_profile() {
    static CameraProfile profile;
    return profile;
}

// An empty cache string is the cold path. With decode false, only the XMP read is timed; with
// decode true, cv::imdecode of the CLUT bytes is added and the image must be 512 pixels wide.
void read_profile(benchmark::State& state, const std::string& cache, bool decode) {
    const CameraProfile& profile = camera_profile();
    for (auto _ : state) {
        Result<CLutXmpFile> record = load_clut_xmp(profile.xmp, profile_payload_key, cache);
        if (!record || record->clut.empty()) state.SkipWithError("profile not read");
        if (decode) {
            const cv::Mat image = cv::imdecode(record->clut, cv::IMREAD_UNCHANGED);
            if (image.cols != 512) state.SkipWithError("image not decoded");
            benchmark::DoNotOptimize(image.data);
        }
        benchmark::DoNotOptimize(record->clut.data());
    }
    // The size of the XMP file being read, reported beside the timings.
    state.counters["xmp_bytes"] = static_cast<double>(fs::file_size(profile.xmp));
}

// Cold and warm differ only in the cache folder passed; the Reader variants skip the image decode.
void BM_CameraProfileCold(benchmark::State& state) { read_profile(state, "", true); }
void BM_CameraProfileWarm(benchmark::State& state) { read_profile(state, camera_profile().cache, true); }
void BM_CameraProfileReaderCold(benchmark::State& state) { read_profile(state, "", false); }
void BM_CameraProfileReaderWarm(benchmark::State& state) { read_profile(state, camera_profile().cache, false); }

// A film catalogue of 1,000 listed profiles whose files exist, written in one transaction.
struct FilmCatalogue {
    // The storage is opened writable in its own scope and destroyed at once, so its schema exists
    // on disk before the database is opened below. OPEN_READWRITE without OPEN_CREATE fails if
    // that file is absent.
    FilmCatalogue() {
        { platform::film::ProfileStorage schema(scratch.path, false); }
        fs::create_directories(scratch.path + "/LUTs/film");
        SQLite::Database db(scratch.path + "/film_profiles_1_4.db", SQLite::OPEN_READWRITE);
        // All 1,000 inserts share one transaction that is committed at the end. If anything throws
        // first, SQLiteCpp's Transaction destructor rolls it back.
        SQLite::Transaction transaction(db);
        SQLite::Statement insert(db,
                                 "INSERT INTO profiles (ordered_index, updated_at, id, caption, hash, revision, data,"
                                 " db_version, is_published) VALUES (?1, 0, ?2, ?3, ?4, 1, ?5, 1101, 1)");
        for (int i = 0; i < 1000; ++i) {
            platform::film::ProfileInfo record;
            // Precedence makes this 100000 + (i * 7919) % 1000. For example, i = 1 gives
            // film-100919 and i = 2 gives film-100838. Because 7919 and 1000 share no factor, the
            // 1,000 values of i give 1,000 distinct ids, out of step with ordered_index.
            record.id = "film-" + std::to_string(100000 + i * 7919 % 1000);
            record.caption = "Film " + std::to_string(i);
            record.revision = 1;
            record.is_published = true;
            record.expand_mode = 0;
            record.local_path = "/LUTs/film/" + record.id + ".xmp";
            // An empty file at each row's local path, so every listed profile has a file, as the
            // writable open's re-validation checks.
            test::write_text(scratch.path + record.local_path, "");
            const std::vector<std::uint8_t> data = platform::encode_record(platform::film::ProfileInfo::to_json(record));
            insert.bind(1, i);
            insert.bind(2, record.id);
            insert.bind(3, record.caption);
            // The hash column holds the FNV-1a hash of the id, cast to a 64-bit signed integer for
            // binding.
            insert.bind(4, static_cast<std::int64_t>(fnv1a(record.id)));
            insert.bind(5, data.data(), static_cast<int>(data.size()));
            // Resetting after each exec lets the one prepared statement be rebound for the next
            // row.
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }
    Scratch scratch;
};

FilmCatalogue& film_catalogue() {
    static FilmCatalogue catalogue;
    return catalogue;
}

// Every iteration opens a new store and lists it, so the timing includes the open. Any count other
// than 1,000 ids marks the run as failed.
void list_catalogue(benchmark::State& state, bool read_only) {
    const std::string folder = film_catalogue().scratch.path;
    for (auto _ : state) {
        platform::film::ProfileStorage store(folder, read_only);
        const std::vector<std::string> ids = store.get_profile_ids();
        if (ids.size() != 1000) state.SkipWithError("catalogue not listed");
        benchmark::DoNotOptimize(ids.data());
    }
}

// What the plug-in does: open read-only, list.
void BM_FilmCatalogueOpenAndList(benchmark::State& state) { list_catalogue(state, true); }
// A writable store also re-validates every row against its file and renumbers the list when opened.
void BM_WritableFilmCatalogueOpenAndList(benchmark::State& state) { list_catalogue(state, false); }

} // namespace

BENCHMARK(BM_CameraProfileCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraProfileWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraProfileReaderCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraProfileReaderWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmCatalogueOpenAndList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritableFilmCatalogueOpenAndList)->Unit(benchmark::kMillisecond);
