// The user container: where the user folder and the LUT folders are, and the read-only catalogues
// queried on small databases made here with the catalogue schema.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "gpu/base/hash.h"
#include "gpu/base/utils.h"
#include "profiles/user.h"
#include "state/state.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

using namespace quenatix::platform;

// The folder is QUENATIX_USER_LOCAL plus "/quenatix/" plus the container name; building the User
// creates it, and every LUT, cache and database path hangs off it.
TEST(UserContainer, FoldersUnderTheLocalDataFolder) {
    TempDir base;
    ScopedEnv env("QUENATIX_USER_LOCAL", base.path().c_str());
    const User user("com.example.n", 12);
    const std::string folder = base.path() + "/quenatix/com.example.n";
    EXPECT_EQ(user.get_user_folder(), folder);
    EXPECT_EQ(user.get_container_name(), "com.example.n");
    EXPECT_TRUE(path_accessible(folder, access_mode::read_write));
    EXPECT_EQ(user.get_film_lut_folder(false), folder + "/LUTs/film");
    EXPECT_EQ(user.get_film_cache_folder(), folder + "/LUTs/film/cache");
    EXPECT_EQ(user.get_print_lut_folder(false), folder + "/LUTs/print");
    EXPECT_EQ(user.get_print_cache_folder(), folder + "/LUTs/print/cache");
    EXPECT_EQ(user.get_camera_lut_folder(false), folder + "/LUTs/camera");
    EXPECT_EQ(user.get_camera_cache_folder(), folder + "/LUTs/camera/cache");
    // With true the LUT getters return only the part below the user folder, the form the records'
    // local_path values start with.
    EXPECT_EQ(user.get_print_lut_folder(true), "/LUTs/print");
    EXPECT_EQ(user.get_camera_lut_folder(true), "/LUTs/camera");
    // Each catalogue is a separate SQLite file directly in the user folder; these are the names
    // the Catalogues fixture must create for the stores to see its tables.
    EXPECT_EQ(user.get_film_storage()->get_database_path(), folder + "/film_profiles_1_4.db");
    EXPECT_EQ(user.get_print_storage()->get_database_path(), folder + "/print_profiles_1_4.db");
    EXPECT_EQ(user.get_camera_storage()->get_database_path(), folder + "/camera_profile_1_4.db");
    // nothing creates the LUT folders
    EXPECT_FALSE(path_accessible(folder + "/LUTs", access_mode::exists));
}

// An empty QUENATIX_USER_LOCAL counts as unset: the folder then comes from XDG_DATA_HOME with the
// same "/quenatix/<name>" tail.
TEST(UserContainer, EmptyOverrideFallsBackToTheDataHome) {
    TempDir home;
    ScopedEnv env("QUENATIX_USER_LOCAL", "");
    ScopedEnv data("XDG_DATA_HOME", home.path().c_str());
    const User user("n", 12);
    EXPECT_EQ(user.get_user_folder(), home.path() + "/quenatix/n");
}

// The second constructor argument decides per catalogue whether the store is read-only: with 4 the
// film and print stores are read-only and the camera store is writable; with 0 the film store is
// writable.
TEST(UserContainer, ReadOnlyFlagsPerCatalogue) {
    TempDir base;
    ScopedEnv env("QUENATIX_USER_LOCAL", base.path().c_str());
    const User film_only("a", 4);
    EXPECT_TRUE(film_only.get_film_storage()->is_read_only());
    EXPECT_TRUE(film_only.get_print_storage()->is_read_only());
    EXPECT_FALSE(film_only.get_camera_storage()->is_read_only());
    const User none("b", 0);
    EXPECT_FALSE(none.get_film_storage()->is_read_only());
}

// Each test gets a fresh container "c" and writes catalogue files into its folder with SQLite
// directly, after the User exists, so the stores are queried on tables they did not create.
class Catalogues : public ::testing::Test {
protected:
    void SetUp() override {
        user = std::make_unique<User>("c", 12);
        folder = user->get_user_folder();
    }

    static std::vector<std::uint8_t> pack(const nlohmann::json& json) { return encode_record(json); }

