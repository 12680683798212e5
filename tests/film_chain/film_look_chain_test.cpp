// The film-look tools in the frame chain: which items the stages build for states selecting them, the
// flags each frame's update gives them, the Cineon print transform, and a frame through the whole
// chain with synthetic profile LUTs against the kernels' formulas composed in chain order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "chain_support.h"
#include "film_look/support.h"
#include "gpu/base/log.h"
#include "processor/film.h"
#include "processor/video/builtin_luts.h"
#include "processor/video/stream_input.h"
#include "support/kernel_function_reference.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

using processor::Base;
using processor::Film;
using processor::Post;
using test::ItemView;
using test::Picture;
using test::Rgba;
namespace film = test::film;

// Input with camera and CA reduction, film profile, expand, print with its medium and colour head,
// halation, output and film compression.
constexpr std::int32_t film_look_flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x200 | 0x10000 | 0x40000;

// A fresh State with the given tool-set flags applied as present flags. The default is
// film_look_flags above.
State film_look_state(std::int32_t flags = film_look_flags) {
    State s;
    ofx::apply_present_flags(s, flags);
    return s;
}

// Names each Base item by Base's own kernel_name.
const auto base_items = test::stage_items<Base>;
using Case = test::StateCase;

TEST(FilmLookStage, ItemsAndFlagsFollowPresentAndEnabledFlags) {
    // The defaults of the film-look tools: film, print and expand on, colour head and compression off.
    const std::vector<ItemView> defaults = {
        {"input transform", true, true}, {"source boost", true, true},    {"camera profile", false, true},
        {"CA reduction", false, false},  {"white balance", true, true},   {"film compression", false, true},
        {"halation", false, false},      {"film print", true, true},      {"normalize", true, true},
        {"film profile", true, true},    {"print profile", false, true},  {"print transform", false, true},
        {"expand", true, true},          {"colour head", false, true},    {"saturation", true, true},
        {"output transform", true, true}};
    // Copies the defaults and sets `enabled` on every item with a listed name. `emplace` never
    // changes, and a name not in the list changes nothing.
    const auto with = [&](std::initializer_list<std::pair<const char*, bool>> changes) {
        std::vector<ItemView> items = defaults;
        for (const auto& [name, enabled] : changes)
            for (ItemView& item : items)
                if (item.name == name) item.enabled = enabled;
        return items;
    };
    const Case cases[] = {
        {"defaults", [](State&) {}, defaults},
        {"camera space with the camera on",
         [](State& s) {
             // In the camera input space with the camera on, the camera profile item turns on.
             s.input.space.type = QNTX_Camera;
             s.input.space.id = "camera";
         },
         with({{"camera profile", true}})},
        {"camera space with the camera off",
         [](State& s) {
             s.input.space.type = QNTX_Camera;
             s.input.space.id = "camera";
             // With the camera tool off, the camera profile item stays off even in the camera
             // space.
             s.input.camera.enabled = false;
         },
         defaults},
        {"input tool off", [](State& s) { s.input.enabled = false; },
         with({{"source boost", false}, {"white balance", false}})},
        {"compression and colour head on",
         [](State& s) {
             s.film_compression.enabled = true;
             s.print_options.color_head.enabled = true;
         },
         with({{"film compression", true}, {"colour head", true}})},
        {"print off", [](State& s) { s.print_options.enabled = false; },
         with({{"film print", false}, {"saturation", false}})},
        {"print and film off",
         [](State& s) {
             // With print, film and expand off, the input and output transforms, normalize and
             // film profile go off too. White balance, compression and colour head keep their
             // defaults.
             s.print_options.enabled = false;
             s.film.enabled = false;
             s.expand.enabled = false;
         },
         with({{"input transform", false}, {"film print", false}, {"saturation", false}, {"normalize", false},
               {"film profile", false}, {"expand", false}, {"output transform", false}})},
        {"film off, print on", [](State& s) { s.film.enabled = false; }, with({{"film profile", false}})},
        {"no normalising", [](State& s) { s.film.profile.normalize = false; }, with({{"normalize", false}})},
        {"linear print medium, film off",
         [](State& s) {
             // A linear print medium with film off also turns normalize off.
             s.print_options.print_media.profile.id = "linear";
             s.film.enabled = false;
         },
         with({{"normalize", false}, {"film profile", false}})},
        {"linear print medium, normalising off",
         [](State& s) {
             // Normalize stays on here, unlike the "no normalising" case: with a linear medium,
             // the normalising switch alone does not turn it off.
             s.print_options.print_media.profile.id = "linear";
             s.film.profile.normalize = false;
         },
         defaults},
        {"print medium chosen, Cineon print space",
         [](State& s) {
             // A chosen print medium with the Cineon print space turns on both the print profile
             // and the print transform.
             s.print_options.print_media.profile.is_exist = true;
             s.print_options.cineon_print_space = true;
         },
         with({{"print profile", true}, {"print transform", true}})},
        {"print medium chosen with the print off",
         [](State& s) {
             s.print_options.print_media.profile.is_exist = true;
             s.print_options.cineon_print_space = true;
             // The print tool off overrides the chosen medium: both print items stay off, along
             // with film print and saturation.
             s.print_options.enabled = false;
         },
         with({{"film print", false}, {"saturation", false}, {"print profile", false}, {"print transform", false}})},
        {"film and print absent: only the colour head of the print tool",
         [](State& s) { ofx::apply_present_flags(s, 0x1 | 0x80); },
         {{"input transform", false, true}, {"white balance", true, true}, {"colour head", false, true},
          {"output transform", false, true}}},
        {"film breath without the print tool",
         [](State& s) {
             // Compared with the next case, film breath adds the colour head and saturation items,
             // enabled, although the print tool is absent.
             ofx::apply_present_flags(s, 0x1 | 0x8);
             s.film_breath.present = true;
             s.film_breath.enabled = true;
         },
         {{"input transform", true, true}, {"white balance", true, true}, {"normalize", true, true},
          {"film profile", true, true}, {"colour head", true, true}, {"saturation", true, true},
          {"output transform", true, true}}},
        {"film without the print tool", [](State& s) { ofx::apply_present_flags(s, 0x1 | 0x8); },
         {{"input transform", true, true}, {"white balance", true, true}, {"normalize", true, true},
          {"film profile", true, true}, {"output transform", true, true}}},
        {"print without its medium", [](State& s) { ofx::apply_present_flags(s, 0x1 | 0x20); },
         {{"input transform", true, true}, {"white balance", true, true}, {"film print", true, true},
          {"saturation", true, true}, {"output transform", true, true}}},
    };
    // Each case gets a fresh state and a fresh stage. update() runs before the check because the
    // flags right after construction differ, as the next test shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s = film_look_state();
        c.edit(s);
        Base base(test::shared_env().queue, s);
        base.update(s);
        EXPECT_EQ(base_items(base), c.items);
    }
}

