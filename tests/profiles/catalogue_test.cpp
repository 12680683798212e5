// The film, print and camera catalogues on files made here: the schema a new store writes, the update
// rules, the list filters and orders, the start-up re-validation and re-hash, schema synchronisation of
// older files, files that are damaged, foreign or read-only, records too large to be one, and the
// test-mode switch.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <filesystem>
#include <regex>

#include "gpu/base/hash.h"
#include "profile_fixture.h"
#include "profile_test_support.h"
#include "profiles/camera_storage.h"
#include "profiles/film_storage.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;
using namespace quenatix::platform;

// Builds a film record whose caption is the id plus " caption"; when no local_path is passed it
// points at /LUTs/film/<id>.xmp, so film_record("k", 2) yields revision 2, published, path
// "/LUTs/film/k.xmp".
film::ProfileInfo film_record(const std::string& id, int revision, bool published = true,
                              const std::string& local_path = "") {
    film::ProfileInfo record;
    record.id = id;
    record.caption = id + " caption";
    record.revision = revision;
    record.is_published = published;
    record.local_path = local_path.empty() ? "/LUTs/film/" + id + ".xmp" : local_path;
    return record;
}

// Turns every run of whitespace into one space, so the CREATE text SQLite stored can be compared
// with one-line expected strings however it was wrapped, e.g. "CREATE TABLE\n  x" becomes "CREATE
// TABLE x".
std::string collapse(const std::string& sql) { return std::regex_replace(sql, std::regex("\\s+"), " "); }