    // Must run before film_row for the same file: only this open passes OPEN_CREATE. Columns left
    // out of film_row's insert (is_photo_enabled, color_type, film_type) take their defaults.
    void film_schema(const std::string& file) {
        SQLite::Database db(folder + "/" + file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE profiles (\"index\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ordered_index INTEGER "
                "NOT NULL, updated_at INTEGER NOT NULL, id TEXT NOT NULL, caption TEXT NOT NULL, hash INTEGER NOT NULL, "
                "revision INTEGER NOT NULL, is_actual INTEGER NOT NULL DEFAULT 1, data BLOB NOT NULL, db_version "
                "INTEGER NOT NULL DEFAULT 0, is_published INTEGER NOT NULL DEFAULT 0, is_video_enabled INTEGER NOT NULL "
                "DEFAULT 1, is_photo_enabled INTEGER NOT NULL DEFAULT 1, color_type INTEGER NOT NULL DEFAULT 0, "
                "film_type INTEGER NOT NULL DEFAULT 0)");
    }

    void film_row(const std::string& file, const std::string& id, int revision, int ordered, bool published,
                  bool video, const std::string& local_path) {
        SQLite::Database db(folder + "/" + file, SQLite::OPEN_READWRITE);
        // Every key here is needed, since from_json throws when one is missing (see the datetime
        // case below). local_path is only in this blob, not a column, yet get_profile returns it.
        const nlohmann::json record = {{"id", id},           {"author", "a"},      {"caption", id + " caption"},
                                       {"maintainer", "m"},  {"revision", revision}, {"url", "u"},
                                       {"file_size", 10},    {"datetime", 5},      {"local_path", local_path}};
        const std::vector<std::uint8_t> data = pack(record);
        // db_version is 1101 and is_actual 1 for every row; rows differ in ordered_index, revision
        // and the published and video flags, which decide listing.
        SQLite::Statement insert(db,
                                 "INSERT INTO profiles (ordered_index, updated_at, id, caption, hash, revision, "
                                 "is_actual, data, db_version, is_published, is_video_enabled) VALUES (?, 0, ?, ?, ?, "
                                 "?, 1, ?, 1101, ?, ?)");
        insert.bind(1, ordered);
        insert.bind(2, id);
        insert.bind(3, id + " caption");
        // The hash column holds the FNV-1a hash of the id, cast to std::int64_t because SQLite
        // integers are signed 64-bit.
        insert.bind(4, static_cast<std::int64_t>(fnv1a(id)));
        insert.bind(5, revision);
        insert.bind(6, data.data(), static_cast<int>(data.size()));
        insert.bind(7, published ? 1 : 0);
        insert.bind(8, video ? 1 : 0);
        insert.exec();
    }

    // base is declared before env, so members initialise in that order and base.path() already
    // exists when env is built, before SetUp constructs the User.
    TempDir base;
    ScopedEnv env{"QUENATIX_USER_LOCAL", base.path().c_str()};
    std::unique_ptr<User> user;
    std::string folder;
};

TEST_F(Catalogues, FilmListsPublishedVideoRowsAndFindsTheNewestRevision) {
    film_schema("film_profiles_1_4.db");
    film_row("film_profiles_1_4.db", "k2", 3, 1, true, true, "/LUTs/film/k2_3.xmp");
    film_row("film_profiles_1_4.db", "k2", 5, 1, true, true, "/LUTs/film/k2_5.xmp");
    film_row("film_profiles_1_4.db", "a1", 1, 0, true, true, "/LUTs/film/a1.xmp");
    film_row("film_profiles_1_4.db", "hidden", 1, 7, false, true, "/h.xmp");
    film_row("film_profiles_1_4.db", "photo", 1, 8, true, false, "/p.xmp");
    film::ProfileStorage* store = user->get_film_storage();
    // Listing keeps published rows with video enabled, ordered by ordered_index: a1 (0) before
    // both k2 rows (1). Each revision is its own row, so k2 appears twice; hidden and photo are
    // left out.
    EXPECT_EQ(store->get_profile_ids(), (std::vector<std::string>{"a1", "k2", "k2"}));
    // A revision of -1 picks the newest stored revision: of k2's 3 and 5 it returns 5, with that
    // row's local_path.
    const auto k2 = store->get_profile("k2", -1);
    ASSERT_TRUE(k2) << k2.error().message();
    EXPECT_EQ(k2->revision, 5);
    EXPECT_EQ(k2->local_path, "/LUTs/film/k2_5.xmp");
    EXPECT_EQ(k2->expand_mode, -1);
    // unpublished and photo-only rows are found by id though not listed
    EXPECT_TRUE(store->get_profile("hidden", -1));
    EXPECT_TRUE(store->get_profile("photo", -1));
    film::ProfileInfo probe;
    probe.id = "hidden";
    // get_ordered_index reads the column by the probe's id, even for an unlisted row (7 for
    // hidden), and gives -1 for an unknown id.
    EXPECT_EQ(store->get_ordered_index(probe), 7);
    probe.id = "none";
    EXPECT_EQ(store->get_ordered_index(probe), -1);
    // An unknown id fails with 602, unlike the 400 a missing table gives in the next test.
    EXPECT_EQ(store->get_profile("none", -1).error().value(), 602);
    {
        // With this variable set to "1" the list grows from three ids to four, so one of the two
        // excluded rows is listed in that mode.
        ScopedEnv test_mode("QUENATIX_TEST_MODE_PROFILES", "1");
        EXPECT_EQ(store->get_profile_ids().size(), 4u);
    }
}

// No catalogue file is written: list queries come back empty, while get_profile fails with 400
// rather than throwing.
TEST_F(Catalogues, MissingTablesAreErrorsNotCrashes) {
    EXPECT_TRUE(user->get_film_storage()->get_profile_ids().empty());
    EXPECT_EQ(user->get_print_storage()->get_profile("x", -1).error().value(), 400);
    EXPECT_TRUE(user->get_camera_storage()->get_vendors().empty());
    EXPECT_EQ(user->get_camera_storage()->get_profile("x", -1).error().value(), 400);
}

// Vendors, models tied to a vendor, and profiles tied to a vendor, model and format; the inner
// block ends the writer's connection before the store is queried.
TEST_F(Catalogues, CameraListsAndBinding) {
    {
        SQLite::Database db(folder + "/camera_profile_1_4.db", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec("CREATE TABLE vendors (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, is_published INTEGER NOT "
                "NULL DEFAULT 0, updated_at INTEGER NOT NULL DEFAULT 0, data BLOB NOT NULL)");
        db.exec("CREATE TABLE models (id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, vendor_id TEXT NOT NULL, "
                "is_published INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL DEFAULT 0, data BLOB NOT NULL)");
        db.exec("CREATE TABLE profiles (id TEXT PRIMARY KEY NOT NULL, hash INTEGER NOT NULL DEFAULT 0, caption TEXT "
                "NOT NULL, is_published INTEGER NOT NULL DEFAULT 0, is_video_enabled INTEGER NOT NULL DEFAULT 0, "
                "is_photo_enabled INTEGER NOT NULL DEFAULT 0, db_version INTEGER NOT NULL DEFAULT 0, updated_at "
                "INTEGER NOT NULL DEFAULT 0, vendor_id TEXT NOT NULL, model_id TEXT NOT NULL, format_id TEXT NOT NULL, "
                "revision INTEGER NOT NULL, data BLOB NOT NULL)");
        // Each vendor's blob carries a caption that differs from its name column ("A" vs "A!"), so
        // the asserts show which one the store reads.
        auto vendor = [&](const std::string& id, const std::string& name, bool published) {
            SQLite::Statement q(db, "INSERT INTO vendors (id, name, is_published, data) VALUES (?, ?, ?, ?)");
            const auto data = pack({{"id", id}, {"name", name}, {"caption", name + "!"}});
            q.bind(1, id);
            q.bind(2, name);
            q.bind(3, published ? 1 : 0);
            q.bind(4, data.data(), static_cast<int>(data.size()));
            q.exec();
        };
        // b goes in before a, and c is unpublished, to check both ordering and filtering.
        vendor("b", "B", true);
        vendor("a", "A", true);
        vendor("c", "C", false);
        SQLite::Statement model(db, "INSERT INTO models (id, name, vendor_id, is_published, data) VALUES "
                                    "('m1', 'M1', 'a', 1, ?)");
        const auto model_data = pack({{"id", "m1"}, {"caption", "Model 1"}, {"formats", {"f1"}}});
        model.bind(1, model_data.data(), static_cast<int>(model_data.size()));
        model.exec();
        SQLite::Statement profile(db, "INSERT INTO profiles (id, hash, caption, is_published, is_video_enabled, "
                                      "db_version, vendor_id, model_id, format_id, revision, data) VALUES "
                                      "('p1', ?, 'P1', 1, 1, 1101, 'a', 'm1', 'f1', 1, ?)");
        const auto profile_data = pack({{"id", "p1"}, {"caption", "P1"}, {"local_path", "/LUTs/camera/p1.xmp"}});
        profile.bind(1, static_cast<std::int64_t>(fnv1a("p1")));
        profile.bind(2, profile_data.data(), static_cast<int>(profile_data.size()));
        profile.exec();
    }
    camera::ProfileStorage* store = user->get_camera_storage();
    const auto vendors = store->get_vendors();
    // Only published vendors a and b return, a first although inserted second, with caption taken
    // from the blob.
    ASSERT_EQ(vendors.size(), 2u);
    EXPECT_EQ(vendors[0].caption, "A!");
    EXPECT_EQ(vendors[1].id, "b");
    const auto models = store->get_models("a");
    ASSERT_EQ(models.size(), 1u);
    // A model's formats come from its blob's "formats" array.
    EXPECT_EQ(models[0].formats, std::vector<std::string>{"f1"});
    // The row is stored with db_version 1101: an argument of -1 returns it, 1102 returns nothing.
    EXPECT_EQ(store->get_profiles("a", "m1", -1).size(), 1u);
    EXPECT_TRUE(store->get_profiles("a", "m1", 1102).empty());

    // bind_camera_profile returns an error object that tests false on success and carries 602 for
    // an unknown id; with the default input space it only records the id.
    State state;
    // another input space only keeps the id
    EXPECT_FALSE(state.bind_camera_profile("p1", *user));
    EXPECT_EQ(state.input.camera.profile.id, "p1");
    EXPECT_TRUE(state.film.compression_enabled);
    // Once the input space is QNTX_Camera, binding switches the camera input on and film
    // compression off.
    state.input.space.type = QNTX_Camera;
    state.input.camera.enabled = false;
    EXPECT_FALSE(state.bind_camera_profile("p1", *user));
    EXPECT_TRUE(state.input.camera.enabled);
    EXPECT_FALSE(state.film.compression_enabled);
    EXPECT_FALSE(state.input.camera.profile.is_exist);  // the file is not there
    // The path joins the user folder with the record's local_path; the cache dir is the
    // container's camera cache folder.
    EXPECT_EQ(state.input.camera.profile.get_path(), folder + "/LUTs/camera/p1.xmp");
    EXPECT_EQ(state.input.camera.profile.get_cache_dir_path(), folder + "/LUTs/camera/cache");
    EXPECT_EQ(state.bind_camera_profile("missing", *user).value(), 602);
}

TEST(CatalogueRecords, FilmRecordsNeedTheirRequiredKeys) {
    nlohmann::json json = {{"id", "x"},   {"author", "a"},    {"caption", "c"},   {"maintainer", "m"},
                           {"revision", 2}, {"url", "u"},     {"file_size", 3.7}, {"datetime", 1}};
    // from_json truncates file_size 3.7 to 3 and fills expand_mode -1, video enabled and
    // unpublished, none of which the JSON holds.
    const film::ProfileInfo record = film::ProfileInfo::from_json(json);
    EXPECT_EQ(record.file_size, 3u);
    EXPECT_EQ(record.expand_mode, -1);
    EXPECT_TRUE(record.is_video_enabled);
    EXPECT_FALSE(record.is_published);
    const film::ProfileInfo copy = film::ProfileInfo::assign(record);
    EXPECT_EQ(copy.id, "x");
    EXPECT_EQ(copy.revision, 2);
    // Dropping a required key such as datetime makes from_json throw the JSON library's exception.
    json.erase("datetime");
    EXPECT_THROW(film::ProfileInfo::from_json(json), nlohmann::json::exception);
    std::vector<std::uint8_t> data = encode_record({{"id", "v"}});
    data.push_back(0xc0);  // a second value after the first
    EXPECT_THROW(decode_record(data), nlohmann::json::exception);
    // Vendor records need no keys: an empty object yields an empty id instead of throwing.
    EXPECT_EQ(camera::VendorInfo::from_json(nlohmann::json::object()).id, "");
}

} // namespace
} // namespace quenatix::test
