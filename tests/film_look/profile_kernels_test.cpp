// The camera and film profile kernels with synthetic LUT textures handed out by a profile source in
// place of the profile caches: the LUT mapping of the device, the film stock's exposure mix, the print
// stock without compression, and the copy through when there is no profile. Also the normalisation
// round the film profiles and the deep-transform kernel that no class binds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/base/log.h"
#include "profile_fixture.h"
#include "profiles/profile_caches.h"
#include "processor/kernels/camera_profile.h"
#include "processor/kernels/film_normalize.h"
#include "processor/kernels/film_profile.h"
#include "state/global_settings.h"
#include "support.h"
#include "support/param_names.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;
namespace film = test::film;

// A 9 by 7 picture puts the eighteen fixed colours of colour_fixture into exactly its first two
// rows, since they are placed at i % width and i / width; the remaining five rows are noise.
constexpr int W = 9, H = 7;

// A cube that moves every channel differently, so that swapped axes or channels show.
film::Cube twisted_cube(int n) {
    // Each output channel is driven by a different input channel, so a swap cannot go unseen. At
    // (1, 0, 0) the cube gives (0, 0.3, 0.8), and at (0, 1, 0) it gives (1, 0.3, 0.1).
    return film::Cube::make(n, [](double r, double g, double b) {
        return Rgba{static_cast<float>(g * g), static_cast<float>(0.3 + 0.5 * b), static_cast<float>(0.8 * r + 0.1 * g),
                    1.0f};
    });
}
// The value at every grid point is its own coordinate, so what the device returns shows where it
// sampled the cube.
film::Cube identity_cube(int n) {
    return film::Cube::make(n, [](double r, double g, double b) {
        return Rgba{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0f};
    });
}
// Every input maps to v, so the output no longer depends on the picture and shows only which LUT
// was read and with what weight.
film::Cube flat_cube(int n, float v) {
    return film::Cube::make(n, [v](double, double, double) { return Rgba{v, v, v, 1.0f}; });
}

// The cube becomes the single transform of a fresh LUT set, handed out as a const shared pointer
// in the way a profile source returns it.
std::shared_ptr<const CameraProfileLuts> camera_luts(const film::Cube& cube) {
    auto luts = std::make_shared<CameraProfileLuts>();
    luts->transform = film::cube_texture(cube);
    return luts;
}

// Textures are stored by position, so callers pass the cubes in the order under, normal, over. A
// shorter vector leaves the later slots unset, which the copy-through test relies on.
std::shared_ptr<const FilmProfileLuts> film_luts(const std::vector<film::Cube>& cubes) {
    auto luts = std::make_shared<FilmProfileLuts>();
    for (std::size_t i = 0; i < cubes.size(); ++i) luts->transforms[i] = film::cube_texture(cubes[i]);
    return luts;
}

State camera_state(const std::string& file) {
    State s;
    s.input.camera.enabled = true;
    s.input.camera.profile.set_storage_dir_path("/profiles/");
    s.input.camera.profile.local_path = file;
    s.input.camera.profile.set_cache_dir_path("/profiles/cache");
    return s;
}

// A log file of its own for the scope.
class ScopedLog {
public:
    // The log is redirected to a file in the scope's temporary directory, and the destructor
    // points it back at compute_log_path(). This way each block reads only its own lines.
    ScopedLog() { testing::reset_log_path(dir_.file("log.txt")); }
    ~ScopedLog() { testing::reset_log_path(compute_log_path()); }
    std::string text() const { return test::read_file(dir_.file("log.txt")); }

private:
    test::TempDir dir_;
};

// --- camera profile ----------------------------------------------------------------------------------

