// Profile binding against a user container with small catalogues made here: film, print and camera ids
// that the stores and the print-media list hold or do not hold, the flags a print medium brings, and a
// reference whose id is not found, which must not keep pointing at the previous profile's file.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "gpu/base/hash.h"
#include "profile_fixture.h"
#include "profiles/print_media.h"
#include "profiles/user.h"
#include "state/state.h"
#include "state/stream_input.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;
using namespace quenatix::platform;

// The expected id_hash of a print reference that no binding step has touched, as checked in
// BindProfilesStopsAtTheFirstError.
constexpr std::uint64_t all_ones = ~std::uint64_t{0};

// Puts the process-wide print-media list back to the built-in media when the test ends.
struct PrintMediaGuard {
    // The list is process-wide, so media added by one test would otherwise remain for later tests.
    ~PrintMediaGuard() { get_print_media_list().rebuild(); }
};

class Binding : public ::testing::Test {
protected:
    // Members are built in declaration order, so base_ exists before env_ reads its path, and both
    // variables are set before the body creates the User.
    Binding() : env_("QUENATIX_USER_LOCAL", base_.path().c_str()), test_mode_("QUENATIX_TEST_MODE_PROFILES", nullptr) {
        user = std::make_shared<User>("com.example.binding", 0);
        folder = user->get_user_folder();
        // One film and one camera get a file on disk and one of each does not. These give the
        // is_exist true and false rows of the table.
        add_film("kodak-250d", "/LUTs/film/kodak-250d.xmp", true);
        add_film("kodak-500t", "/LUTs/film/kodak-500t.xmp", false);
        add_camera("alexa-logc", "/LUTs/camera/alexa-logc.xmp", true);
        add_camera("venice-slog3", "/LUTs/camera/venice-slog3.xmp", false);
    }

    void touch(const std::string& local_path) {
        // The parent directories are created first so that write_text has a folder to write into.
        fs::create_directories(fs::path(folder + local_path).parent_path());
        write_text(folder + local_path, "x");
    }

    void add_film(const std::string& id, const std::string& local_path, bool with_file) {
        film::ProfileInfo record;
        record.id = id;
        record.caption = id;
        record.revision = 1;
        record.is_published = true;
        record.local_path = local_path;
        // A falsy result means the update succeeded. ASSERT_FALSE ends only this helper, not the
        // test.
        ASSERT_FALSE(user->get_film_storage()->update_profile(record, false));
        if (with_file) touch(local_path);
    }

    void add_camera(const std::string& id, const std::string& local_path, bool with_file) {
        // Cameras are written with raw SQL into the camera store's database. Parameter ?1 is used
        // twice, so the id doubles as the caption.
        SQLite::Database db(user->get_camera_storage()->get_database_path(), SQLite::OPEN_READWRITE);
        SQLite::Statement query(db, "INSERT INTO profiles (id, hash, caption, is_published, is_video_enabled, "
                                    "db_version, vendor_id, model_id, format_id, revision, data) VALUES "
                                    "(?1, ?2, ?1, 1, 1, 1101, 'v', 'm', 'f', 1, ?3)");
        const auto data = encode_record({{"id", id}, {"caption", id}, {"local_path", local_path}});
        query.bind(1, id);
        // The hash column holds fnv1a(id), cast to a signed 64-bit value for the SQLite binding.
        query.bind(2, static_cast<std::int64_t>(fnv1a(id)));
        query.bind(3, data.data(), static_cast<int>(data.size()));
        query.exec();
        if (with_file) touch(local_path);
    }

    TempDir base_;
    ScopedEnv env_;
    ScopedEnv test_mode_;

public:
    std::shared_ptr<User> user;
    std::string folder;
};

// none maps to an empty string in folder_of. It is used wherever the reference is expected to have
// no folder.
enum class Folder { none, user, film_cache, camera_cache, print_cache };

struct Reference {
    std::string id;
    bool is_exist;
    std::string local_path;
    Folder storage;
    Folder cache;
};

