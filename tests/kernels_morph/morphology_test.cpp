// Dilation, erosion and the Lab chroma average against OpenCV and a CPU Lab computation.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "gpu/morphology.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// The three kernels make_morph can build. Any value other than dilate or erode builds the chroma
// average.
enum class Morph { dilate, erode, saturation };

// Returns the kernel as its MorphKernel base, so every test drives it only through process().
std::shared_ptr<MorphKernel> make_morph(Morph kind, const std::shared_ptr<TextureHolder>& source,
                                        const std::shared_ptr<TextureHolder>& destination, int size,
                                        std::size_t iterations) {
    const void* queue = test::shared_env().queue;
    switch (kind) {
        case Morph::dilate: return std::make_shared<DilateKernel>(queue, source, destination, size, iterations, true);
        case Morph::erode: return std::make_shared<ErodeKernel>(queue, source, destination, size, iterations, true);
        default: return std::make_shared<SaturationAverage>(queue, source, destination, size, iterations, true);
    }
}

// OpenCV's square window with edge replication, then the kernels' starting values (0 for the
// maximum, 1 for the minimum) taken into every pass.
Picture cv_morph(Morph kind, const Picture& in, int size, int iterations) {
    // The Mat wraps the picture's floats without copying them. It is only cloned and never
    // written, so the const_cast leaves the picture unchanged.
    cv::Mat mat(in.height, in.width, CV_32FC4, const_cast<float*>(in.pixels.data()));
    cv::Mat out = mat.clone();
    // The structuring element is a square of side 2 × size + 1. Size 0 gives a 1 × 1 element, and
    // each pass then copies its input.
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, {2 * size + 1, 2 * size + 1});
    for (int i = 0; i < iterations; ++i) {
        if (kind == Morph::dilate) {
            cv::dilate(out, out, element, {-1, -1}, 1, cv::BORDER_REPLICATE);
            // Clamping after every pass matches the kernels' starting values. For example, a
            // window of values in [−1, −0.3] dilates to −0.3 in OpenCV and then becomes 0.
            out = cv::max(out, 0.0);
        } else {
            cv::erode(out, out, element, {-1, -1}, 1, cv::BORDER_REPLICATE);
            out = cv::min(out, 1.0);
        }
    }
    // The result is copied out as width × height × 4 floats in row order, the layout Picture uses.
    return Picture(in.width, in.height, std::vector<float>(out.ptr<float>(), out.ptr<float>() + in.pixels.size()));
}

struct MorphCase {
    Morph kind;
    int size;
    int iterations;
    float low, high;  // range of the noise
};

class MorphAgainstOpenCV : public ::testing::TestWithParam<MorphCase> {};

// The destination starts at −7, so any texel the kernel does not write fails the comparison.
TEST_P(MorphAgainstOpenCV, MatchesTheSquareWindow) {
    const MorphCase c = GetParam();
    const Picture in = test::noise(97, 61, 11, c.low, c.high);
    auto source = test::upload(in);
    auto destination = test::upload(Picture(97, 61, Rgba{-7, -7, -7, -7}));
    make_morph(c.kind, source, destination, c.size, c.iterations)->process();

    // The row pass goes through a half-float texture: the reference works on rounded values.
    const Picture expected = cv_morph(c.kind, test::round_to_half(in), c.size, c.iterations);
    const Picture out = test::download(destination);
    const auto d = test::max_difference(out, expected);
    // The tolerance is 1e-3, scaled by the size of the expected value once that exceeds 1. This
    // allows for half-float rounding of large values.
    EXPECT_LE(d.value, 1e-3f * std::max(1.0f, std::fabs(expected.pixels[d.index])))
        << "at float " << d.index << ": " << out.pixels[d.index] << " vs " << expected.pixels[d.index];
}

// info.index is appended to each name, so cases that share kind, size and iterations still get
// distinct test names.
INSTANTIATE_TEST_SUITE_P(Cases, MorphAgainstOpenCV,
                         ::testing::Values(MorphCase{Morph::dilate, 1, 1, 0.0f, 1.0f},
                                           MorphCase{Morph::dilate, 3, 2, 0.0f, 1.0f},
                                           MorphCase{Morph::dilate, 2, 1, -1.0f, 0.5f},  // the 0 floor shows
                                           MorphCase{Morph::dilate, 0, 3, 0.0f, 1.0f},   // size 0: a copy
                                           MorphCase{Morph::erode, 1, 1, 0.0f, 1.0f},
                                           MorphCase{Morph::erode, 4, 2, 0.0f, 1.0f},
                                           MorphCase{Morph::erode, 2, 1, 0.5f, 2.0f},    // the 1 ceiling shows
                                           MorphCase{Morph::erode, 0, 1, 0.0f, 1.0f}),
                         [](const ::testing::TestParamInfo<MorphCase>& info) {
                             const MorphCase& c = info.param;
                             return std::string(c.kind == Morph::dilate ? "dilate" : "erode") + "_size" +
                                    std::to_string(c.size) + "_iterations" + std::to_string(c.iterations) + "_" +
                                    std::to_string(info.index);
                         });