// name -> sql of every table and index, SQLite's own tables left out
std::map<std::string, std::string> schema_of(const std::string& file) {
    // Opened read-only so inspecting the schema can never alter the catalogue under test.
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    // In LIKE the underscore matches any one character, so every name starting with "sqlite" and
    // one more character is skipped, which covers the sqlite_sequence table that AUTOINCREMENT
    // creates.
    SQLite::Statement query(db, "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
    std::map<std::string, std::string> schema;
    while (query.executeStep()) schema[query.getColumn(0).getString()] = collapse(query.getColumn(1).getString());
    return schema;
}

// The columns the update and re-validation tests check, one row per value; the row's data blob is
// deliberately left out.
struct RowView {
    std::string id;
    int revision;
    int db_version;
    int ordered_index;
    bool is_actual;
    // All five fields take part, so EXPECT_EQ can compare single rows and whole before/after
    // snapshots.
    bool operator==(const RowView& o) const {
        return id == o.id && revision == o.revision && db_version == o.db_version && ordered_index == o.ordered_index &&
               is_actual == o.is_actual;
    }
};
// Lets gtest print a failing row compactly, e.g. {k r5 v1101 o0 a1} for revision 5, db_version
// 1101, ordered_index 0, actual.
std::ostream& operator<<(std::ostream& out, const RowView& r) {
    return out << "{" << r.id << " r" << r.revision << " v" << r.db_version << " o" << r.ordered_index << " a"
               << r.is_actual << "}";
}

// Rows come back sorted by id and then revision, so tests can index them by position: "absent",
// "escape", "present" always appear in that order.
std::vector<RowView> rows_of(const std::string& file) {
    SQLite::Database db(file, SQLite::OPEN_READONLY);
    SQLite::Statement query(db, "SELECT id, revision, db_version, ordered_index, is_actual FROM profiles ORDER BY id, revision");
    std::vector<RowView> rows;
    while (query.executeStep())
        rows.push_back({query.getColumn(0).getString(), query.getColumn(1).getInt(), query.getColumn(2).getInt(),
                        query.getColumn(3).getInt(), query.getColumn(4).getInt() != 0});
    return rows;
}

// Each film test gets a fresh temporary folder, and the test-mode variable is unset for the test's
// life so unpublished rows stay hidden unless a test sets it itself.
class FilmCatalogue : public ::testing::Test {
protected:
    // The file name a film store creates in the fixture folder; the print store uses
    // print_profiles_1_4.db instead.
    std::string file() const { return dir.file("film_profiles_1_4.db"); }
    // Creates the parent folders first, then an empty file at the record's local path under the
    // folder; an empty file is enough for re-validation to count the profile as present.
    void touch_profile_file(const std::string& local_path) {
        fs::create_directories(fs::path(dir.path() + local_path).parent_path());
        write_text(dir.path() + local_path, "");
    }

    TempDir dir;
    // Declared after dir, so it is set up after the folder exists and torn down before it.
    ScopedEnv no_test_mode{"QUENATIX_TEST_MODE_PROFILES", nullptr};
};

// A writable store on an empty folder creates its file with three tables and eight indexes; the
// print store is then expected to write the very same schema under its own file name.
TEST_F(FilmCatalogue, NewStoreWritesTheSchema) {
    film::ProfileStorage store(dir.path(), false);
    // Expected text is SQLite's stored CREATE statement after collapse: quoted names, and DEFAULT
    // written before NOT NULL.
    const std::map<std::string, std::string> expected = {
        {"profiles",
         "CREATE TABLE \"profiles\" (\"index\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"ordered_index\" INTEGER NOT "
         "NULL, \"updated_at\" INTEGER NOT NULL, \"id\" TEXT NOT NULL, \"caption\" TEXT NOT NULL, \"hash\" INTEGER NOT "
         "NULL, \"revision\" INTEGER NOT NULL, \"is_actual\" INTEGER DEFAULT 1 NOT NULL, \"data\" BLOB NOT NULL, "
         "\"db_version\" INTEGER DEFAULT 0 NOT NULL, \"is_published\" INTEGER DEFAULT 0 NOT NULL, \"is_video_enabled\" "
         "INTEGER DEFAULT 1 NOT NULL, \"is_photo_enabled\" INTEGER DEFAULT 1 NOT NULL, \"color_type\" INTEGER DEFAULT 0 "
         "NOT NULL, \"film_type\" INTEGER DEFAULT 0 NOT NULL)"},
        {"time_keys",
         "CREATE TABLE \"time_keys\" (\"index\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"instance_id\" INTEGER NOT "
         "NULL, \"updated_at\" INTEGER NOT NULL, \"hash\" INTEGER NOT NULL, \"time\" INTEGER NOT NULL)"},
        {"instance",
         "CREATE TABLE \"instance\" (\"index\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"instance_id\" INTEGER NOT "
         "NULL, \"updated_at\" INTEGER NOT NULL, \"hash\" INTEGER NOT NULL)"},
        {"idx_profiles_table_id", "CREATE INDEX \"idx_profiles_table_id\" ON \"profiles\" (\"id\", \"revision\")"},
        {"idx_profiles_table_ordered_index",
         "CREATE INDEX \"idx_profiles_table_ordered_index\" ON \"profiles\" (\"ordered_index\")"},
        {"idx_profiles_table_hash", "CREATE INDEX \"idx_profiles_table_hash\" ON \"profiles\" (\"hash\")"},
        {"idx_profiles_table_db_version", "CREATE INDEX \"idx_profiles_table_db_version\" ON \"profiles\" (\"db_version\")"},
        {"idx_profiles_actual",
         "CREATE INDEX \"idx_profiles_actual\" ON \"profiles\" (\"hash\", \"is_actual\", \"db_version\")"},
        {"idx_time_keys_time", "CREATE INDEX \"idx_time_keys_time\" ON \"time_keys\" (\"instance_id\", \"time\")"},
        {"idx_instance", "CREATE INDEX \"idx_instance\" ON \"instance\" (\"index\")"},
        {"idx_instance_hash", "CREATE INDEX \"idx_instance_hash\" ON \"instance\" (\"hash\")"},
    };
    EXPECT_EQ(schema_of(file()), expected);
    print::ProfileStorage print(dir.path(), false);
    EXPECT_EQ(schema_of(dir.file("print_profiles_1_4.db")), expected);
}

// Ids include a space, mixed case and bytes outside ASCII, so the hash is checked on raw UTF-8
// bytes and not only on simple ASCII ids.
TEST_F(FilmCatalogue, HashIsTheFnv1aOfTheId) {
    film::ProfileStorage store(dir.path(), false);
    const std::vector<std::string> ids = {"kodak-vision3-250d", "Fuji Eterna 500T", "\xc3\x85gfa-\xc3\xa9t\xc3\xa9", "x"};
    // Builds one command line, "fnv1a 'id1' 'id2' ...", for the reference program; its output is
    // read back one line per id in the same order.
    std::string arguments = "fnv1a";
    for (const std::string& id : ids) {
        ASSERT_FALSE(store.update_profile(film_record(id, 1), false));
        arguments += " '" + id + "'";
    }
    // run_reference is called once for all ids, so the getline calls below must consume its lines
    // in the order the ids were appended.
    std::istringstream reference(run_reference(arguments));
    SQLite::Database db(file(), SQLite::OPEN_READONLY);
    for (const std::string& id : ids) {
        std::string expected;
        std::getline(reference, expected);
        SQLite::Statement query(db, "SELECT hash FROM profiles WHERE id = ?1");
        query.bind(1, id);
        ASSERT_TRUE(query.executeStep());
        // SQLite stores the hash as a signed 64-bit INTEGER; casting to uint64 reinterprets the
        // bits, so a hash above 2^63 still matches the unsigned decimal the reference prints.
        EXPECT_EQ(std::to_string(static_cast<std::uint64_t>(query.getColumn(0).getInt64())), expected) << id;
        // The same value is also checked against the in-process fnv1a, tying the reference program
        // and the library hash together.
        EXPECT_EQ(static_cast<std::uint64_t>(query.getColumn(0).getInt64()), fnv1a(id)) << id;
    }
}

// One call of update_profile in a case: the revision written, its publication state, and the force
// flag passed as the second argument.
struct Write {
    int revision;
    bool published;
    bool force;
};

// Each case starts from the setup writes, performs one more write of id "k" and checks the
// revisions left, the newest revision found, and which of the two log lines was written.
TEST_F(FilmCatalogue, UpdateRules) {
    // logged_actual marks writes that must leave every row untouched and log "profile k is
    // actual"; all others must log "profile k is updated" exactly once.
    const struct {
        const char* name;
        std::vector<Write> setup;
        bool old_row_version;
        Write write;
        std::vector<int> revisions;
        int newest;
        bool logged_actual;
    } cases[] = {
        {"same revision again: up to date", {{5, true, false}, {3, true, true}}, false, {5, true, false}, {3, 5}, 5, true},
        {"same revision forced: both rows replaced", {{5, true, false}, {3, true, true}}, false, {5, true, true}, {5}, 5, false},
        {"older revision: up to date", {{5, true, false}}, false, {4, true, false}, {5}, 5, true},
        {"older revision forced: beside the newer", {{5, true, false}, {3, true, true}}, false, {4, true, true}, {4, 5}, 5, false},
        {"newer revision replaces the older", {{5, true, false}}, false, {6, true, false}, {6}, 6, false},
        {"another publication state is rewritten", {{5, true, false}}, false, {5, false, false}, {5}, 5, false},
        {"an older row version is rewritten", {{5, true, false}}, true, {5, true, false}, {5}, 5, false},
    };
    // Example: "older revision forced: beside the newer" sets up rows 3 and 5, forces revision 4,
    // and expects rows {4, 5} with 5 still the newest.
    for (const auto& c : cases) {
        // A separate folder per case keeps rows written by earlier cases out of this case's file.
        TempDir folder;
        film::ProfileStorage store(folder.path(), false);
        for (const Write& w : c.setup) ASSERT_FALSE(store.update_profile(film_record("k", w.revision, w.published), w.force));
        const std::string path = folder.file("film_profiles_1_4.db");
        // Every row is set to db_version 1100, below the 1101 a store writes, so the next write of
        // the same revision must rewrite the row instead of reporting it up to date.
        if (c.old_row_version) SQLite::Database(path, SQLite::OPEN_READWRITE).exec("UPDATE profiles SET db_version = 1100");
        // Snapshot taken before the tested write; it is only compared when the write must change
        // nothing.
        const std::vector<RowView> before = rows_of(path);
        // The log is captured only after the setup writes, so their own "is updated" lines do not
        // enter the counts.
        CapturedLog log;
        EXPECT_FALSE(store.update_profile(film_record("k", c.write.revision, c.write.published), c.write.force)) << c.name;
        const std::vector<RowView> after = rows_of(path);
        std::vector<int> revisions;
        for (const RowView& row : after) revisions.push_back(row.revision);
        EXPECT_EQ(revisions, c.revisions) << c.name;
        if (c.logged_actual) EXPECT_EQ(after, before) << c.name;
        // A version argument of -1 applies no version bound, so this returns the newest revision
        // left for "k".
        const Result<film::ProfileInfo> newest = store.get_profile("k", -1);
        ASSERT_TRUE(newest) << c.name;
        EXPECT_EQ(newest->revision, c.newest) << c.name;
        EXPECT_EQ(log.count("profile k is actual"), c.logged_actual ? 1 : 0) << c.name;
        EXPECT_EQ(log.count("profile k is updated"), c.logged_actual ? 0 : 1) << c.name;
    }
}

// The writable store in the inner block only creates the file, so the read-only store opens an
// existing catalogue and the refusal comes from its mode, not from a missing file.
TEST_F(FilmCatalogue, ReadOnlyStoreRefusesWrites) {
    { film::ProfileStorage writer(dir.path(), false); }
    film::ProfileStorage store(dir.path(), true);
    // Even a forced write is refused with code 604, and no row reaches the file.
    const Error error = store.update_profile(film_record("k", 1), true);
    EXPECT_EQ(error.value(), 604);
    EXPECT_EQ(error.message(), "Profile db is read only");
    EXPECT_TRUE(rows_of(file()).empty());
}

// Revision 2 is stored first; the trigger then aborts every insert, so the update of revision 3
// fails after its delete has already run.
TEST_F(FilmCatalogue, FailedUpdateLosesNoRow) {
    film::ProfileStorage store(dir.path(), false);
    ASSERT_FALSE(store.update_profile(film_record("k", 2), false));
    // the insert fails after the delete has run
    SQLite::Database(file(), SQLite::OPEN_READWRITE)
        .exec("CREATE TRIGGER refuse BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The trigger's message travels up inside the 400 error, and the single surviving revision 2
    // row shows the delete was undone together with the failed insert.
    const Error error = store.update_profile(film_record("k", 3), false);
    EXPECT_EQ(error.value(), 400);
    EXPECT_NE(error.message().find("disk full"), std::string::npos);
    const std::vector<RowView> rows = rows_of(file());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].revision, 2);
    EXPECT_TRUE(store.get_profile("k", -1));
}