TEST(CameraProfileKernel, MapsThePictureThroughTheProfileLut) {
    // The nine-point cube is compared with a CPU lookup of the same cube, so an axis swap or a
    // wrong texel mapping fails.
    const film::Cube cube = twisted_cube(9);
    std::vector<ProfileRequest> requests;
    film::ScopedProfileSources sources(
        [&](const ProfileRequest& r) {
            requests.push_back(r);
            return camera_luts(cube);
        },
        nullptr);
    State s = camera_state("sony.xmp");
    s.input.space.id = "camera";
    s.input.space.type = QNTX_Camera;
    CameraProfileKernel kernel(test::shared_env().queue, s);
    // The request is already recorded before any run, so the kernel asks its source once, during
    // construction.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command_queue, test::shared_env().queue);
    EXPECT_EQ(requests[0].path, "/profiles/sony.xmp");
    EXPECT_EQ(requests[0].cache_dir, "/profiles/cache");
    EXPECT_EQ(requests[0].key, &profile_payload_key);
    EXPECT_EQ(requests[0].space.id, "camera");
    // The direction value is asserted as it stands; the film kernel's request carries the same
    // value.
    EXPECT_EQ(requests[0].direction, 2);

    const Picture in = film::colour_fixture(W, H);
    const Picture out = film::run(kernel, in);
    film::expect_pixels(out, [&](int x, int y) {
        // The reference keeps the input alpha, so the kernel must pass alpha through rather than
        // take it from the LUT.
        Rgba r = film::lut_lookup(cube, in.at(x, y));
        r[3] = in.at(x, y)[3];
        return r;
    }, 2e-5, "camera profile");
}

// The device reads a cube at the colour as a normalised coordinate: an identity 65-cube maps 0.25 to
// 0.24609 (the texel centres lie half a texel in). Beyond [0, 1] the cube's faces are read.
TEST(CameraProfileKernel, LutLookupTexelMappingAndFaces) {
    // With n = 65 the device samples at 0.25 * 65 - 0.5 = 15.75 texels, and the identity value
    // there is 15.75 / 64 = 0.24609.
    const film::Cube cube = identity_cube(65);
    film::ScopedProfileSources sources([&](const ProfileRequest&) { return camera_luts(cube); }, nullptr);
    CameraProfileKernel kernel(test::shared_env().queue, camera_state("identity.xmp"));
    // Pixel 1 lies exactly on the faces (1, 0), pixels 2 and 3 lie beyond them, and pixel 4 keeps
    // the 0.25 fill.
    Picture in(5, 1, Rgba{0.25f, 0.25f, 0.25f, 1});
    in.set(1, 0, Rgba{1.0f, 0.0f, 0.5f, 1});
    in.set(2, 0, Rgba{1.1f, -0.1f, 0.5f, 1});
    in.set(3, 0, Rgba{3.0f, -2.0f, 0.75f, 1});
    const Picture out = film::run(kernel, in);
    EXPECT_NEAR(out.at(0, 0)[0], 0.24609f, 1e-5);
    EXPECT_NEAR(0.24609f, film::lut_lookup(cube, in.at(0, 0))[0], 1e-5);  // the reference agrees
    // Only red and green are compared, because pixels 1, 2 and 3 have blue values of 0.5, 0.5 and
    // 0.75. Out-of-range red and green must read the same face texels as 1 and 0.
    for (int x = 2; x <= 3; ++x)
        for (int c = 0; c < 2; ++c) EXPECT_NEAR(out.at(x, 0)[c], out.at(1, 0)[c], 1e-6) << x << " channel " << c;
    // At 1.0 the coordinate is 64.5, which clamps to the last texel with value 64 / 64 = 1.
    EXPECT_NEAR(out.at(1, 0)[0], 1.0f, 1e-6);
    EXPECT_NEAR(out.at(1, 0)[1], 0.0f, 1e-6);
}