// film.compensate_paper, film.profile.normalize, print_options.cineon_print_space
struct MediaFlags {
    bool compensate_paper;
    bool normalize;
    bool cineon_print_space;
};

enum class Kind { film, print, camera };

// code is the expected Error value. Here 0 is success and 602 is the store's not-found code.
struct Case {
    const char* name;
    Kind kind;
    // run on a default state before the binding under test
    std::function<void(State&, const User&)> before;
    std::string id;
    int code;
    Reference expected;
    // print rows only
    std::optional<MediaFlags> flags;
};

// Returns a reference into the state, so the checks read exactly the field the binding wrote. Any
// kind other than film or print means camera.
states::CLutFile& reference_of(State& state, Kind kind) {
    switch (kind) {
    case Kind::film: return state.film.profile;
    case Kind::print: return state.print_options.print_media.profile;
    default: return state.input.camera.profile;
    }
}

Error bind_one(State& state, Kind kind, const std::string& id, const User& user) {
    switch (kind) {
    case Kind::film: return state.bind_film_profile(id, user);
    case Kind::print: return state.bind_print_profile(id, user);
    default: return state.bind_camera_profile(id, user);
    }
}

// Turns a Folder into the path the user object reports, so expectations follow wherever the
// fixture's user folder lives.
std::string folder_of(const User& user, Folder folder) {
    switch (folder) {
    case Folder::user: return user.get_user_folder();
    case Folder::film_cache: return user.get_film_cache_folder();
    case Folder::camera_cache: return user.get_camera_cache_folder();
    case Folder::print_cache: return user.get_print_cache_folder();
    default: return std::string();
    }
}

// A camera id is looked up in the store only when the input space is QNTX_Camera. The "another
// input space" row shows that without it, the reference keeps no path and no folders.
void camera_space(State& state, const User&) { state.input.space.type = QNTX_Camera; }

