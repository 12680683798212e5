// Catalogues shared with other connections: several processes writing and reading one film catalogue,
// and every catalogue operation run while another connection holds the file's write lock. Each waits
// its turn instead of failing with "database is locked".
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "gpu/base/hash.h"
#include "profile_fixture.h"
#include "profile_test_support.h"
#include "profiles/camera_storage.h"
#include "profiles/film_storage.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace sharing {

namespace fs = std::filesystem;
using namespace quenatix::platform;

film::ProfileInfo published_film(const std::string& id) {
    film::ProfileInfo record;
    record.id = id;
    record.caption = id;
    record.revision = 1;
    record.is_published = true;
    record.local_path = "/LUTs/film/" + id + ".xmp";
    return record;
}

// Runs task(0) .. task(count - 1) in child processes that start together; the exit status of each is
// the number of failures it counted (255 when it did not exit normally).
std::vector<int> run_in_processes(int count, const std::function<int(int)>& task) {
    int gate[2];
    if (::pipe(gate) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            int failures = 254;
            try {
                failures = std::min(task(i), 254);
            } catch (...) {
            }
            ::_exit(failures);
        }
        if (pid < 0) ADD_FAILURE() << "fork";
        else children.push_back(pid);
    }
    ::close(gate[0]);
    // the children start when the gate closes
    ::close(gate[1]);
    std::vector<int> statuses;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
    }
    return statuses;
}

constexpr int writer_processes = 4;
constexpr int updates_per_process = 10;

// One process of the download application: each update opens the catalogue writable anew (so its
// start-up re-validation writes too), stores one record and reads it back. Failures are counted,
// logged errors included (the re-validation reports only there).
int write_and_read(const std::string& folder, int process) {
    CapturedLog log;
    int failures = 0;
    for (int k = 0; k < updates_per_process; ++k) {
        const film::ProfileInfo record = published_film("p" + std::to_string(process) + "-" + std::to_string(k));
        // the profile file first, so that no re-validation finds the row without it
        write_text(folder + record.local_path, "");
        film::ProfileStorage store(folder, false);
        if (store.update_profile(record, false)) ++failures;
        const std::vector<std::string> ids = store.get_profile_ids();
        if (std::find(ids.begin(), ids.end(), record.id) == ids.end()) ++failures;
        if (!store.get_profile(record.id, -1)) ++failures;
    }
    return failures + log.count("rror");
}

TEST(SharedCatalogue, WritersInSeveralProcessesLoseNoUpdate) {
    TempDir dir;
    ScopedEnv no_test_mode("QUENATIX_TEST_MODE_PROFILES", nullptr);
    fs::create_directories(dir.path() + "/LUTs/film");
    // the processes race for the schema of a new file as well
    const std::vector<int> failures =
        run_in_processes(writer_processes, [&](int process) { return write_and_read(dir.path(), process); });
    EXPECT_EQ(failures, std::vector<int>(writer_processes, 0));

    film::ProfileStorage store(dir.path(), true);
    const std::vector<std::string> ids = store.get_profile_ids();
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(writer_processes * updates_per_process));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(store.get_ordered_index(published_film(ids[i])), static_cast<std::int32_t>(i)) << ids[i];
        EXPECT_TRUE(store.get_profile(ids[i], -1)) << ids[i];
    }
}

// Holds the write lock of a file from a connection of its own, as another process in the middle of a
// write does, and lets go after a moment.
class WriteLock {
public:
    explicit WriteLock(const std::string& path) : db_(path, SQLite::OPEN_READWRITE) {
        db_.exec("BEGIN EXCLUSIVE");
        release_ = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            db_.exec("COMMIT");
        });
    }
    ~WriteLock() { release_.join(); }

private:
    SQLite::Database db_;
    std::thread release_;
};

std::vector<std::uint8_t> bytes_of(const nlohmann::json& json) { return encode_record(json); }

