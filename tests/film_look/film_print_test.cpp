// The film print: every node of the 65^3 print LUT against the CPU solver of its curves (a table of
// settings, exposures beyond the table's rows among them), the opacity that fades the print in, the
// emulation map, and frames through the LUT.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processor/kernels/film_print.h"
#include "support.h"
#include "support/param_names.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;
namespace film = test::film;

constexpr int N = 65;

struct PrintCase {
    const char* name;
    float exposure;
    bool emulation;
    float contrast_slider;  // -50..50 onto -0.5..0.5
    float density;
    float color_density_slider;  // -100..100 onto -1..1
    int model;
};

State print_state(const PrintCase& c) {
    State s;
    s.print_options.exposure = c.exposure;
    s.print_options.print_film_emulation = c.emulation;
    s.print_options.tonal_contrast.value = c.contrast_slider;
    s.print_options.print_density = c.density;
    s.print_options.color_density.value = c.color_density_slider;
    s.print_options.print_model = c.model;
    return s;
}

film::PrintArgs print_args(const PrintCase& c) {
    return {c.exposure, c.emulation, c.contrast_slider / 100, c.density, c.color_density_slider / 100, c.model};
}

// The print LUT the inner kernel builds, read back.
film::Cube device_lut(const State& state) {
    impl::FilmPrintKernelProfile lut(test::shared_env().queue, state);
    lut.process();
    film::Cube cube{N, {}};
    const Error error = lut.get_output_lut()->get_texture()->get_contents(cube.texels);
    EXPECT_FALSE(error) << error.message();
    return cube;
}

class PrintLutCases : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintLutCases, EveryNodeFollowsTheSolver) {
    const PrintCase c = GetParam();
    const film::Cube lut = device_lut(print_state(c));
    ASSERT_EQ(lut.texels.size(), static_cast<std::size_t>(N) * N * N * 4);
    const film::PrintArgs args = print_args(c);
    int failures = 0;
    for (int b = 0; b < N && failures < 6; ++b)
        for (int g = 0; g < N && failures < 6; ++g)
            for (int r = 0; r < N && failures < 6; ++r) {
                const Rgba expected = film::print_lut_node({r / 64.0, g / 64.0, b / 64.0}, args);
                const Rgba got = lut.at(r, g, b);
                for (int k = 0; k < 4; ++k)
                    if (!(std::fabs(got[k] - expected[k]) <= 2e-5)) {
                        ADD_FAILURE() << c.name << " node (" << r << ", " << g << ", " << b << ") channel " << k
                                      << ": device " << got[k] << ", solver " << expected[k];
                        ++failures;
                    }
            }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PrintLutCases,
    ::testing::Values(PrintCase{"neutral", 0, false, 0, 4, 0, 200},
                      PrintCase{"exposure 1.5", 1.5f, false, 0, 4, 0, 200},
                      PrintCase{"emulation", 0, true, 0, 4, 0, 200},
                      PrintCase{"contrast model", -2.3f, true, 30, 2.2f, 50, 100},
                      PrintCase{"low contrast", 0.7f, false, -40, 4, -60, 200},
                      PrintCase{"full-range contrast model", -0.4f, false, 12, 1.5f, 25, 100},
                      // beyond the table's rows (a preset, or print exposure plus the film-breath offset)
                      PrintCase{"exposure 4.5", 4.5f, false, 0, 4, 0, 200},
                      PrintCase{"exposure -4.5", -4.5f, true, 0, 4, 0, 100},
                      PrintCase{"exposure 3.6", 3.6f, false, 20, 4, 0, 200},
                      PrintCase{"exposure -40", -40.0f, false, 0, 4, 0, 200}),
    test::CaseIndexName());

// The worked values: the emulation map of neutral settings, and exposure 1.5 between rows 4 and 5 of
// the normal full-range table, whose fourth row is 0.9939 v^0.7486 (the tables hold over the
// 0.9958 v^0.7448 of the emulation table's row that the worked example quotes).
TEST(FilmPrintLut, WorkedValues) {
    const film::Cube emulation = device_lut(print_state({"emulation", 0, true, 0, 4, 0, 200}));
    for (int i : {0, 16, 32, 48, 64}) {
        const float v = i / 64.0f;
        EXPECT_NEAR(emulation.at(i, i, i)[0], 0.88597f * v + 0.0516f, 1e-5) << i;
    }
    EXPECT_NEAR(emulation.at(0, 0, 0)[1], 0.0516f, 1e-6);
    EXPECT_NEAR(emulation.at(64, 64, 64)[2], 0.93757f, 1e-5);

    const film::Cube half = device_lut(print_state({"exposure 1.5", 1.5f, false, 0, 4, 0, 200}));
    for (int i : {8, 32, 57}) {
        const double v = i / 64.0;
        const double expected = 0.5 * (0.9939 * std::pow(v, 0.7486) + 0.9923 * std::pow(v, 0.5206));
        EXPECT_NEAR(half.at(i, i, i)[0], expected, 1e-5) << i;
        EXPECT_GT(std::fabs(expected - 0.5 * (0.9958 * std::pow(v, 0.7448) + 0.9923 * std::pow(v, 0.5206))), 1e-4);
    }

    // Beyond +-3 stops both rows are the table's end row.
    const film::Cube high = device_lut(print_state({"exposure 4.5", 4.5f, false, 0, 4, 0, 200}));
    const film::Cube low = device_lut(print_state({"exposure -4.5", -4.5f, false, 0, 4, 0, 200}));
    for (int i : {0, 20, 40, 64}) {
        const double v = i / 64.0;
        EXPECT_NEAR(high.at(i, i, i)[0], std::min(1.008 * std::pow(v, 0.365), 1.0), 1e-5) << i;
        EXPECT_NEAR(low.at(i, i, i)[0], 0.9832 * std::pow(v, 2.505), 1e-5) << i;
    }
}