TEST(FilmLookStage, ConstructionFlagsBeforeTheFirstUpdate) {
    const State s = film_look_state();
    const Base base(test::shared_env().queue, s);
    // Right after construction, camera profile, CA reduction, film compression, halation and print
    // profile are on; the first update turns them off for the default state. Print transform and
    // colour head start off.
    const std::vector<ItemView> expected = {
        {"input transform", true, true}, {"source boost", true, true},    {"camera profile", true, true},
        {"CA reduction", true, false},   {"white balance", true, true},   {"film compression", true, true},
        {"halation", true, false},       {"film print", true, true},      {"normalize", true, true},
        {"film profile", true, true},    {"print profile", true, true},   {"print transform", false, true},
        {"expand", true, true},          {"colour head", false, true},    {"saturation", true, true},
        {"output transform", true, true}};
    EXPECT_EQ(base_items(base), expected);
    EXPECT_EQ(base.get_film_normalize()->get_direction(), false);
}

// The camera profile kernel receives the state only while it would run.
TEST(FilmLookStage, CameraProfileIsAskedForOnlyInTheCameraSpace) {
    std::vector<std::string> paths;
    // The first source records each requested path and finds nothing. The second source is left
    // empty.
    film::ScopedProfileSources sources(
        [&](const ProfileRequest& r) {
            paths.push_back(r.path);
            return nullptr;
        },
        nullptr);
    State s = film_look_state();
    s.input.camera.profile.local_path = "a.xmp";
    Base base(test::shared_env().queue, s);
    ASSERT_EQ(paths.size(), 1u);  // the constructor's own lookup
    s.input.camera.profile.local_path = "b.xmp";
    // Outside the camera space, an update neither asks for the new path nor passes the state on:
    // the kernel's options still name a.xmp.
    base.update(s);
    EXPECT_EQ(paths.size(), 1u);
    EXPECT_EQ(base.get_camera_profile()->get_options().input.camera.profile.local_path, "a.xmp");
    s.input.space.type = QNTX_Camera;
    base.update(s);
    // Once the camera space is chosen, the update asks for b.xmp.
    EXPECT_EQ(paths, (std::vector<std::string>{"a.xmp", "b.xmp"}));
    s.input.camera.enabled = false;
    base.update(s);
    // With the camera tool off, no further lookup is made.
    EXPECT_EQ(paths.size(), 2u);
}