TEST_F(Binding, TableOfFilmPrintAndCameraIds) {
    PrintMediaGuard guard;
    film::ProfileInfo stored_print;
    stored_print.id = "kodak-2383";
    stored_print.caption = "Kodak 2383";
    stored_print.local_path = "/LUTs/print/kodak-2383.xmp";
    film::ProfileInfo print_without_file = stored_print;
    print_without_file.id = "empty-print";
    print_without_file.local_path.clear();
    // Two extra media are added: one with a LUT path and one whose path is cleared. The second
    // checks that a medium without a file gets no folders.
    add_print_media(get_print_media_list(), stored_print);
    add_print_media(get_print_media_list(), print_without_file);

    const auto bound_film = [](State& state, const User& user) {
        ASSERT_FALSE(state.bind_film_profile("kodak-250d", user));
    };
    const auto bound_camera = [](State& state, const User& user) {
        camera_space(state, user);
        ASSERT_FALSE(state.bind_camera_profile("alexa-logc", user));
    };
    const auto bound_print = [](State& state, const User& user) {
        ASSERT_FALSE(state.bind_print_profile("kodak-2383", user));
    };
    // The old path and the flags are set opposite to those of the first medium. The print-off rows
    // then show that the flags are replaced by {false, true, false} while local_path stays
    // "/LUTs/print/old.xmp".
    const auto print_off = [](State& state, const User&) {
        state.print_options.print_media.profile.set("old", "/LUTs/print/old.xmp");
        state.print_options.enabled = false;
        state.film.compensate_paper = true;
        state.film.profile.normalize = false;
        state.print_options.cineon_print_space = true;
    };
    // Nothing is prepared, so the binding under test starts from a default state.
    const auto nothing = [](State&, const User&) {};

    const Case cases[] = {
        {"film with its file", Kind::film, nothing, "kodak-250d", 0,
         {"kodak-250d", true, "/LUTs/film/kodak-250d.xmp", Folder::user, Folder::film_cache}, {}},
        {"film without its file", Kind::film, nothing, "kodak-500t", 0,
         {"kodak-500t", false, "/LUTs/film/kodak-500t.xmp", Folder::user, Folder::film_cache}, {}},
        {"film not in the store", Kind::film, nothing, "agfa", 602,
         {"agfa", false, "", Folder::none, Folder::film_cache}, {}},
        {"film not in the store after a bound one", Kind::film, bound_film, "agfa", 602,
         {"agfa", false, "", Folder::none, Folder::film_cache}, {}},
        {"camera with its file", Kind::camera, camera_space, "alexa-logc", 0,
         {"alexa-logc", true, "/LUTs/camera/alexa-logc.xmp", Folder::user, Folder::camera_cache}, {}},
        {"camera without its file", Kind::camera, camera_space, "venice-slog3", 0,
         {"venice-slog3", false, "/LUTs/camera/venice-slog3.xmp", Folder::user, Folder::camera_cache}, {}},
        {"camera not in the store after a bound one", Kind::camera, bound_camera, "red-ipp2", 602,
         {"red-ipp2", false, "", Folder::none, Folder::camera_cache}, {}},
        {"camera id in another input space", Kind::camera, nothing, "alexa-logc", 0,
         {"alexa-logc", false, "", Folder::none, Folder::none}, {}},
        {"built-in linear", Kind::print, bound_print, "linear", 0, {"linear", false, "", Folder::none, Folder::none},
         MediaFlags{false, true, false}},
        {"built-in cineon film log", Kind::print, bound_print, "cineon:film-log", 0,
         {"cineon:film-log", false, "", Folder::none, Folder::none}, MediaFlags{true, false, true}},
        {"built-in paper", Kind::print, bound_print, "kodak:endura-glossy:paper", 0,
         {"kodak:endura-glossy:paper", false, "", Folder::none, Folder::none}, MediaFlags{false, false, false}},
        {"stored print medium", Kind::print, nothing, "kodak-2383", 0,
         {"kodak-2383", true, "/LUTs/print/kodak-2383.xmp", Folder::user, Folder::print_cache},
         MediaFlags{true, false, false}},
        {"stored print medium without a LUT path", Kind::print, bound_print, "empty-print", 0,
         {"empty-print", false, "", Folder::none, Folder::none}, MediaFlags{true, false, false}},
        {"print medium not in the list after a bound one", Kind::print, bound_print, "fuji-3513", 0,
         {"fuji-3513", false, "", Folder::none, Folder::print_cache}, MediaFlags{true, false, false}},
        {"print off takes the first medium's flags", Kind::print, print_off, "cineon:film-log", 0,
         {"cineon:film-log", false, "/LUTs/print/old.xmp", Folder::none, Folder::none}, MediaFlags{false, true, false}},
        {"print off with an unknown medium", Kind::print, print_off, "fuji-3513", 0,
         {"fuji-3513", false, "/LUTs/print/old.xmp", Folder::none, Folder::none}, MediaFlags{false, true, false}},
    };
    // Each case starts from a fresh State, so only its before step carries anything into the
    // binding under test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state;
        c.before(state, *user);
        const Error error = bind_one(state, c.kind, c.id, *user);
        EXPECT_EQ(error.value(), c.code);
        const states::CLutFile& reference = reference_of(state, c.kind);
        EXPECT_EQ(reference.id, c.expected.id);
        EXPECT_EQ(reference.is_exist, c.expected.is_exist);
        EXPECT_EQ(reference.local_path, c.expected.local_path);
        EXPECT_EQ(reference.storage_dir_path, folder_of(*user, c.expected.storage));
        EXPECT_EQ(reference.cache_dir_path, folder_of(*user, c.expected.cache));
        // Even after a before step bound a profile with a file, a miss leaves get_path empty.
        // id_hash then follows the missed id.
        if (c.code != 0) {
            // nothing left to read under the new id
            EXPECT_EQ(reference.get_path(), "");
            EXPECT_EQ(reference.id_hash, fnv1a(c.id));
        }
        // Only print rows carry flags, since binding a print medium copies its flags into the film
        // and print options.
        if (c.flags) {
            EXPECT_EQ(state.film.compensate_paper, c.flags->compensate_paper);
            EXPECT_EQ(state.film.profile.normalize, c.flags->normalize);
            EXPECT_EQ(state.print_options.cineon_print_space, c.flags->cineon_print_space);
        }
    }
}