// Five records are written out of order; only published, video-enabled ones are listed, sorted by
// id, giving a, b, c.
TEST_F(FilmCatalogue, ListsPublishedVideoRowsByIdAndNumbersThem) {
    film::ProfileStorage store(dir.path(), false);
    film::ProfileInfo photo = film_record("photo", 1);
    photo.is_video_enabled = false;
    for (const film::ProfileInfo& record : {film_record("c", 1), film_record("a", 1), film_record("hidden", 1, false),
                                            photo, film_record("b", 1)})
        ASSERT_FALSE(store.update_profile(record, false));
    EXPECT_EQ(store.get_profile_ids(), (std::vector<std::string>{"a", "b", "c"}));
    // ordered_index is the position in that sorted list: "a" is 0, "c" is 2, and an id with no row
    // gives -1.
    EXPECT_EQ(store.get_ordered_index(film_record("a", 0)), 0);
    EXPECT_EQ(store.get_ordered_index(film_record("c", 0)), 2);
    EXPECT_EQ(store.get_ordered_index(film_record("none", 0)), -1);
    // not listed, still found by id
    EXPECT_TRUE(store.get_profile("hidden", -1));
    EXPECT_TRUE(store.get_profile("photo", -1));
    // An id with no row at all is reported with code 602 and the film-specific message.
    EXPECT_EQ(store.get_profile("none", -1).error().value(), 602);
    EXPECT_EQ(store.get_profile("none", -1).error().message(), "Film profile has not been found...");
    {
        // With test mode on, the unpublished "hidden" is listed too, but "photo" still is not,
        // since the video filter stays in force.
        ScopedEnv test_mode("QUENATIX_TEST_MODE_PROFILES", "1");
        EXPECT_EQ(store.get_profile_ids(), (std::vector<std::string>{"a", "b", "c", "hidden"}));
    }
    // The same store lists three ids again once the variable is unset, so the film list reads test
    // mode on each call rather than when the store is built.
    EXPECT_EQ(store.get_profile_ids().size(), 3u);
}

// A new writable store has its file and tables, so lookups answer 602 for not found, unlike the
// 400 a missing or unreadable file gives.
TEST_F(FilmCatalogue, EmptyCatalogue) {
    film::ProfileStorage store(dir.path(), false);
    EXPECT_TRUE(store.get_profile_ids().empty());
    EXPECT_EQ(store.get_ordered_index(film_record("a", 0)), -1);
    EXPECT_EQ(store.get_profile("a", -1).error().value(), 602);
}

// Three rows are written while none of their profile files exists; only the reopening below checks
// them against the files.
TEST_F(FilmCatalogue, OpeningRevalidatesRowsAgainstTheirFiles) {
    {
        film::ProfileStorage writer(dir.path(), false);
        ASSERT_FALSE(writer.update_profile(film_record("present", 1), false));
        ASSERT_FALSE(writer.update_profile(film_record("absent", 1), false));
        ASSERT_FALSE(writer.update_profile(film_record("escape", 1, true, "/../outside.xmp"), false));
    }
    // Only "present" gets a file; "absent" stays missing.
    touch_profile_file("/LUTs/film/present.xmp");
    // A real file is placed one level above the folder, where "escape"'s path points, so the row
    // fails only because its path leaves the folder, not because nothing is there.
    write_text(dir.path() + "/../outside.xmp", "");
    { film::ProfileStorage reopened(dir.path(), false); }
    // Removed straight away, since it lies outside the temporary folder that cleans itself up.
    fs::remove(dir.path() + "/../outside.xmp");
    std::vector<RowView> rows = rows_of(file());
    ASSERT_EQ(rows.size(), 3u);
    // The two rows that fail re-validation are marked not actual and numbered 0 and 1 among
    // themselves, while the only actual row, "present", also gets 0.
    EXPECT_EQ(rows[0], (RowView{"absent", 1, 1101, 0, false}));
    EXPECT_EQ(rows[1], (RowView{"escape", 1, 1101, 1, false}));
    EXPECT_TRUE(rows[2].is_actual);
    EXPECT_EQ(rows[2].ordered_index, 0);

    // the file comes back: so does the row
    touch_profile_file("/LUTs/film/absent.xmp");
    { film::ProfileStorage reopened(dir.path(), false); }
    // After "absent" gains its file, the actual rows are renumbered in id order: absent 0, present
    // 1.
    rows = rows_of(file());
    EXPECT_TRUE(rows[0].is_actual);
    EXPECT_EQ(rows[0].ordered_index, 0);
    EXPECT_EQ(rows[2].ordered_index, 1);
}