// The print transform reads the Cineon print log through the inverse built-in LUT (LUT 8).
TEST(FilmLookStage, PrintTransformDecodesTheCineonPrintLog) {
    State s = film_look_state();
    Base base(test::shared_env().queue, s);
    // The transform exists even though its item is off in the default state.
    const auto& transform = base.get_print_transform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->get_space().id, "cineon_print_log");
    EXPECT_EQ(transform->get_space().name, "Cineon Film Log");
    EXPECT_EQ(transform->get_direction(), QNTX_Inverse);
    EXPECT_TRUE(transform->lut_enabled());
    // Grid points of the built-in LUT 8: black, mid grey, white and a primary.
    using processor::video::BuiltinLut;
    const processor::video::BuiltinLutData lut = processor::video::builtin_lut(BuiltinLut::cineon_inverse);
    ASSERT_EQ(lut.size, 65u);
    // Grid indices out of 64. Dividing by 64 puts each input exactly on a node, so the output
    // should equal the table entry with no interpolation.
    const int nodes[4][3] = {{0, 0, 0}, {32, 32, 32}, {64, 64, 64}, {64, 0, 32}};
    Picture in(4, 1, Rgba{});
    for (int x = 0; x < 4; ++x)
        in.set(x, 0, Rgba{nodes[x][0] / 64.0f, nodes[x][1] / 64.0f, nodes[x][2] / 64.0f, 0.25f * x});
    const Picture out = film::run(*transform, in);
    for (int x = 0; x < 4; ++x) {
        // Entries run red fastest, then green (stride 65), then blue (stride 65 * 65 = 4225), four
        // floats each. Node {64, 0, 32} is entry 64 + 4225 * 32 = 135264, starting at float
        // 541056.
        const float* entry = lut.data + 4 * (nodes[x][0] + 65 * nodes[x][1] + 4225 * nodes[x][2]);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.at(x, 0)[c], entry[c], 1e-4) << x << " channel " << c;
        // Alpha passes through: 0, 0.25, 0.5, 0.75.
        EXPECT_EQ(out.at(x, 0)[3], 0.25f * x);
    }
    // Black prints at the Cineon base, not at 0.
    EXPECT_NEAR(out.at(0, 0)[0], 0.0929f, 1e-3);
}

TEST(FilmLookPost, OutputBlendLeadsThePostStage) {
    State s = film_look_state();
    const auto a = test::upload(Picture(3, 3, Rgba{}));
    const auto b = test::upload(Picture(3, 3, Rgba{}));
    // A post stage with `a` as the blend source. The output blend must be its first item, enabled
    // and in place.
    Post post(test::shared_env().queue, s, nullptr, a);
    ASSERT_NE(post.get_output_blend(), nullptr);
    EXPECT_EQ(post.get_items().front()->kernel, post.get_output_blend());
    EXPECT_TRUE(post.get_items().front()->enabled);
    EXPECT_TRUE(post.get_items().front()->emplace);
    EXPECT_EQ(post.get_output_blend()->get_unprocessed_source(), a);
    // Changing the blend source reaches the existing kernel.
    post.set_blend_source(b);
    EXPECT_EQ(post.get_output_blend()->get_unprocessed_source(), b);
    s.output.opacity.value = 12.0f;
    // update() hands the new opacity to the output blend's options and leaves it enabled.
    post.update(s);
    EXPECT_EQ(post.get_output_blend()->get_options().output.opacity.value, 12.0f);
    EXPECT_TRUE(post.get_items().front()->enabled);

    // Through the film filter: its source is the frame the output blend mixes with.
    Film film(test::shared_env().queue, s, a);
    EXPECT_EQ(film.get_post()->get_output_blend()->get_unprocessed_source(), a);
    film.set_source(b);
    EXPECT_EQ(film.get_post()->get_output_blend()->get_unprocessed_source(), b);
}

// --- a frame through the chain ---------------------------------------------------------------------------

film::Cube cube(int n, const std::function<Rgba(double, double, double)>& f) { return film::Cube::make(n, f); }