// min(ln(500 s + 1), 1) with s = |exposure / 3| + |contrast| + |colour density|; 1 with emulation.
TEST(FilmPrint, OpacityFadesThePrintIn) {
    struct Point {
        float exposure, contrast_slider, color_density_slider;
        bool emulation;
        double expected;
    };
    const double reach = (std::exp(1.0) - 1.0) / 500.0;  // s where the opacity reaches 1
    const Point points[] = {
        {0, 0, 0, false, 0.0},
        {0, 0, 0, true, 1.0},
        {0.003f, 0, 0, false, std::log(1.5)},
        {-0.003f, 0, 0, false, std::log(1.5)},
        {0, -0.05f, 0, false, std::log(500 * 0.0005 + 1)},
        {0, 0, 0.1f, false, std::log(500 * 0.001 + 1)},
        {static_cast<float>(3 * reach), 0, 0, false, 1.0},
        {0.9f, 0, 0, false, 1.0},
        {0, 20, -30, false, 1.0},
    };
    for (const Point& p : points) {
        State s;
        s.print_options.exposure = p.exposure;
        s.print_options.tonal_contrast.value = p.contrast_slider;
        s.print_options.color_density.value = p.color_density_slider;
        s.print_options.print_film_emulation = p.emulation;
        // (the mapped sliders carry single-precision rounding, magnified 500 times)
        EXPECT_NEAR(film_print::opacity(s.print_options), p.expected, 1e-4)
            << p.exposure << " " << p.contrast_slider << " " << p.color_density_slider << " " << p.emulation;
    }
}

class PrintFrameCases : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintFrameCases, FramesGoThroughTheLutByTheOpacity) {
    const PrintCase c = GetParam();
    const State s = print_state(c);
    FilmPrintKernel kernel(test::shared_env().queue, s);
    const Picture in = film::colour_fixture(11, 7, 17);
    const Picture out = film::run(kernel, in);
    const film::Cube lut = film::print_lut(N, print_args(c));
    const float opacity = film_print::opacity(s.print_options);
    film::expect_pixels(out, [&](int x, int y) { return film::film_print(in.at(x, y), lut, opacity); }, 5e-5,
                        c.name);
}

INSTANTIATE_TEST_SUITE_P(Settings, PrintFrameCases,
                         ::testing::Values(PrintCase{"faded in", 0.003f, false, 0, 4, 0, 200},
                                           PrintCase{"graded", 0.6f, false, -15, 3, 35, 200},
                                           PrintCase{"emulated", -1.2f, true, 25, 4, -20, 100}),
                         test::CaseIndexName());

TEST(FilmPrint, NeutralSettingsLeaveTheFrameAsItIs) {
    FilmPrintKernel kernel(test::shared_env().queue, State());
    const Picture in = film::colour_fixture(9, 7, 1);
    EXPECT_EQ(film::run(kernel, in).pixels, in.pixels);
}

// A new kernel builds its LUT before its first frame; update rebuilds it at once for the new state.
TEST(FilmPrint, LutIsBuiltFirstAndRebuiltByUpdate) {
    const PrintCase first{"first", 0.8f, false, 0, 4, 0, 200}, second{"second", -1.0f, true, 10, 4, 0, 100};
    FilmPrintKernel kernel(test::shared_env().queue, print_state(first));
    EXPECT_TRUE(kernel.needs_rebuild());
    const Picture in = film::colour_fixture(9, 7, 9);
    Picture out = film::run(kernel, in);
    EXPECT_FALSE(kernel.needs_rebuild());
    film::Cube lut = film::print_lut(N, print_args(first));
    film::expect_pixels(out, [&](int x, int y) { return film::film_print(in.at(x, y), lut, 1.0f); }, 5e-5, "first");

    kernel.update(print_state(second));
    EXPECT_FALSE(kernel.needs_rebuild());
    out = film::run(kernel, in);
    lut = film::print_lut(N, print_args(second));
    film::expect_pixels(out, [&](int x, int y) { return film::film_print(in.at(x, y), lut, 1.0f); }, 5e-5, "second");
}

} // namespace
} // namespace quenatix