TEST_F(FilmCatalogue, OpeningReadsTheExpandSettingsOfTheProfileFile) {
    {
        film::ProfileStorage writer(dir.path(), false);
        ASSERT_FALSE(writer.update_profile(film_record("k", 2), false));
    }
    // No earlier step created the film folder, and write_profile needs it to exist.
    fs::create_directories(dir.path() + "/LUTs/film");
    write_profile(dir.path() + "/LUTs/film/k.xmp",
                  make_fixture({{"nsexpandBlendingMode", "3"}, {"nsexpandImpact", "0.5"}}, {clut_png(2)}));
    film::ProfileStorage reopened(dir.path(), false);
    const Result<film::ProfileInfo> record = reopened.get_profile("k", -1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->expand_mode, 3);
    EXPECT_FLOAT_EQ(record->expand_impact, 0.5f);
    // Revision 2 and a single row show the settings are refreshed in place instead of stored as
    // another revision.
    EXPECT_EQ(record->revision, 2);
    EXPECT_EQ(rows_of(file()).size(), 1u);
}

// Two film stores open the same file but only one sync line is logged for it; the print file gets
// its own single line.
TEST_F(FilmCatalogue, SchemaIsSynchronisedOncePerFile) {
    CapturedLog log;
    { film::ProfileStorage first(dir.path(), false); }
    { film::ProfileStorage second(dir.path(), false); }
    { print::ProfileStorage print(dir.path(), false); }
    EXPECT_EQ(log.count("ProfileStorage sync schema: " + file()), 1);
    EXPECT_EQ(log.count("ProfileStorage sync schema: " + dir.file("print_profiles_1_4.db")), 1);
}

// An older file: `profiles` as given, one row.
void older_film_file(const std::string& path, const std::string& columns, const std::string& insert) {
    // OPEN_CREATE makes a new file holding only this table and none of the store's indexes or
    // other tables.
    SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE profiles (" + columns + ")");
    db.exec(insert);
}

TEST_F(FilmCatalogue, OlderFilesAreBroughtUpToTheSchemaWithTheirRows) {
    // Every current profiles column except film_type, fourteen in all, written in the older
    // unquoted style with NOT NULL before DEFAULT.
    const std::string full =
        "\"index\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, ordered_index INTEGER NOT NULL, updated_at INTEGER NOT "
        "NULL, id TEXT NOT NULL, caption TEXT NOT NULL, hash INTEGER NOT NULL, revision INTEGER NOT NULL, is_actual "
        "INTEGER NOT NULL DEFAULT 1, data BLOB NOT NULL, db_version INTEGER NOT NULL DEFAULT 0, is_published INTEGER NOT "
        "NULL DEFAULT 0, is_video_enabled INTEGER NOT NULL DEFAULT 1, is_photo_enabled INTEGER NOT NULL DEFAULT 1, "
        "color_type INTEGER NOT NULL DEFAULT 0";
    // The single row: index 7, id "k" with its hash as a signed 64-bit number, revision 2,
    // color_type 4; the parenthesis is left open so each case can append further values.
    const std::string values = "(7, 0, 0, 'k', 'K', " + std::to_string(static_cast<std::int64_t>(fnv1a("k"))) +
                               ", 2, 1, X'', 1101, 1, 1, 1, 4";
    // caption is what the row's caption must read after the store has synchronised the file.
    const struct {
        const char* name;
        std::string columns;
        std::string insert;
        std::string caption;
    } cases[] = {
        {"a column with a default is added", full,
         "INSERT INTO profiles VALUES " + values + ")", "K"},
        {"a column without default is filled with its zero value",
         std::regex_replace(full, std::regex("caption TEXT NOT NULL, "), "") + ", film_type INTEGER NOT NULL DEFAULT 0",
         "INSERT INTO profiles (\"index\", ordered_index, updated_at, id, hash, revision, is_actual, data, db_version, "
         "is_published, is_video_enabled, is_photo_enabled, color_type, film_type) VALUES (7, 0, 0, 'k', " +
             std::to_string(static_cast<std::int64_t>(fnv1a("k"))) + ", 2, 1, X'', 1101, 1, 1, 1, 4, 0)",
         ""},
        {"a changed type is rebuilt",
         std::regex_replace(full, std::regex("revision INTEGER"), "revision TEXT") + ", film_type INTEGER NOT NULL DEFAULT 0",
         "INSERT INTO profiles VALUES " + values + ", 0)", "K"},
        {"a column the schema lacks is dropped", full + ", film_type INTEGER NOT NULL DEFAULT 0, extra TEXT",
         "INSERT INTO profiles VALUES " + values + ", 0, 'x')", "K"},
    };
    for (const auto& c : cases) {
        TempDir folder;
        const std::string path = folder.file("film_profiles_1_4.db");
        // Case "a column without default" drops caption from the older table; after sync the NOT
        // NULL caption without default must hold the empty text.
        older_film_file(path, c.columns, c.insert);
        { film::ProfileStorage store(folder.path(), false); }
        SQLite::Database db(path, SQLite::OPEN_READONLY);
        SQLite::Statement names(db, "SELECT name FROM pragma_table_info('profiles')");
        std::vector<std::string> columns;
        while (names.executeStep()) columns.push_back(names.getColumn(0).getString());
        // Fifteen columns: the fourteen of full plus film_type, whichever case started with fewer
        // or more.
        EXPECT_EQ(columns.size(), 15u) << c.name;
        EXPECT_EQ(std::count(columns.begin(), columns.end(), "extra"), 0) << c.name;
        SQLite::Statement row(db, "SELECT \"index\", caption, revision, color_type, film_type, typeof(revision) FROM profiles");
        ASSERT_TRUE(row.executeStep()) << c.name;
        // Index 7 surviving shows rows are copied with their own keys when the table is rebuilt.
        EXPECT_EQ(row.getColumn(0).getInt(), 7) << c.name;
        EXPECT_EQ(row.getColumn(1).getString(), c.caption) << c.name;
        EXPECT_EQ(row.getColumn(2).getInt(), 2) << c.name;
        EXPECT_EQ(row.getColumn(3).getInt(), 4) << c.name;
        // film_type is 0 whether the case supplied it or the sync added it from its default.
        EXPECT_EQ(row.getColumn(4).getInt(), 0) << c.name;
        EXPECT_FALSE(row.executeStep()) << c.name;
        // indexes are there afterwards
        SQLite::Statement indexes(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'profiles'");
        ASSERT_TRUE(indexes.executeStep());
        // Five indexes on profiles: id with revision, ordered_index, hash, db_version and the
        // combined actual index.
        EXPECT_EQ(indexes.getColumn(0).getInt(), 5) << c.name;
    }
}

// A read-only store on an empty folder answers as for a broken file: empty list, -1 and code 400,
// and it must not create any file there.
TEST_F(FilmCatalogue, ReadOnlyStoreNeverChangesOrCreatesTheFile) {
    const std::string missing_folder = dir.file("missing");
    fs::create_directory(missing_folder);
    film::ProfileStorage absent(missing_folder, true);
    EXPECT_TRUE(absent.get_profile_ids().empty());
    EXPECT_EQ(absent.get_ordered_index(film_record("k", 0)), -1);
    EXPECT_EQ(absent.get_profile("k", -1).error().value(), 400);
    EXPECT_TRUE(fs::is_empty(missing_folder));

    {
        film::ProfileStorage writer(dir.path(), false);
        ASSERT_FALSE(writer.update_profile(film_record("k", 1), false));
    }
    // a row whose file is missing: a writable store would clear is_actual
    const std::string before = read_file(file());
    // Counts the folder's entries, so any extra file such as a SQLite journal left beside the
    // catalogue would change the count.
    const auto files_before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    film::ProfileStorage store(dir.path(), true);
    // The row is still listed and found because a read-only store skips the re-validation that
    // would hide it.
    EXPECT_EQ(store.get_profile_ids(), std::vector<std::string>{"k"});
    EXPECT_EQ(store.get_ordered_index(film_record("k", 0)), 0);
    EXPECT_TRUE(store.get_profile("k", -1));
    EXPECT_EQ(read_file(file()), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), files_before);
}

