// The process-wide camera and film profile caches on profile files made by our fixture generator: the
// LUT a profile gives against the image it was made from, one profile per queue, file, colour space and
// direction, clearing, failures that are not kept, and the queue a cache entry holds on to.
#include <gtest/gtest.h>

#include <CL/cl.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "gpu_core/cl_env.h"
#include "launcher/stand_in.h"
#include "profile_fixture.h"
#include "profile_test_support.h"
#include "profiles/profile_caches.h"
#include "profiles/profile_disk_cache.h"
#include "state/global_settings.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;

constexpr int cube_root = 3;         // a 27 x 27 square image
constexpr int lut_size = 9;          // entries a side of the cube it holds
constexpr std::int32_t no_direction = 2;

const ClEnv& first_env() {
    static const ClEnv env = make_cl_env();
    return env;
}
const ClEnv& second_env() {
    static const ClEnv env = make_cl_env();
    return env;
}

StreamSpace space_of(const std::string& id, QNTX_StreamSpace_Type type = QNTX_ColorSpace) {
    StreamSpace space;
    space.id = id;
    space.type = type;
    return space;
}

// Commands in flight hold references of their own: counted once the queue is idle.
cl_uint reference_count(cl_command_queue queue) {
    EXPECT_EQ(clFinish(queue), CL_SUCCESS);
    cl_uint count = 0;
    EXPECT_EQ(clGetCommandQueueInfo(queue, CL_QUEUE_REFERENCE_COUNT, sizeof(count), &count, nullptr), CL_SUCCESS);
    return count;
}

// The cube as the GPU holds it, red fastest.
std::vector<float> cube_of(const std::shared_ptr<CLutTransform>& transform) {
    EXPECT_TRUE(transform);
    if (!transform) return {};
    EXPECT_EQ(transform->get_lut_type(), CLut::lut_3d);
    EXPECT_EQ(transform->get_lut_size(), static_cast<std::uint64_t>(lut_size));
    std::vector<float> texels;
    EXPECT_FALSE(transform->get_texture()->get_contents(texels));
    EXPECT_EQ(texels.size(), static_cast<std::size_t>(lut_size * lut_size * lut_size * 4));
    return texels;
}

// Every entry against the colour the fixture's image holds there (8-bit values read as v / 256),
// within half a texel of the cube.
void expect_cube_of_image(const std::vector<float>& texels, int tint) {
    const float half_texel = 0.5f / (lut_size - 1);
    int misses = 0;
    for (int b = 0; b < lut_size; ++b)
        for (int g = 0; g < lut_size; ++g)
            for (int r = 0; r < lut_size; ++r) {
                const std::size_t at = ((static_cast<std::size_t>(b) * lut_size + g) * lut_size + r) * 4;
                if (at + 3 >= texels.size()) return;
                const float expected[3] = {
                    static_cast<float>((r * 255 / (lut_size - 1) + tint) % 256) / 256.0f,
                    static_cast<float>(g * 255 / (lut_size - 1)) / 256.0f,
                    static_cast<float>((b * 255 / (lut_size - 1) + tint) % 256) / 256.0f,
                };
                for (int c = 0; c < 3; ++c)
                    if (std::fabs(texels[at + c] - expected[c]) > half_texel && misses++ < 5)
                        ADD_FAILURE() << "entry (" << r << ", " << g << ", " << b << ") channel " << c << ": "
                                      << texels[at + c] << " for " << expected[c];
            }
    EXPECT_EQ(misses, 0);
}

class ProfileCaches : public ::testing::Test {
protected:
    void SetUp() override {
        clear_profile_caches();
        fs::create_directories(cache_dir);
    }
    void TearDown() override { clear_profile_caches(); }

    std::string camera_file(const std::string& name, int tint = 0) {
        const std::string path = dir.file(name);
        write_profile(path, make_fixture({{"nsid", name}}, {clut_png(cube_root, tint)}));
        return path;
    }

    std::shared_ptr<CameraProfile> camera(const std::string& path, const StreamSpace& space = space_of("rec_709_g22"),
                                          const ClEnv& env = first_env(), std::int32_t direction = no_direction) {
        return get_camera_profile_cache().get(env.queue, path, cache_dir, profile_payload_key, space, direction);
    }

    TempDir dir;
    std::string cache_dir = dir.file("cache");
};

TEST_F(ProfileCaches, CameraProfileGivesTheCubeOfItsImage) {
    const std::string path = camera_file("identity");
    const StreamSpace space = space_of("log_c");
    const std::shared_ptr<CameraProfile> profile = camera(path, space);
    ASSERT_TRUE(profile);
    expect_cube_of_image(cube_of(profile->get_transform()), 0);
    EXPECT_EQ(profile->get_transform()->get_stream_space().id, "log_c");
    EXPECT_EQ(profile->get_transform()->get_direction(), no_direction);
    EXPECT_EQ(profile->get_command_queue(), first_env().queue);

    const std::string tinted = camera_file("tinted", 40);
    expect_cube_of_image(cube_of(camera(tinted, space)->get_transform()), 40);
}