TEST(SharedCatalogue, EveryOperationWaitsForAnotherWriter) {
    TempDir dir;
    ScopedEnv no_test_mode("QUENATIX_TEST_MODE_PROFILES", nullptr);
    fs::create_directories(dir.path() + "/LUTs/film");
    write_text(dir.path() + "/LUTs/film/k.xmp", "");
    {
        film::ProfileStorage writer(dir.path(), false);
        ASSERT_FALSE(writer.update_profile(published_film("k"), false));
        camera::ProfileStorage camera_writer(dir.path(), false);
    }
    const std::string film_file = dir.file("film_profiles_1_4.db");
    const std::string camera_file = dir.file("camera_profile_1_4.db");
    {
        SQLite::Database db(camera_file, SQLite::OPEN_READWRITE);
        SQLite::Statement vendor(db, "INSERT INTO vendors (id, name, is_published, data) VALUES ('v', 'V', 1, ?1)");
        const std::vector<std::uint8_t> vendor_data = bytes_of({{"id", "v"}, {"name", "V"}});
        vendor.bind(1, vendor_data.data(), static_cast<int>(vendor_data.size()));
        vendor.exec();
        SQLite::Statement model(db, "INSERT INTO models (id, name, vendor_id, is_published, data) VALUES ('m', 'M', 'v', 1, ?1)");
        const std::vector<std::uint8_t> model_data = bytes_of({{"id", "m"}, {"vendor_id", "v"}});
        model.bind(1, model_data.data(), static_cast<int>(model_data.size()));
        model.exec();
        // hash 0: only a writable store's re-hash makes it found by id
        SQLite::Statement profile(db,
                                  "INSERT INTO profiles (id, hash, caption, is_published, is_video_enabled, db_version,"
                                  " vendor_id, model_id, format_id, revision, data) VALUES ('c', 0, 'C', 1, 1, 1101,"
                                  " 'v', 'm', 'f', 1, ?1)");
        const std::vector<std::uint8_t> profile_data = bytes_of({{"id", "c"}, {"local_path", "/LUTs/camera/c.xmp"}});
        profile.bind(1, profile_data.data(), static_cast<int>(profile_data.size()));
        profile.exec();
    }
    film::ProfileStorage film_store(dir.path(), true);
    film::ProfileStorage film_writer(dir.path(), false);
    camera::ProfileStorage camera_store(dir.path(), true);

    const struct {
        const char* name;
        const std::string& file;
        std::function<bool()> run;
    } cases[] = {
        {"film ids", film_file, [&] { return film_store.get_profile_ids() == std::vector<std::string>{"k"}; }},
        {"film list position", film_file, [&] { return film_store.get_ordered_index(published_film("k")) == 0; }},
        {"film lookup", film_file, [&] { return film_store.get_profile("k", -1).has_value(); }},
        {"film update", film_file, [&] { return !film_writer.update_profile(published_film("k"), true); }},
        {"film writable opening", film_file,
         [&] {
             CapturedLog log;
             film::ProfileStorage reopened(dir.path(), false);
             return log.count("rror") == 0 && film_store.get_profile_ids().size() == 1;
         }},
        {"camera vendors", camera_file, [&] { return camera_store.get_vendors().size() == 1; }},
        {"camera models", camera_file, [&] { return camera_store.get_models("v").size() == 1; }},
        {"camera profiles", camera_file, [&] { return camera_store.get_profiles("v", "m", -1).size() == 1; }},
        {"camera writable opening", camera_file,
         [&] {
             CapturedLog log;
             camera::ProfileStorage reopened(dir.path(), false);
             return log.count("rror") == 0;
         }},
        // found only once the re-hash above has waited its turn and written
        {"camera lookup", camera_file, [&] { return camera_store.get_profile("c", -1).has_value(); }},
    };
    for (const auto& c : cases) {
        WriteLock lock(c.file);
        EXPECT_TRUE(c.run()) << c.name;
    }
}

} // namespace sharing
} // namespace quenatix::test