// Without a source of its own the kernel reads the profile file through the process cache. The
// fixture's image shifts red and blue by 40/256 (wrapping at 256), so each output channel is its own
// entry row read at the device's coordinate v * 9 - 0.5 (the cache holds the 9-cube within half a
// grid step).
TEST(CameraProfileKernel, TheProcessCacheServesTheProfileFile) {
    test::TempDir dir;
    test::write_profile(dir.file("tinted.xmp"), test::make_fixture({{"nsid", "tinted"}}, {test::clut_png(3, 40)}));
    // The caches are cleared on both sides so that an entry left by another test cannot answer
    // here, and this test's entry does not leak out.
    clear_profile_caches();
    State s;
    s.input.camera.enabled = true;
    s.input.camera.profile.set_storage_dir_path(dir.path() + "/");
    s.input.camera.profile.local_path = "tinted.xmp";
    s.input.camera.profile.set_cache_dir_path(dir.file("cache"));
    CameraProfileKernel kernel(test::shared_env().queue, s);
    // No source is installed in this test, so a non-null profile means the process cache parsed
    // the file on disk.
    ASSERT_NE(kernel.get_profile(), nullptr);
    Picture in(9, 1, Rgba{});
    // Red and green ramp up and blue ramps down across the nine pixels, so every entry row is
    // crossed in both directions.
    for (int i = 0; i < 9; ++i) in.set(i, 0, Rgba{i / 8.0f, i / 8.0f, (8 - i) / 8.0f, 1});
    const Picture out = film::run(kernel, in);
    const auto read = [](float v, int tint) {
        // Entry i is (i * 255 / 8 + tint) % 256 over 256 in integer arithmetic. For i = 4 and tint
        // 0 this gives 127 / 256 = 0.496. For i = 8 and tint 40 it wraps to 295 % 256 = 39, giving
        // 0.152.
        const auto entry = [&](int i) { return static_cast<float>((i * 255 / 8 + tint) % 256) / 256.0f; };
        // With v = 1 the coordinate is 8.5, clamped to 8. Index i is then capped at 7, so t - i =
        // 1 yields entry(8) without reading past the row.
        const float t = std::clamp(v * 9 - 0.5f, 0.0f, 8.0f);
        const int i = std::min(static_cast<int>(t), 7);
        return entry(i) + (t - i) * (entry(i + 1) - entry(i));
    };
    for (int i = 0; i < 9; ++i) {
        const Rgba c = in.at(i, 0);
        // The tolerance of 0.5 / 8 absorbs the half-step difference between the cached 9-cube and
        // the fixture image.
        EXPECT_NEAR(out.at(i, 0)[0], read(c[0], 40), 0.5f / 8) << i;
        EXPECT_NEAR(out.at(i, 0)[1], read(c[1], 0), 0.5f / 8) << i;
        EXPECT_NEAR(out.at(i, 0)[2], read(c[2], 40), 0.5f / 8) << i;
    }
    clear_profile_caches();
}

// Both ways of ending up with no LUT must leave the pixels bit-for-bit equal to the input.
TEST(CameraProfileKernel, WithoutAProfileThePictureIsCopiedThrough) {
    const Picture in = film::colour_fixture(W, H);
    {
        SCOPED_TRACE("the source has none");
        film::ScopedProfileSources sources([](const ProfileRequest&) { return nullptr; }, nullptr);
        CameraProfileKernel kernel(test::shared_env().queue, camera_state("missing.xmp"));
        EXPECT_EQ(kernel.get_profile(), nullptr);
        // The comparison is exact, not within a tolerance, so the picture must be copied without
        // being resampled.
        EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
    }
    {
        SCOPED_TRACE("a profile without its LUT");
        film::ScopedProfileSources sources(
            [](const ProfileRequest&) { return std::make_shared<const CameraProfileLuts>(); }, nullptr);
        CameraProfileKernel kernel(test::shared_env().queue, camera_state("empty.xmp"));
        EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
    }
}

// Until the profile caches are plugged in, a named profile is answered empty with a log line; no
// profile chosen asks nothing and logs nothing.
TEST(CameraProfileKernel, NoCacheInstalledLogsTheFileAndCopiesThrough) {
    // Both sources are null here, so nothing stands in for the profile caches.
    film::ScopedProfileSources none(nullptr, nullptr);
    const Picture in = film::colour_fixture(W, H);
    {
        ScopedLog log;
        CameraProfileKernel kernel(test::shared_env().queue, camera_state("arri.xmp"));
        EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
        // The message carries the full path built from the storage dir and the local path.
        EXPECT_NE(log.text().find("ERROR : Camera profile /profiles/arri.xmp: no profile cache in this build"),
                  std::string::npos)
            << log.text();
    }
    {
        ScopedLog log;
        // A default State chooses no camera profile, so the kernel must neither ask for one nor
        // write to the log.
        CameraProfileKernel kernel(test::shared_env().queue, State());
        EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
        EXPECT_EQ(log.text(), "");
    }
}