TEST_F(ProfileCaches, OneProfilePerQueueFileSpaceAndDirection) {
    const std::string path = camera_file("p");
    const auto base = camera(path);
    ASSERT_TRUE(base);
    EXPECT_EQ(camera(path), base);
    const struct {
        const char* name;
        std::shared_ptr<CameraProfile> profile;
    } others[] = {
        {"second queue", camera(path, space_of("rec_709_g22"), second_env())},
        {"other space id", camera(path, space_of("log_c"))},
        {"other space type", camera(path, space_of("rec_709_g22", QNTX_Camera))},
        {"other direction", camera(path, space_of("rec_709_g22"), first_env(), 0)},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        ASSERT_TRUE(other.profile);
        EXPECT_NE(other.profile, base);
        // asked again, the same object
        EXPECT_EQ(other.profile, camera(path, other.profile->get_space(),
                                        other.profile->get_command_queue() == second_env().queue ? second_env()
                                                                                                 : first_env(),
                                        other.profile->get_direction()));
    }
    EXPECT_EQ(others[0].profile->get_command_queue(), second_env().queue);
    EXPECT_EQ(get_camera_profile_cache().size(), 5u);
}

// Summing the hashes of the path and of the space id would give these two requests one key, and the
// second would be served the first file's LUT.
TEST_F(ProfileCaches, SwappedPathAndSpaceIdAreTwoProfiles) {
    const std::string plain = camera_file("plain");
    const std::string tinted = camera_file("tinted", 64);
    const auto first = camera(plain, space_of(tinted));
    const auto second = camera(tinted, space_of(plain));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    expect_cube_of_image(cube_of(second->get_transform()), 64);
    EXPECT_FALSE(make_profile_cache_key(first_env().queue, plain, space_of(tinted), 2) ==
                 make_profile_cache_key(first_env().queue, tinted, space_of(plain), 2));
}

// While an entry exists its queue cannot be freed, so no new queue can come back under its handle: each
// entry holds one reference, dropped when the cache is cleared even while its profile lives on.
TEST_F(ProfileCaches, EntriesHoldTheirQueue) {
    const ClEnv env = make_cl_env();
    const std::string path = camera_file("p");
    const auto a = camera(path, space_of("a"), env);
    const auto b = camera(path, space_of("b"), env);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    const cl_uint with_entries = reference_count(env.queue);
    EXPECT_EQ(camera(path, space_of("a"), env), a);
    EXPECT_EQ(reference_count(env.queue), with_entries) << "a hit takes no reference";
    clear_profile_caches();
    EXPECT_EQ(reference_count(env.queue), with_entries - 2);
}