// 3000 bytes of text are no SQLite database; both modes must answer empty, -1 and 400 and leave
// the bytes untouched.
TEST_F(FilmCatalogue, ForeignAndDamagedFiles) {
    const std::string garbage(3000, 'q');
    for (bool read_only : {true, false}) {
        TempDir folder;
        const std::string path = folder.file("film_profiles_1_4.db");
        write_text(path, garbage);
        film::ProfileStorage store(folder.path(), read_only);
        EXPECT_TRUE(store.get_profile_ids().empty());
        EXPECT_EQ(store.get_ordered_index(film_record("k", 0)), -1);
        EXPECT_EQ(store.get_profile("k", -1).error().value(), 400);
        // A read-only store refuses with 604 before touching the file, a writable one fails with
        // 400 when it cannot use the file.
        EXPECT_EQ(store.update_profile(film_record("k", 1), false).value(), read_only ? 604 : 400);
        EXPECT_EQ(read_file(path), garbage);
    }
    // a catalogue without the is_actual column, opened read-only
    {
        TempDir folder;
        // A profiles table lacking is_actual and most other columns; a read-only store cannot
        // synchronise it, so every query fails and reads as empty or 400.
        older_film_file(folder.file("film_profiles_1_4.db"), "id TEXT, hash INTEGER, revision INTEGER, data BLOB",
                        "INSERT INTO profiles VALUES ('k', " + std::to_string(static_cast<std::int64_t>(fnv1a("k"))) +
                            ", 1, X'80')");
        film::ProfileStorage store(folder.path(), true);
        EXPECT_TRUE(store.get_profile_ids().empty());
        EXPECT_EQ(store.get_ordered_index(film_record("k", 0)), -1);
        EXPECT_EQ(store.get_profile("k", -1).error().value(), 400);
    }
    // a record with bytes after its MessagePack value
    {
        film::ProfileStorage store(dir.path(), false);
        ASSERT_FALSE(store.update_profile(film_record("k", 1), false));
        // Appends one byte after the stored MessagePack value, so the record no longer ends where
        // its value ends and the lookup fails with 400.
        SQLite::Database(file(), SQLite::OPEN_READWRITE).exec("UPDATE profiles SET data = data || X'C0'");
        EXPECT_EQ(store.get_profile("k", -1).error().value(), 400);
    }
}

// The table of paths and whether is_safe_local_path accepts them; a path must start with a slash
// or backslash and stay inside the user folder.
TEST_F(FilmCatalogue, LocalPathsThatLeaveTheUserFolderAreRefused) {
    const struct {
        std::string path;
        bool safe;
    } cases[] = {
        {"/LUTs/film/k.xmp", true},
        {"\\LUTs\\film\\k.xmp", true},
        {"/LUTs/film/k..xmp", true},
        {"", false},
        {"LUTs/film/k.xmp", false},
        {"/", false},
        {"/../k.xmp", false},
        {"/LUTs/../../k.xmp", false},
        {"\\LUTs\\..\\..\\k.xmp", false},
        {"/LUTs/film/..", false},
        {std::string("/LUTs/k\0.xmp", 12), false},
        {"/C:/k.xmp", false},
        {"C:\\k.xmp", false},
        {"\\\\server\\share\\k.xmp", false},
        {"//server/share/k.xmp", false},
    };
    // The std::string built with an explicit length of 12 keeps its embedded NUL, which must be
    // refused rather than cut short.
    for (const auto& c : cases) EXPECT_EQ(is_safe_local_path(c.path), c.safe) << c.path;

    film::ProfileStorage store(dir.path(), false);
    // The write itself accepts a path that leaves the folder; only reading the record back refuses
    // it, with code 400.
    ASSERT_FALSE(store.update_profile(film_record("k", 1, true, "/../../etc/passwd"), false));
    const Result<film::ProfileInfo> refused = store.get_profile("k", -1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().value(), 400);
}

// --- camera ------------------------------------------------------------------------------------------

class CameraCatalogue : public ::testing::Test {
protected:
    // The camera catalogue's file name, singular "profile", unlike the film and print files.
    std::string file() const { return dir.file("camera_profile_1_4.db"); }