// Synthetic stocks with grids of 3, 5, 7 and 9 nodes and a different function per exposure. Using
// the wrong cube, or swapping film and print, would move the result.
struct Stocks {
    film::Cube film_under = cube(5, [](double r, double g, double b) {
        return Rgba{float(0.8 * r), float(0.7 * g + 0.05), float(0.9 * b * b), 1};
    });
    film::Cube film_normal = cube(9, [](double r, double g, double b) {
        return Rgba{float(std::sqrt(r) * 0.95), float(0.5 * g + 0.5 * g * g), float(0.1 + 0.8 * b), 1};
    });
    film::Cube film_over = cube(5, [](double r, double g, double b) {
        return Rgba{float(0.3 + 0.7 * r), float(0.2 + 0.8 * g), float(0.25 + 0.6 * (r + b) / 2), 1};
    });
    film::Cube print_under = cube(3, [](double r, double g, double b) { return Rgba{float(r * r), float(g), float(b), 1}; });
    film::Cube print_normal = cube(7, [](double r, double g, double b) {
        return Rgba{float(0.1 + 0.85 * r), float(0.05 + 0.9 * g * (0.8 + 0.2 * b)), float(0.9 * b + 0.05 * r), 1};
    });
    film::Cube print_over = cube(3, [](double r, double g, double b) { return Rgba{float(r), float(std::sqrt(g)), float(b), 1}; });
};

// The three cubes as the under, normal and over transforms. The fourth slot is left null.
std::shared_ptr<const FilmProfileLuts> luts_of(const film::Cube& u, const film::Cube& n, const film::Cube& o) {
    auto luts = std::make_shared<FilmProfileLuts>();
    luts->transforms = {film::cube_texture(u), film::cube_texture(n), film::cube_texture(o), nullptr};
    return luts;
}

// CA reduction and halation are made absent, as graded_reference has no step for them. The slider
// values reappear scaled there: contrast 10 as 0.1, colour density 20 as 0.2, expand 5 and 95 as
// 0.05 and 0.95, yellow 10 as 0.2, cyan -15 as -0.3, toning shadows 30 as 0.24, saturation 80 as
// 0.8 and opacity 70 as 0.7.
State graded_state() {
    State s = film_look_state();
    s.input.ca_reduction.present = false;
    s.halation_options.present = false;
    s.film_compression.enabled = true;
    s.print_options.exposure = 0.5f;
    s.print_options.tonal_contrast.value = 10.0f;
    s.print_options.color_density.value = 20.0f;
    s.film.iso_index = 0.5f;
    s.film.profile.set_storage_dir_path("/stocks/");
    s.film.profile.local_path = "negative.xmp";
    s.print_options.print_media.iso_index = -0.3f;
    s.print_options.print_media.profile.set_storage_dir_path("/stocks/");
    // Storage dir and local path together form "/stocks/print.xmp", the path the LUT source in the
    // frame test answers.
    s.print_options.print_media.profile.local_path = "print.xmp";
    s.print_options.print_media.profile.is_exist = true;
    s.expand.blacks.value = 5.0f;
    s.expand.whites.value = 95.0f;
    s.print_options.color_head.enabled = true;
    s.print_options.color_head.yellow.value = 10.0f;
    s.print_options.color_head.cyan.value = -15.0f;
    s.print_options.toning.enabled = true;
    s.print_options.toning.shadows.value = 30.0f;
    s.print_options.saturation.value = 80.0f;
    s.output.opacity.value = 70.0f;
    return s;
}