TEST(CameraProfileKernel, UpdateAsksForTheNewStatesProfile) {
    const film::Cube a = twisted_cube(5), b = flat_cube(3, 0.25f);
    film::ScopedProfileSources sources(
        [&](const ProfileRequest& r) { return camera_luts(r.path == "/profiles/b.xmp" ? b : a); }, nullptr);
    CameraProfileKernel kernel(test::shared_env().queue, camera_state("a.xmp"));
    // Update swaps in the new state's options and fetches that state's profile.
    kernel.update(camera_state("b.xmp"));
    EXPECT_EQ(kernel.get_options().input.camera.profile.local_path, "b.xmp");
    const Picture out = film::run(kernel, film::colour_fixture(W, H));
    // Every green value is 0.25 only if the flat cube of b was read after the update.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_NEAR(out.at(x, y)[1], 0.25f, 1e-6);
}

// --- film profiles -------------------------------------------------------------------------------------

states::FilmProfile film_record(float iso, bool compression, float impact_slider, bool paper) {
    // Storage dir "/film/" and "stock.xmp" give the request path "/film/stock.xmp". The impact is
    // stored on the slider's 0 to 100 scale.
    states::FilmProfile record;
    record.iso_index = iso;
    record.compression_enabled = compression;
    record.compression_impact.value = impact_slider;
    record.compensate_paper = paper;
    record.profile.set_storage_dir_path("/film/");
    record.profile.local_path = "stock.xmp";
    return record;
}

// These fields are the four arguments of film_record for one parameter case.
struct StockCase {
    float iso;
    bool compression;
    float impact_slider;
    bool paper;
};

class FilmStockCases : public ::testing::TestWithParam<StockCase> {};

// Under all 0, normal the identity, over all 1: the exposure index mixes the normal LUT with the
// under- or over-exposed one by 1 - exp(-0.5 (2 iso)^2).
TEST_P(FilmStockCases, MixesTheThreeLutsByTheExposureIndex) {
    // The cubes have different sizes (5, 17 and 5), so the kernel must sample each at its own
    // grid.
    const StockCase c = GetParam();
    const film::Cube under = flat_cube(5, 0.0f), normal = identity_cube(17), over = flat_cube(5, 1.0f);
    film::ScopedProfileSources sources(nullptr, [&](const ProfileRequest&) { return film_luts({under, normal, over}); });
    State s;
    s.film = film_record(c.iso, c.compression, c.impact_slider, c.paper);
    FilmProfileKernel kernel(test::shared_env().queue, s);
    const Picture in = film::colour_fixture(W, H, 21);
    const Picture out = film::run(kernel, in);
    film::FilmProfileArgs args;
    args.iso_index = c.iso;
    // For iso 0.5 the opacity is exp(-0.5 * 1) = 0.6065; for iso 1 it is exp(-2) = 0.1353.
    args.mixing_opacity = static_cast<float>(std::exp(-0.5 * (2.0 * c.iso) * (2.0 * c.iso)));
    args.compression_enabled = c.compression;
    // The slider value is divided by 100 to match the reference's impact, so 40 becomes 0.4.
    args.compression_impact = c.impact_slider / 100;
    args.compensate_paper = c.paper;
    film::expect_pixels(out, [&](int x, int y) { return film::film_profile(in.at(x, y), under, normal, over, args); },
                        2e-5, "film profile");
}

// The cases span the normal index, both full indices, fractional ones and an index of -2, with
// compression on and off, impact at 0, 40 and 100, and paper compensation on and off.
INSTANTIATE_TEST_SUITE_P(Settings, FilmStockCases,
                         ::testing::Values(StockCase{0, false, 100, false}, StockCase{-1, false, 100, false},
                                           StockCase{1, false, 100, false}, StockCase{0.5f, true, 100, false},
                                           StockCase{-0.3f, true, 40, true}, StockCase{1, false, 100, true},
                                           StockCase{-2, true, 0, false}),
                         test::CaseIndexName());