    // Opens its own connection per call and binds the encoded JSON as the blob parameter ?1 of the
    // given statement, so every row's data is a valid record.
    void insert(const std::string& sql, const nlohmann::json& data) {
        SQLite::Database db(file(), SQLite::OPEN_READWRITE);
        SQLite::Statement query(db, sql);
        const std::vector<std::uint8_t> bytes = encode_record(data);
        query.bind(1, bytes.data(), static_cast<int>(bytes.size()));
        query.exec();
    }
    // Id and name are spliced into the SQL text, so test ids and names must contain no single
    // quote.
    void vendor(const std::string& id, const std::string& name, bool published) {
        insert("INSERT INTO vendors (id, name, is_published, data) VALUES ('" + id + "', '" + name + "', " +
                   (published ? "1" : "0") + ", ?1)",
               {{"id", id}, {"name", name}});
    }
    // Models are always inserted as published; only their vendor id varies.
    void model(const std::string& id, const std::string& name, const std::string& vendor_id) {
        insert("INSERT INTO models (id, name, vendor_id, is_published, data) VALUES ('" + id + "', '" + name + "', '" +
                   vendor_id + "', 1, ?1)",
               {{"id", id}, {"name", name}, {"vendor_id", vendor_id}});
    }
    // The hash is passed in, so tests can store 0 or a real fnv1a value; it is cast to int64 to
    // fit SQLite's signed INTEGER. Every profile belongs to vendor 'v', model 'm' and format 'f'
    // and carries the local path /LUTs/camera/<id>.xmp.
    void profile(const std::string& id, const std::string& caption, std::uint64_t hash, int db_version, bool video,
                 bool published = true) {
        insert("INSERT INTO profiles (id, hash, caption, is_published, is_video_enabled, db_version, vendor_id, model_id,"
               " format_id, revision, data) VALUES ('" + id + "', " + std::to_string(static_cast<std::int64_t>(hash)) +
                   ", '" + caption + "', " + (published ? "1" : "0") + ", " + (video ? "1" : "0") + ", " +
                   std::to_string(db_version) + ", 'v', 'm', 'f', 1, ?1)",
               {{"id", id}, {"caption", caption}, {"local_path", "/LUTs/camera/" + id + ".xmp"}});
    }

    TempDir dir;
    ScopedEnv no_test_mode{"QUENATIX_TEST_MODE_PROFILES", nullptr};
};

TEST_F(CameraCatalogue, NewStoreWritesTheSchemaWithItsBuildTime) {
    // before and after bracket the store's construction; the time written into the schema must
    // fall between them.
    const std::time_t before = std::time(nullptr);
    camera::ProfileStorage store(dir.path(), false);
    const std::time_t after = std::time(nullptr);
    std::map<std::string, std::string> schema = schema_of(file());
    // the default of updated_at is the time the store was built, as a number
    const std::regex time_default("\"updated_at\" INTEGER DEFAULT (\\d+) NOT NULL");
    std::smatch match;
    // The time is read from the vendors table; every other table is then expected to carry the
    // same number.
    ASSERT_TRUE(std::regex_search(schema.at("vendors"), match, time_default));
    const long long built = std::stoll(match[1]);
    EXPECT_GE(built, before);
    EXPECT_LE(built, after);
    const std::string at = "\"updated_at\" INTEGER DEFAULT " + std::to_string(built) + " NOT NULL";
    // The column list shared by formats and models, differing only in the table name put in front.
    const std::string named = "\"id\" TEXT PRIMARY KEY NOT NULL, \"name\" TEXT NOT NULL, \"vendor_id\" TEXT NOT NULL, "
                              "\"is_published\" INTEGER DEFAULT 0 NOT NULL, " + at + ", \"data\" BLOB NOT NULL)";
    const std::map<std::string, std::string> expected = {
        {"profiles",
         "CREATE TABLE \"profiles\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"hash\" INTEGER DEFAULT 0 NOT NULL, \"caption\" "
         "TEXT NOT NULL, \"is_published\" INTEGER DEFAULT 0 NOT NULL, \"is_video_enabled\" INTEGER DEFAULT 0 NOT NULL, "
         "\"is_photo_enabled\" INTEGER DEFAULT 0 NOT NULL, \"db_version\" INTEGER DEFAULT 0 NOT NULL, " + at +
             ", \"vendor_id\" TEXT NOT NULL, \"model_id\" TEXT NOT NULL, \"format_id\" TEXT NOT NULL, \"revision\" "
             "INTEGER NOT NULL, \"data\" BLOB NOT NULL)"},
        {"formats", "CREATE TABLE \"formats\" (" + named},
        {"models", "CREATE TABLE \"models\" (" + named},
        {"vendors", "CREATE TABLE \"vendors\" (\"id\" TEXT PRIMARY KEY NOT NULL, \"name\" TEXT NOT NULL, \"is_published\" "
                    "INTEGER DEFAULT 0 NOT NULL, " + at + ", \"data\" BLOB NOT NULL)"},
        {"idx_profiles_table_hash", "CREATE INDEX \"idx_profiles_table_hash\" ON \"profiles\" (\"hash\")"},
        {"idx_profile_caption", "CREATE INDEX \"idx_profile_caption\" ON \"profiles\" (\"caption\")"},
        {"idx_profile_id", "CREATE INDEX \"idx_profile_id\" ON \"profiles\" (\"vendor_id\", \"model_id\", \"format_id\")"},
        {"idx_format_vendor_id", "CREATE INDEX \"idx_format_vendor_id\" ON \"formats\" (\"vendor_id\")"},
        {"idx_format_name", "CREATE INDEX \"idx_format_name\" ON \"formats\" (\"name\")"},
        {"idx_model_vendor_id", "CREATE INDEX \"idx_model_vendor_id\" ON \"models\" (\"vendor_id\")"},
        {"idx_model_name", "CREATE INDEX \"idx_model_name\" ON \"models\" (\"name\")"},
        {"idx_vendor_name", "CREATE INDEX \"idx_vendor_name\" ON \"vendors\" (\"name\")"},
    };
    // SQLite keeps the autoindexes of the text keys as well; they have no sql
    for (auto it = schema.begin(); it != schema.end();) it = it->second.empty() ? schema.erase(it) : std::next(it);
    // Compared only after dropping entries with empty sql, so just the tables and named indexes
    // remain.
    EXPECT_EQ(schema, expected);
}