TEST_F(ProfileCaches, ClearReadsTheFileAgain) {
    const std::string path = camera_file("p");
    const auto first = camera(path);
    ASSERT_TRUE(first);
    // a new version of the file: a new size and modification time, so its disk cache entry is stale
    const auto time = fs::last_write_time(path);
    write_profile(path, make_fixture({{"nsid", "p"}, {"nscaption", "second version"}}, {clut_png(cube_root, 32)}));
    fs::last_write_time(path, time + std::chrono::seconds(5));

    EXPECT_EQ(camera(path), first) << "no file access before a clear";
    clear_profile_caches();
    const auto second = camera(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    expect_cube_of_image(cube_of(second->get_transform()), 32);
    // the old profile lives on for whoever still holds it
    expect_cube_of_image(cube_of(first->get_transform()), 0);
}

TEST_F(ProfileCaches, FailedLoadsAreNotKept) {
    CapturedLog log;
    const std::string path = dir.file("damaged");
    write_profile(path, make_fixture({{"nsid", "damaged"}}, {Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'}}));
    EXPECT_FALSE(camera(path));
    EXPECT_FALSE(camera(path));
    EXPECT_EQ(log.count(" **********  Camera Profile Cache error: "), 2) << log.text();
    EXPECT_EQ(get_camera_profile_cache().size(), 0u);

    // mended in place, it loads on the next request without a clear
    const auto time = fs::last_write_time(path);
    write_profile(path, make_fixture({{"nsid", "damaged"}}, {clut_png(cube_root)}));
    fs::last_write_time(path, time + std::chrono::seconds(5));
    const auto profile = camera(path);
    ASSERT_TRUE(profile);
    expect_cube_of_image(cube_of(profile->get_transform()), 0);
}

TEST_F(ProfileCaches, MissingAndUnreadableFiles) {
    CapturedLog log;
    EXPECT_FALSE(camera(""));
    EXPECT_EQ(log.text(), "");

    const std::string missing = dir.file("missing.xmp");
    EXPECT_FALSE(camera(missing));
    EXPECT_EQ(log.count(" **********  Camera Profile Cache error: file " + missing + " not found"), 1) << log.text();

    const std::string not_xml = dir.file("not-xml.xmp");
    write_text(not_xml, "this is not an XMP packet");
    EXPECT_FALSE(camera(not_xml));
    EXPECT_EQ(log.count(" **********  Camera Profile Cache error: "), 2);
    EXPECT_EQ(log.count("could not be parsed"), 1) << log.text();

    const std::string film_missing = dir.file("film-missing.xmp");
    EXPECT_FALSE(get_film_profile_cache().get(first_env().queue, film_missing, cache_dir, profile_payload_key,
                                              space_of("x"), no_direction));
    EXPECT_EQ(log.count(" **********  Film Profile Cache error: file " + film_missing + " not found"), 1);
}

class FilmProfileCaches : public ProfileCaches {
protected:
    std::shared_ptr<FilmProfile> film(const std::string& path) {
        return get_film_profile_cache().get(first_env().queue, path, cache_dir, profile_payload_key,
                                            space_of("rec_709_g22"), no_direction);
    }
};

TEST_F(FilmProfileCaches, BlocksFillTheirSlotsInOrder) {
    CapturedLog log;
    const std::string path = dir.file("k250.xmp");
    write_profile(path, make_fixture({{"nsid", "k250"}}, {clut_png(cube_root, 0), clut_png(cube_root, 16)}));
    const auto profile = film(path);
    ASSERT_TRUE(profile);
    expect_cube_of_image(cube_of(profile->get_transform(0)), 0);
    expect_cube_of_image(cube_of(profile->get_transform(1)), 16);
    EXPECT_FALSE(profile->get_transform(2));
    EXPECT_FALSE(profile->get_transform(3));
    EXPECT_THROW(profile->get_transform(4), std::out_of_range);
    EXPECT_EQ(profile->get_lut_type(), CLut::lut_3d);
    EXPECT_EQ(log.count(" **********  Film Profile Cache load: k250: " + path + " from cache dir: " + cache_dir), 1)
        << log.text();
    EXPECT_EQ(film(path), profile);
    EXPECT_EQ(log.count("Film Profile Cache load"), 1);
}

// Only an edited disk cache entry can hold more than four blocks: the first four are taken.
TEST_F(FilmProfileCaches, BlocksBeyondTheFourthAreIgnored) {
    const std::string path = dir.file("many.xmp");
    write_profile(path, make_fixture({{"nsid", "many"}}, {clut_png(cube_root)}));
    MLutXmpFile entry;
    entry.path = path;
    entry.cache_dir = cache_dir;
    for (int tint : {0, 8, 16, 24, 32}) entry.clut_list.push_back(clut_png(cube_root, tint));
    const std::optional<SourceStamp> stamp = stamp_of(path);
    ASSERT_TRUE(stamp);
    write_mlut_cache(entry, profile_payload_key, *stamp);

    const auto profile = film(path);
    ASSERT_TRUE(profile);
    expect_cube_of_image(cube_of(profile->get_transform(3)), 24);
    expect_cube_of_image(cube_of(profile->get_transform(0)), 0);
}

TEST_F(FilmProfileCaches, ClearEmptiesBothCaches) {
    const std::string film_path = dir.file("f.xmp");
    write_profile(film_path, make_fixture({{"nsid", "f"}}, {clut_png(cube_root)}));
    ASSERT_TRUE(film(film_path));
    ASSERT_TRUE(camera(camera_file("c")));
    EXPECT_EQ(get_film_profile_cache().size(), 1u);
    EXPECT_EQ(get_camera_profile_cache().size(), 1u);
    clear_profile_caches();
    EXPECT_EQ(get_film_profile_cache().size(), 0u);
    EXPECT_EQ(get_camera_profile_cache().size(), 0u);
}

// After the profile download has run, downloaded or updated profiles are read afresh.
TEST_F(FilmProfileCaches, ProfileDownloadClearsBothCaches) {
    TempDir user_base;
    ScopedEnv user_env("QUENATIX_USER_LOCAL", user_base.path().c_str());
    StandInBundle bundle;
    const std::string film_path = dir.file("f.xmp");
    write_profile(film_path, make_fixture({{"nsid", "f"}}, {clut_png(cube_root)}));
    const auto film_profile = film(film_path);
    const auto camera_profile = camera(camera_file("c"));
    ASSERT_TRUE(film_profile);
    ASSERT_TRUE(camera_profile);

    ofx::HelperLaunch launch;
    launch.installation_path = bundle.installation_path();
    launch.user = std::make_shared<platform::User>("com.example.download", 12);
    std::vector<std::string> messages;
    launch.send_error = [&](const std::string& message) { messages.push_back(message); };
    ofx::run_pellimore(launch);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(bundle.runs().size(), 1u);
    EXPECT_EQ(get_film_profile_cache().size(), 0u);
    EXPECT_EQ(get_camera_profile_cache().size(), 0u);
    EXPECT_NE(film(film_path), film_profile);

    // a download that could not start clears them too
    ASSERT_TRUE(film(film_path));
    StandInBundle unstartable(false);
    unstartable.install_unstartable(ofx::pellimore_name);
    launch.installation_path = unstartable.installation_path();
    ofx::run_pellimore(launch);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(get_film_profile_cache().size(), 0u);
}

} // namespace
} // namespace quenatix::test