TEST(FilmProfileKernel, ExposureIndexOfOneUsesMostOfTheOuterLut) {
    // exp(0) is exactly 1, so at index 0 only the normal LUT counts and an exact comparison holds.
    EXPECT_EQ(FilmBaseProfileKernel::mixing_opacity(0.0f), 1.0f);
    EXPECT_NEAR(FilmBaseProfileKernel::mixing_opacity(1.0f), 0.1353353, 1e-6);
    EXPECT_NEAR(FilmBaseProfileKernel::mixing_opacity(-1.0f), 0.1353353, 1e-6);
    // On the device: a mid grey at index +1 is 86.5 % of the way from the normal LUT to the over LUT.
    const film::Cube under = flat_cube(3, 0.0f), normal = flat_cube(3, 0.5f), over = flat_cube(3, 1.0f);
    film::ScopedProfileSources sources(nullptr, [&](const ProfileRequest&) { return film_luts({under, normal, over}); });
    State s;
    // At +1 the result is 0.5 * 0.1353 + 1 * 0.8647 = 0.9323. At -1 it is 0.5 * 0.1353 + 0 =
    // 0.0677. The 0.4 input grey does not matter, because all three cubes are flat.
    for (const auto& [iso, expected] : {std::pair{1.0f, 0.5f + 0.5f * 0.8646647f}, std::pair{-1.0f, 0.5f * 0.1353353f},
                                        std::pair{0.0f, 0.5f}}) {
        s.film = film_record(iso, false, 100, false);
        // A new kernel is built for each index, so each one reads the record only at construction.
        FilmProfileKernel kernel(test::shared_env().queue, s);
        const Picture out = film::run(kernel, Picture(3, 3, Rgba{0.4f, 0.4f, 0.4f, 1}));
        EXPECT_NEAR(out.at(1, 1)[0], expected, 1e-6) << iso;
    }
}

// The print stock is applied without the compression curve, whatever its record says.
TEST(FilmPrintProfileKernel, CompressionIsAlwaysOff) {
    // The print media record below asks for compression, yet the reference runs without it.
    const film::Cube under = twisted_cube(5), normal = identity_cube(9), over = flat_cube(3, 0.8f);
    std::vector<std::string> paths;
    film::ScopedProfileSources sources(nullptr, [&](const ProfileRequest& r) {
        paths.push_back(r.path);
        return film_luts({under, normal, over});
    });
    State s;
    s.print_options.print_media = film_record(-0.4f, true, 100, false);
    s.print_options.print_media.profile.local_path = "print.xmp";
    FilmPrintProfileKernel kernel(test::shared_env().queue, s);
    // Compression is forced off both at construction and after update, even though the state still
    // asks for it.
    EXPECT_FALSE(kernel.get_record().compression_enabled);
    kernel.update(s);
    EXPECT_FALSE(kernel.get_record().compression_enabled);
    // Two requests mean both construction and update fetch the profile.
    EXPECT_EQ(paths, (std::vector<std::string>{"/film/print.xmp", "/film/print.xmp"}));
    const Picture in = film::colour_fixture(W, H, 8);
    const Picture out = film::run(kernel, in);
    film::FilmProfileArgs args;
    args.iso_index = -0.4f;
    // Index -0.4 gives (2 * -0.4)^2 = 0.64, so the opacity is exp(-0.32), about 0.726.
    args.mixing_opacity = static_cast<float>(std::exp(-0.5 * 0.8 * 0.8));
    args.compression_enabled = false;
    film::expect_pixels(out, [&](int x, int y) { return film::film_profile(in.at(x, y), under, normal, over, args); },
                        2e-5, "print profile");
}

TEST(FilmProfileKernel, WithoutThreeLutsThePictureIsCopiedThrough) {
    const Picture in = film::colour_fixture(W, H, 2);
    State s;
    s.film = film_record(0, true, 100, true);
    // Zero cubes and two cubes both fall short of the three LUTs that the mix needs.
    const std::vector<std::vector<film::Cube>> profiles = {{}, {identity_cube(3), identity_cube(3)}};
    for (const auto& cubes : profiles) {
        SCOPED_TRACE(cubes.size());
        film::ScopedProfileSources sources(nullptr, [&](const ProfileRequest&) { return film_luts(cubes); });
        FilmProfileKernel kernel(test::shared_env().queue, s);
        EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
    }
    // A source that returns null must also leave the picture untouched.
    film::ScopedProfileSources none(nullptr, [](const ProfileRequest&) { return nullptr; });
    FilmProfileKernel kernel(test::shared_env().queue, s);
    EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
}