// The writer only creates the tables; rows are then inserted directly, including an unpublished
// vendor, a photo-only profile, an unpublished draft and an older db_version.
TEST_F(CameraCatalogue, PublicationFilterAndOrders) {
    { camera::ProfileStorage writer(dir.path(), false); }
    vendor("b", "B", true);
    vendor("a", "A", true);
    vendor("c", "C", false);
    model("m2", "Zeta", "v");
    model("m1", "Alpha", "v");
    profile("p2", "Second", fnv1a("p2"), 1101, true);
    profile("p1", "First", fnv1a("p1"), 1101, true);
    profile("photo", "Photo", fnv1a("photo"), 1101, false);
    profile("draft", "Draft", fnv1a("draft"), 1101, true, false);
    profile("old", "Old", fnv1a("old"), 1000, true);

    camera::ProfileStorage store(dir.path(), true);
    std::vector<std::string> names;
    for (const auto& v : store.get_vendors()) names.push_back(v.name);
    // Vendors are listed by name, and the unpublished "c" is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    std::vector<std::string> models;
    for (const auto& m : store.get_models("v")) models.push_back(m.name);
    // Models are ordered by name: Alpha before Zeta, though Zeta was inserted first.
    EXPECT_EQ(models, (std::vector<std::string>{"Alpha", "Zeta"}));
    std::vector<std::string> captions;
    for (const auto& p : store.get_profiles("v", "m", -1)) captions.push_back(p.caption);
    // Profiles are listed by caption; "Photo" is left out as not video-enabled, "Draft" as
    // unpublished, while "Old" with db_version 1000 is kept when no version is given.
    EXPECT_EQ(captions, (std::vector<std::string>{"First", "Old", "Second"}));
    // A version argument of 1101 keeps the two 1101 rows and drops the 1000 one; 1102 matches
    // none.
    EXPECT_EQ(store.get_profiles("v", "m", 1101).size(), 2u);
    EXPECT_TRUE(store.get_profiles("v", "m", 1102).empty());
    // A photo-only profile is still found by id though it is not listed.
    EXPECT_TRUE(store.get_profile("photo", -1));
    // Unlike the film catalogue, where an unpublished row is still found by id, an unpublished
    // camera profile is not found.
    EXPECT_EQ(store.get_profile("draft", -1).error().value(), 602);
    EXPECT_EQ(store.get_profile("draft", -1).error().message(), "Camera profile has not been found...");
    EXPECT_EQ(store.get_profile("old", 1101).error().value(), 602);

    // test mode is read when the store is made
    ScopedEnv test_mode("QUENATIX_TEST_MODE_PROFILES", "1");
    // The store built earlier still shows two vendors; only a store built under test mode sees the
    // unpublished vendor and the draft.
    EXPECT_EQ(store.get_vendors().size(), 2u);
    camera::ProfileStorage testing_store(dir.path(), true);
    EXPECT_EQ(testing_store.get_vendors().size(), 3u);
    EXPECT_TRUE(testing_store.get_profile("draft", -1));
}

// Profiles stored with hash 0 cannot be found by id until a writable store's opening fills in
// their hash.
TEST_F(CameraCatalogue, WritableStoreFillsMissingHashes) {
    { camera::ProfileStorage writer(dir.path(), false); }
    profile("p1", "P1", 0, 1101, true);
    profile("future", "F", 0, 1102, true);
    // The read-only store does not fill hashes, so "p1" is still not found with 602.
    EXPECT_EQ(camera::ProfileStorage(dir.path(), true).get_profile("p1", -1).error().value(), 602);
    camera::ProfileStorage store(dir.path(), false);
    const Result<camera::ProfileInfo> found = store.get_profile("p1", -1);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->local_path, "/LUTs/camera/p1.xmp");
    // The 1102 row stays unfound even after the writable opening.
    EXPECT_EQ(store.get_profile("future", -1).error().value(), 602);
}