TEST_F(Binding, MissesReturnTheStoresMessages) {
    State state;
    const Error film = state.bind_film_profile("agfa", *user);
    // A miss reports 602 along with the store's message text.
    EXPECT_EQ(film.value(), 602);
    EXPECT_NE(film.message().find("Film profile has not been found"), std::string::npos) << film.message();
    state.input.space.type = QNTX_Camera;
    const Error camera = state.bind_camera_profile("red", *user);
    EXPECT_EQ(camera.value(), 602);
    EXPECT_NE(camera.message().find("Camera profile has not been found"), std::string::npos) << camera.message();
}

TEST_F(Binding, CameraBindingDrivesTheCameraAndCompressionFlags) {
    State state;
    state.input.space.type = QNTX_Camera;
    // enabled starts false so a successful bind can be seen turning it on. compression_enabled
    // starts true, and the bind turns it off.
    state.input.camera.enabled = false;
    // a miss changes neither flag
    EXPECT_EQ(state.bind_camera_profile("red", *user).value(), 602);
    EXPECT_FALSE(state.input.camera.enabled);
    EXPECT_TRUE(state.film.compression_enabled);
    EXPECT_FALSE(state.bind_camera_profile("alexa-logc", *user));
    EXPECT_TRUE(state.input.camera.enabled);
    EXPECT_FALSE(state.film.compression_enabled);
    // get_path joins the user folder with the stored local_path.
    EXPECT_EQ(state.input.camera.profile.get_path(), folder + "/LUTs/camera/alexa-logc.xmp");
}

// A list of input spaces as the input page offers them.
class SpaceList : public processor::StreamInput {
public:
    // entries_ is filled directly, so the list holds exactly these spaces.
    explicit SpaceList(std::vector<StreamSpace> spaces) { entries_ = std::move(spaces); }
};

StreamSpace space(const char* id, const char* name, std::uint32_t expandable) {
    StreamSpace s;
    s.id = id;
    s.name = name;
    s.expandable = expandable;
    return s;
}

TEST_F(Binding, OtherInputSpacesAreRefreshedFromAGivenList) {
    const auto list = std::make_shared<SpaceList>(
        std::vector<StreamSpace>{space("rec_709_g22", "Rec.709 (list)", 0), space("log_c", "LogC", 1)});
    State state;
    state.input.space.id = "log_c";
    // An id found in the list copies that entry's name and expandable value into the state.
    EXPECT_FALSE(state.bind_camera_profile("alexa-logc", *user, list));
    EXPECT_EQ(state.input.space.name, "LogC");
    EXPECT_EQ(state.input.space.expandable, 1u);
    // For an id missing from the list, the space falls back to rec_709_g22. Its name "Rec.709" is
    // not the list's "Rec.709 (list)", so the fallback name does not come from the list.
    state.input.space.id = "gone";
    EXPECT_FALSE(state.bind_camera_profile("alexa-logc", *user, list));
    EXPECT_EQ(state.input.space.id, "rec_709_g22");
    EXPECT_EQ(state.input.space.name, "Rec.709");
    // a camera space is looked up in the store, not in the list
    state.input.space = space("camera", "Camera", 0);
    state.input.space.type = QNTX_Camera;
    EXPECT_FALSE(state.bind_camera_profile("alexa-logc", *user, list));
    // With a camera-type space, the list is not used and the name set here stays.
    EXPECT_EQ(state.input.space.name, "Camera");
}