TEST(FilmProfileKernel, UpdateFollowsTheStatesRecordAndSpace) {
    std::vector<ProfileRequest> requests;
    film::ScopedProfileSources sources(nullptr, [&](const ProfileRequest& r) {
        requests.push_back(r);
        return nullptr;
    });
    State s;
    FilmProfileKernel kernel(test::shared_env().queue, s);
    // A default State has no film profile, so construction sends no request.
    EXPECT_TRUE(requests.empty());  // no profile chosen: nothing is asked
    s.film = film_record(0.25f, false, 100, false);
    s.input.space.id = "rec_2020_g22";
    kernel.update(s);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/film/stock.xmp");
    // The request takes its colour space from the state's input space.
    EXPECT_EQ(requests[0].space.id, "rec_2020_g22");
    EXPECT_EQ(requests[0].direction, 2);
    // The kernel keeps the updated record even though the source answered with no LUTs.
    EXPECT_EQ(kernel.get_record().iso_index, 0.25f);
}

// --- normalisation and the deep transform -----------------------------------------------------------

TEST(FilmNormalizeKernel, ReencodesBetweenTheCameraAndSrgbCurves) {
    const Picture in = film::colour_fixture(W, H, 4);
    for (bool direction : {false, true}) {
        SCOPED_TRACE(direction);
        // Each direction is checked against the reference's own encoding for that direction.
        FilmNormalizeKernel kernel(test::shared_env().queue, nullptr, nullptr, direction);
        const Picture out = film::run(kernel, in);
        film::expect_pixels(out, [&](int x, int y) { return film::clut_normalize(in.at(x, y), direction); }, 1e-5,
                            "normalize");
    }
}

// Bound by no class: the picture through a LUT clamped to [0, 1], mixed in by the impact.
TEST(ColorDeepTransform, MixesTheClampedLutColourByTheImpact) {
    // Red spans -0.2 to 1.2, so the clamp acts at both ends. The cube's alpha of 0.5 must not
    // reach the output.
    const film::Cube cube = film::Cube::make(5, [](double r, double g, double b) {
        return Rgba{static_cast<float>(1.4 * r - 0.2), static_cast<float>(g * b), static_cast<float>(1.0 - r), 0.5f};
    });
    // The argument names, access modes and types must match in order. Any mismatch is reported as
    // a failure, but the pixel check still runs.
    const std::vector<test::KernelSignature> signature = {
        {"kernel_color_deep_transform",
         {test::read_only("source"), test::write_only("destination"), test::read_only("transform_lut", "image3d_t"),
          test::by_value("impact", "float")}}};
    for (const std::string& mismatch :
         test::kernel_signature_mismatches(test::build_with_library(test::shared_env(), ""), signature))
        ADD_FAILURE() << mismatch;

    const auto lut = film::cube_texture(cube);
    const Picture in = film::colour_fixture(W, H, 6);
    for (float impact : {0.0f, 0.6f, 1.0f}) {
        SCOPED_TRACE(impact);
        // No kernel class sets the arguments, so the hook binds the LUT and the impact at indices
        // 2 and 3, the positions listed in the signature.
        Kernel kernel(test::shared_env().queue, "kernel_color_deep_transform");
        kernel.encoder_hook = [&](CommandEncoder& encoder) {
            encoder.set_texture(lut->get_texture(), 2);
            encoder.set_float(impact, 3);
            return CommandEncoder::Size{};
        };
        const Picture out = film::run(kernel, in);
        film::expect_pixels(out, [&](int x, int y) {
            const Rgba c = in.at(x, y), l = film::lut_lookup(cube, c);
            Rgba r;
            // Impact 0 returns the input and impact 1 the clamped LUT colour. For c = 0.2, l = 1.2
            // and impact 0.6, the result is 0.2 + (1 - 0.2) * 0.6 = 0.68.
            for (int i = 0; i < 3; ++i) r[i] = c[i] + (std::clamp(l[i], 0.0f, 1.0f) - c[i]) * impact;
            r[3] = c[3];
            return r;
        }, 2e-5, "deep transform");
    }
}

} // namespace
} // namespace quenatix