TEST_F(CameraCatalogue, DamagedRowsEmptyTheirListAndFailTheirLookup) {
    { camera::ProfileStorage writer(dir.path(), false); }
    model("m1", "Alpha", "v");
    model("m2", "Beta", "v");
    profile("p1", "P1", fnv1a("p1"), 1101, true);
    // One model's data becomes a single byte the store cannot read as a record.
    SQLite::Database(file(), SQLite::OPEN_READWRITE).exec("UPDATE models SET data = X'C1' WHERE id = 'm2'");
    SQLite::Database(file(), SQLite::OPEN_READWRITE).exec("UPDATE profiles SET data = data || X'00'");
    camera::ProfileStorage store(dir.path(), true);
    CapturedLog log;
    // One unreadable model empties the whole model list instead of being skipped, and one error is
    // logged.
    EXPECT_TRUE(store.get_models("v").empty());
    EXPECT_EQ(log.count("camera::ProfileStorage Error"), 1);
    // A single profile with a trailing byte likewise empties its list and fails its lookup with
    // 400.
    EXPECT_TRUE(store.get_profiles("v", "m", -1).empty());
    EXPECT_EQ(store.get_profile("p1", -1).error().value(), 400);

    // a file that is no database, and one that is missing, read-only: the same answers, nothing written
    const std::string garbage(2048, 'z');
    // Overwrites the catalogue with bytes that are no database; the read-only store must answer
    // empty or 400 and leave them as they were.
    write_text(file(), garbage);
    camera::ProfileStorage foreign(dir.path(), true);
    EXPECT_TRUE(foreign.get_vendors().empty());
    EXPECT_EQ(foreign.get_profile("p1", -1).error().value(), 400);
    EXPECT_EQ(read_file(file()), garbage);
    fs::remove(file());
    // With the file gone, a read-only store answers the same way and must not recreate it.
    camera::ProfileStorage absent(dir.path(), true);
    EXPECT_TRUE(absent.get_vendors().empty());
    EXPECT_EQ(absent.get_profile("p1", -1).error().value(), 400);
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(CameraCatalogue, OlderFileWithoutItsKeyIsRebuilt) {
    {
        SQLite::Database db(file(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // An older vendors table with no primary key and no updated_at column.
        db.exec("CREATE TABLE vendors (id TEXT NOT NULL, name TEXT NOT NULL, is_published INTEGER NOT NULL DEFAULT 0, "
                "data BLOB NOT NULL)");
    }
    vendor("a", "A", true);
    // Opening writably rebuilds the table so id becomes its primary key and updated_at is filled
    // from the column default, the store's build time.
    camera::ProfileStorage store(dir.path(), false);
    ASSERT_EQ(store.get_vendors().size(), 1u);
    SQLite::Database db(file(), SQLite::OPEN_READONLY);
    SQLite::Statement pk(db, "SELECT pk FROM pragma_table_info('vendors') WHERE name = 'id'");
    ASSERT_TRUE(pk.executeStep());
    EXPECT_EQ(pk.getColumn(0).getInt(), 1);
    SQLite::Statement updated(db, "SELECT updated_at FROM vendors");
    ASSERT_TRUE(updated.executeStep());
    EXPECT_GT(updated.getColumn(0).getInt64(), 0);
}

// Test mode follows whether the variable is set at all: an empty value turns it on too.
TEST_F(CameraCatalogue, TestModeIsOnWhenTheVariableIsSetEvenEmpty) {
    {
        // The film catalogue gets one published and one unpublished record, so its list has 1 or 2
        // ids depending on test mode.
        film::ProfileStorage writer(dir.path(), false);
        ASSERT_FALSE(writer.update_profile(film_record("a", 1), false));
        ASSERT_FALSE(writer.update_profile(film_record("draft", 1, false), false));
    }
    { camera::ProfileStorage writer(dir.path(), false); }
    vendor("a", "A", true);
    vendor("c", "C", false);
    profile("draft", "Draft", fnv1a("draft"), 1101, true, false);
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"", true}, {"0", true}, {"1", true}};
    for (const auto& c : cases) {
        const std::string name = c.value ? "\"" + std::string(c.value) + "\"" : "unset";
        ScopedEnv env("QUENATIX_TEST_MODE_PROFILES", c.value);
        // New stores are made in each iteration, since the camera store reads the variable when it
        // is built.
        film::ProfileStorage film_store(dir.path(), true);
        EXPECT_EQ(film_store.get_profile_ids().size(), c.on ? 2u : 1u) << name;
        camera::ProfileStorage camera_store(dir.path(), true);
        EXPECT_EQ(camera_store.get_vendors().size(), c.on ? 2u : 1u) << name;
        EXPECT_EQ(camera_store.get_profile("draft", -1).has_value(), c.on) << name;
    }
}

// --- records larger than any record --------------------------------------------------------------

// The MessagePack of the JSON object, its "description" padded to fill exactly `size` bytes.
std::vector<std::uint8_t> filled_to(nlohmann::json object, std::size_t size) {
    // The encoded size with an empty description is measured first; the padding is then sized
    // against it.
    object["description"] = "";
    const std::size_t empty = encode_record(object).size();
    // a text of 64 KiB or more has a 5-byte header, the empty one a 1-byte one
    object["description"] = std::string(size - empty - 4, 'd');
    std::vector<std::uint8_t> bytes = encode_record(object);
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

// Replaces one row's data blob; the table name goes into the SQL text while the id and blob are
// bound.
void set_data(const std::string& file, const std::string& table, const std::string& id,
              const std::vector<std::uint8_t>& bytes) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    SQLite::Statement query(db, "UPDATE " + table + " SET data = ?1 WHERE id = ?2");
    query.bind(1, bytes.data(), static_cast<int>(bytes.size()));
    query.bind(2, id);
    query.exec();
}

// An oversized record must fail with code 400 and a message naming the bound, not with another
// error.
bool refused_as_too_large(const Error& error) {
    return error.value() == 400 && error.message().find("larger than any record") != std::string::npos;
}

// A valid record one byte over the bound is refused like a damaged one, by every operation that reads
// records; one at the bound is read.
TEST_F(CameraCatalogue, RecordsLargerThanAnyRecordAreRefused) {
    const std::string film_file = dir.file("film_profiles_1_4.db");
    fs::create_directories(dir.path() + "/LUTs/film");
    write_text(dir.path() + "/LUTs/film/k.xmp", "");
    {
        film::ProfileStorage writer(dir.path(), false);
        ASSERT_FALSE(writer.update_profile(film_record("k", 1), false));
    }
    { camera::ProfileStorage writer(dir.path(), false); }
    vendor("v", "V", true);
    model("m", "M", "v");
    profile("p", "P", fnv1a("p"), 1101, true);
    // Checks one size exactly at max_record_bytes, which must be read, and one byte over, which
    // must be refused.
    for (const std::size_t size : {max_record_bytes, max_record_bytes + 1}) {
        const bool refused = size > max_record_bytes;
        const std::string name = std::to_string(size) + " bytes";
        // Every record the film and camera stores read is padded to the same size before the
        // stores are opened.
        set_data(film_file, "profiles", "k", filled_to(film::ProfileInfo::to_json(film_record("k", 1)), size));
        set_data(file(), "vendors", "v", filled_to({{"id", "v"}, {"name", "V"}}, size));
        set_data(file(), "models", "m", filled_to({{"id", "m"}, {"vendor_id", "v"}}, size));
        set_data(file(), "profiles", "p", filled_to({{"id", "p"}, {"local_path", "/LUTs/camera/p.xmp"}}, size));

        film::ProfileStorage film_store(dir.path(), true);
        // A nonzero argument resets SQLite's memory high-water mark, so the reading below covers
        // only this lookup.
        sqlite3_memory_highwater(1);
        const Result<film::ProfileInfo> film_profile = film_store.get_profile("k", -1);
        // refused unread: SQLite never loaded the column
        if (refused) EXPECT_LT(sqlite3_memory_highwater(0), static_cast<sqlite3_int64>(max_record_bytes / 2));
        EXPECT_EQ(film_profile.has_value(), !refused) << name;
        if (!film_profile) EXPECT_TRUE(refused_as_too_large(film_profile.error())) << film_profile.error().message();
        // the list reads no record
        EXPECT_EQ(film_store.get_profile_ids(), std::vector<std::string>{"k"}) << name;

        camera::ProfileStorage camera_store(dir.path(), true);
        sqlite3_memory_highwater(1);
        // The vendor list drops to empty when its only record is over the bound, as for damaged
        // rows.
        EXPECT_EQ(camera_store.get_vendors().size(), refused ? 0u : 1u) << name;
        if (refused) EXPECT_LT(sqlite3_memory_highwater(0), static_cast<sqlite3_int64>(max_record_bytes / 2));
        EXPECT_EQ(camera_store.get_models("v").size(), refused ? 0u : 1u) << name;
        EXPECT_EQ(camera_store.get_profiles("v", "m", -1).size(), refused ? 0u : 1u) << name;
        const Result<camera::ProfileInfo> camera_profile = camera_store.get_profile("p", -1);
        EXPECT_EQ(camera_profile.has_value(), !refused) << name;
        if (!camera_profile) EXPECT_TRUE(refused_as_too_large(camera_profile.error())) << camera_profile.error().message();

        // a writable catalogue's re-validation cannot read it either: the row is no longer actual
        { film::ProfileStorage reopened(dir.path(), false); }
        EXPECT_EQ(rows_of(film_file).at(0).is_actual, !refused) << name;
    }
}

} // namespace
} // namespace quenatix::test