// The destinations start at 5 and −5, the opposite side of the expected 0 and 1. Exact equality
// then shows every texel was written and clamped.
TEST(Morphology, AllNegativeDilatesToZeroAndAboveOneErodesToOne) {
    auto negative = test::upload(Picture(33, 21, Rgba{-0.5f, -2.0f, -1e-3f, -9.0f}));
    auto bright = test::upload(Picture(33, 21, Rgba{1.5f, 2.0f, 1.001f, 9.0f}));
    auto out_dilate = test::upload(Picture(33, 21, Rgba{5, 5, 5, 5}));
    auto out_erode = test::upload(Picture(33, 21, Rgba{-5, -5, -5, -5}));
    make_morph(Morph::dilate, negative, out_dilate, 2, 1)->process();
    make_morph(Morph::erode, bright, out_erode, 2, 1)->process();
    for (float v : test::download(out_dilate).pixels) ASSERT_EQ(v, 0.0f);
    for (float v : test::download(out_erode).pixels) ASSERT_EQ(v, 1.0f);
}

// Erosion with size 1 at x = 20 covers columns 19 to 20, which include the dark column, so the
// texel goes to 0. Row 12 reaches dark row 11 the same way. Texel (17, 5) covers columns 16 to 18
// and rows 4 to 6, all white, so it stays 1.
TEST(Morphology, TheWindowStaysCentredOnTheLastColumnAndRow) {
    // A dark line next to the last column (and row) must reach it through a window of size 1.
    Picture in(21, 13, Rgba{1, 1, 1, 1});
    for (int y = 0; y < 13; ++y) in.set(19, y, {0, 0, 0, 0});
    for (int x = 0; x < 21; ++x) in.set(x, 11, {0, 0, 0, 0});
    auto destination = test::upload(Picture(21, 13, Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
    make_morph(Morph::erode, test::upload(in), destination, 1, 1)->process();
    const Picture out = test::download(destination);
    EXPECT_EQ(out.at(20, 5), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(out.at(7, 12), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(out.at(17, 5), (Rgba{1, 1, 1, 1}));
}

// With no iterations the destination must keep its starting contents exactly, even though the
// source differs from it.
TEST(Morphology, ZeroIterationsLeaveTheDestinationAlone) {
    const Picture before(31, 17, Rgba{0.25f, 0.5f, 0.75f, 1.0f});
    auto destination = test::upload(before);
    make_morph(Morph::dilate, test::upload(test::noise(31, 17, 3)), destination, 2, 0)->process();
    EXPECT_EQ(test::download(destination).pixels, before.pixels);
}

// Exact equality means that running in place, with the same texture as source and destination,
// must not mix already-written texels into later windows.
TEST(Morphology, InPlaceGivesTheSameAsIntoAnotherTexture) {
    const Picture in = test::noise(97, 61, 5);
    auto separate = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
    make_morph(Morph::erode, test::upload(in), separate, 2, 2)->process();
    auto in_place = test::upload(in);
    make_morph(Morph::erode, in_place, in_place, 2, 2)->process();
    EXPECT_EQ(test::download(in_place).pixels, test::download(separate).pixels);
}

TEST(Morphology, ASourceOfAnotherSizeIsReadAtTheScaledTexel) {
    // Destination texel x reads around source texel min(trunc(x / (W - 1) * Ws), Ws - 1).
    const Picture in = test::noise(61, 37, 8);
    auto destination = test::upload(Picture(40, 25, Rgba{0, 0, 0, 0}));
    make_morph(Morph::dilate, test::upload(in), destination, 1, 1)->process();

    const Picture rounded = test::round_to_half(in);
    // x goes to min(trunc(x / 39 × 61), 60). For example, x = 20 gives 31.28, which becomes 31,
    // and x = 39 gives 61, which is clamped to 60. The row mapping works the same way with 24, 37
    // and 36.
    auto source_x = [&](int x) { return std::min(static_cast<int>(static_cast<float>(x) / 39.0f * 61.0f), 60); };
    auto source_y = [&](int y) { return std::min(static_cast<int>(static_cast<float>(y) / 24.0f * 37.0f), 36); };
    // Row pass into a 40 x 25 work texture, then the column pass on it.
    Picture rows(40, 25, Rgba{0, 0, 0, 0});
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) {
            // The maximum starts at 0, matching the dilation kernel's floor.
            Rgba m{0, 0, 0, 0};
            for (int j = -1; j <= 1; ++j) {
                // The row pass reads the half-rounded source around the scaled source texel, and
                // writes one texel per destination texel.
                const Rgba c = rounded.at(source_x(x) + j, source_y(y));
                for (int k = 0; k < 4; ++k) m[k] = std::max(m[k], c[k]);
            }
            rows.set(x, y, m);
        }
    Picture expected(40, 25, Rgba{0, 0, 0, 0});
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 40; ++x) {
            Rgba m{0, 0, 0, 0};
            for (int j = -1; j <= 1; ++j) {
                // The column pass reads neighbours in the 40 × 25 row result itself, with no
                // further scaling.
                const Rgba c = rows.at(x, y + j);
                for (int k = 0; k < 4; ++k) m[k] = std::max(m[k], c[k]);
            }
            expected.set(x, y, m);
        }
    EXPECT_LE(test::max_difference(test::download(destination), expected).value, 1e-6f);
}

// --- chroma average ---------------------------------------------------------------------------------

// One pass of the chroma average along (sx, sy) on equal sizes.
Picture saturation_pass(const Picture& in, int size, int sx, int sy) {
    // Each texel takes the mean Lab a and b of the 2 × size + 1 texels along (sx, sy), keeps its
    // own L and alpha, and converts back to RGB. With size 0 only the Lab round trip remains.
    Picture out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int px = x, py = y;
            float a = 0, b = 0;
            for (int j = -size; j <= size; ++j) {
                const Rgba c = in.at(px + j * sx, py + j * sy);
                const auto lab = test::rgb_to_lab({c[0], c[1], c[2]});
                a += lab[1];
                b += lab[2];
            }
            const Rgba centre = in.at(px, py);
            const float l = test::rgb_to_lab({centre[0], centre[1], centre[2]})[0];
            const auto rgb = test::lab_to_rgb({l, a / (2 * size + 1), b / (2 * size + 1)});
            out.set(x, y, {rgb[0], rgb[1], rgb[2], centre[3]});
        }
    return out;
}

TEST(SaturationAverage, MatchesACpuLabAverage) {
    for (int size : {0, 2}) {
        // The noise reaches slightly past [0, 1], so the conversions also run on out-of-gamut
        // values.
        const Picture in = test::noise(97, 61, 21, -0.1f, 1.1f);
        auto destination = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
        make_morph(Morph::saturation, test::upload(in), destination, size, 1)->process();

        // The row pass result is rounded to half floats before the column pass, mirroring the work
        // texture between the kernel's two passes.
        const Picture rows = test::round_to_half(saturation_pass(in, size, 1, 0));
        const Picture expected = saturation_pass(rows, size, 0, 1);
        const Picture out = test::download(destination);
        const auto d = test::max_difference(out, expected);
        EXPECT_LE(d.value, 2e-3f) << "size " << size << " at float " << d.index << ": " << out.pixels[d.index]
                                  << " vs " << expected.pixels[d.index];
    }
}

TEST(SaturationAverage, KeepsLightnessAndAlphaAndGreysStayGrey) {
    // A flat grey picture stays as it is (its chroma is 0 everywhere), alpha included.
    Picture in(15, 9, Rgba{0.5f, 0.5f, 0.5f, 0.3f});
    auto destination = test::upload(Picture(15, 9, Rgba{0, 0, 0, 0}));
    // Size 3 averages seven texels per pass. Because every texel is the same grey, any change
    // would come only from conversion and half-float rounding, which the tolerances allow for.
    make_morph(Morph::saturation, test::upload(in), destination, 3, 1)->process();
    const Picture out = test::download(destination);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 15; ++x) {
            const Rgba c = out.at(x, y);
            ASSERT_NEAR(c[0], 0.5f, 2e-3f);
            ASSERT_NEAR(c[1], 0.5f, 2e-3f);
            ASSERT_NEAR(c[2], 0.5f, 2e-3f);
            ASSERT_NEAR(c[3], 0.3f, 1e-3f);
        }
}

} // namespace
} // namespace quenatix