TEST_F(Binding, BindProfilesStopsAtTheFirstError) {
    State state;
    state.input.space.type = QNTX_Camera;
    state.print_options.print_media.profile.id = "cineon:film-log";
    state.input.camera.profile.id = "alexa-logc";
    state.film.profile.id = "kodak-250d";
    // On success, film, print and camera are all bound, and the cineon print medium sets
    // cineon_print_space.
    ASSERT_FALSE(state.bind_profiles(*user));
    EXPECT_TRUE(state.film.profile.is_exist);
    EXPECT_TRUE(state.print_options.cineon_print_space);
    EXPECT_TRUE(state.input.camera.profile.is_exist);

    State missing_film;
    missing_film.input.space.type = QNTX_Camera;
    missing_film.film.profile.id = "agfa";
    missing_film.print_options.print_media.profile.id = "cineon:film-log";
    missing_film.input.camera.profile.id = "alexa-logc";
    // Film is bound first, so a film miss returns before print and camera are touched.
    const Error error = missing_film.bind_profiles(*user);
    EXPECT_EQ(error.value(), 602);
    EXPECT_NE(error.message().find("Film profile has not been found"), std::string::npos);
    // print and camera stay unbound
    EXPECT_FALSE(missing_film.print_options.cineon_print_space);
    // The print reference keeps its untouched id_hash, and the camera reference gets no cache
    // folder.
    EXPECT_EQ(missing_film.print_options.print_media.profile.id_hash, all_ones);
    EXPECT_EQ(missing_film.input.camera.profile.cache_dir_path, "");
    EXPECT_TRUE(missing_film.film.compression_enabled);
}

// A container whose film store fails the way a locked or damaged database throws.
class ThrowingContainer : public states::ProfileContainer {
public:
    // Fixed folders let the test see which fields were written before the throw.
    const std::string& get_user_folder() const override { return folder_; }
    std::string get_film_cache_folder() const override { return "/f"; }
    std::string get_camera_cache_folder() const override { return "/c"; }
    std::string get_print_cache_folder() const override { return "/p"; }
    // Throws instead of returning an error, so the test can show how each entry point handles an
    // exception.
    Result<states::StoredProfile> find_film_profile(const std::string&) const override {
        throw std::runtime_error("database is locked");
    }
    Result<states::StoredProfile> find_camera_profile(const std::string&) const override {
        return make_unexpected(Error(error_codes::not_found));
    }

private:
    std::string folder_ = "/u";
};

TEST(BindingErrors, ExceptionsBecomeError400OnlyInBindProfiles) {
    ThrowingContainer container;
    State state;
    // bind_profiles catches the exception and returns code 400 with the exception's message.
    const Error error = state.bind_profiles(container);
    EXPECT_EQ(error.value(), 400);
    EXPECT_EQ(error.message(), "database is locked");
    // what the step had written before the store threw stays
    EXPECT_EQ(state.film.profile.cache_dir_path, "/f");
    // The single-profile binder lets the exception through unchanged.
    EXPECT_THROW(state.bind_film_profile("x", container), std::runtime_error);
}

TEST(PrintMediaItems, MadeFromAStoreRecord) {
    film::ProfileInfo record;
    record.id = "kodak-2383";
    record.caption = "Kodak 2383";
    record.local_path = "/LUTs/print/kodak-2383.xmp";
    // A record from the store becomes a non-built-in medium. Its flags {compensate_paper true,
    // normalize false, cineon_print_space false} are the ones the stored-medium rows in the table
    // expect.
    const PrintMediaItem item = make_print_media_item(record);
    EXPECT_EQ(item.id, "kodak-2383");
    EXPECT_EQ(item.caption, "Kodak 2383");
    EXPECT_EQ(item.local_path, "/LUTs/print/kodak-2383.xmp");
    EXPECT_FALSE(item.is_builtin);
    EXPECT_TRUE(item.compensate_paper);
    EXPECT_FALSE(item.normalize);
    EXPECT_TRUE(item.iso_index_enabled);
    EXPECT_FALSE(item.cineon_print_space);
    EXPECT_TRUE(item.use_storage_dir);
}

} // namespace
} // namespace quenatix::test