// The kernels' formulas in chain order: white balance (neutral), film compression, print, normalize,
// film profile, print profile, expand, colour head, saturation, then the output blend with the frame.
Rgba graded_reference(const Rgba& source, const Stocks& stocks, const film::Cube& print_lut) {
    // Neutral white balance: both arguments are zero.
    const auto wb = test::ref::white_balance({source[0], source[1], source[2]}, 0, 0);
    Rgba c{float(wb[0]), float(wb[1]), float(wb[2]), source[3]};
    c = film::film_compression(c, {0.6f, 0.27f, 1.0f, 0.5f});
    c = film::film_print(c, print_lut, 1.0f);
    c = film::clut_normalize(c, false);
    film::FilmProfileArgs negative;
    negative.iso_index = 0.5f;
    // Both mixing opacities equal exp(-2 * iso_index²): 0.5 gives exp(-0.5), and -0.3 gives
    // exp(-0.18).
    negative.mixing_opacity = float(std::exp(-0.5));
    c = film::film_profile(c, stocks.film_under, stocks.film_normal, stocks.film_over, negative);
    film::FilmProfileArgs print;
    print.iso_index = -0.3f;
    print.mixing_opacity = float(std::exp(-0.5 * 0.36));
    // The print pass runs with compression off; compression was applied once, earlier in the
    // chain.
    print.compression_enabled = false;
    c = film::film_profile(c, stocks.print_under, stocks.print_normal, stocks.print_over, print);
    c = film::film_expand(c, 0.05f, 0.95f, 1.0f, 0);
    film::ColorHeadArgs head;
    head.yellow = 0.2f;
    head.cyan = -0.3f;
    head.shadows = 0.24f;
    c = film::color_head(c, head);
    c = film::film_saturation(c, 0.0f, 0.8f);
    // The last step mixes the graded colour with the untouched source at 70% opacity.
    return film::output_blend(c, source, 0.7f);
}

// Builds a fresh Film filter for the state, runs one frame from `in`, and returns the destination.
// The -5 fill marks any pixel the chain leaves unwritten.
Picture render(const State& s, const Picture& in) {
    const auto source = test::upload(in);
    const auto destination = test::upload(Picture(in.width, in.height, Rgba{-5, -5, -5, -5}));
    Film film(test::shared_env().queue, s);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    return test::download(destination);
}

TEST(FilmLookFrame, ThroughTheWholeChainWithSyntheticStocks) {
    const Stocks stocks;
    // Only the film-LUT source is set. It answers the two full paths the state forms and gives an
    // empty pointer for any other.
    film::ScopedProfileSources sources(nullptr, [&](const ProfileRequest& r) {
        if (r.path == "/stocks/negative.xmp") return luts_of(stocks.film_under, stocks.film_normal, stocks.film_over);
        if (r.path == "/stocks/print.xmp") return luts_of(stocks.print_under, stocks.print_normal, stocks.print_over);
        return std::shared_ptr<const FilmProfileLuts>();
    });
    const State s = graded_state();
    const Picture in = film::colour_fixture(13, 9, 71);
    const Picture out = render(s, in);
    film::PrintArgs print_args;
    print_args.exposure = 0.5f;
    print_args.contrast = 0.1f;
    print_args.color_density = 0.2f;
    // The print LUT the reference applies: 65 nodes per axis, built from the same exposure,
    // contrast and density as the state.
    const film::Cube print_lut = film::print_lut(65, print_args);
    // Each pixel must match the composed reference within 1e-3.
    film::expect_pixels(out, [&](int x, int y) { return graded_reference(in.at(x, y), stocks, print_lut); }, 1e-3,
                        "film look");
    // The look is really there: the frame comes out far from the source.
    EXPECT_GT(test::max_difference(out, in).value, 0.2f);
}

// Profiles that cannot be had never fail the frame: the profile items copy their picture through and
// the log names the files.
TEST(FilmLookFrame, MissingProfilesPassTheFrameOnWithALogLine) {
    // Neither profile source is set, so both profile lookups come back empty.
    film::ScopedProfileSources none(nullptr, nullptr);
    test::TempDir dir;
    testing::reset_log_path(dir.file("log.txt"));
    State s = graded_state();
    const Picture in = film::colour_fixture(11, 7, 72);
    Picture out;
    // The frame must render without throwing, even though both profiles are missing.
    EXPECT_NO_THROW(out = render(s, in));
    testing::reset_log_path(compute_log_path());
    const std::string log = test::read_file(dir.file("log.txt"));
    // One line per missing file, naming its full path.
    EXPECT_NE(log.find("Film profile /stocks/negative.xmp: no profile cache in this build"), std::string::npos) << log;
    EXPECT_NE(log.find("Film profile /stocks/print.xmp: no profile cache in this build"), std::string::npos) << log;

    // The same frame with both profile kernels switched off.
    s.film.enabled = false;
    // Turning off the film and the print medium removes both profile items. Normalising is set on,
    // so normalize, which follows the print tool, still runs as in the first render.
    s.print_options.print_media.profile.is_exist = false;
    s.film.profile.normalize = true;
    const Picture without = render(s, in);
    // Only the normalisation differs: it follows the print tool and still runs.
    EXPECT_LT(test::max_difference(out, without).value, 1e-6f);
}

} // namespace
} // namespace quenatix
