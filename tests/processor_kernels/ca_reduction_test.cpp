// Chromatic-aberration reduction: every pass checked against a CPU computation from the work
// textures it read, the effect on a purple fringe, the plain Lab round trip when nothing is
// corrected, and the lifecycle of the work textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "gpu/edges.h"
#include "gpu/unary_kernel.h"
#include "gpu_core/cl_env.h"
#include "processor/kernels/ca_reduction.h"
#include "support/image_reference.h"
#include "support/kernel_function_reference.h"
#include "support/param_names.h"

namespace quenatix {
namespace {

using Pass = CAReductionKernel::Pass;
using test::Picture;
using test::Rgba;
using test::ref::V3;
using test::ref::V4;

// Returns the command queue of the shared test environment; every kernel built in these tests is
// given this queue.
const void* queue() { return test::shared_env().queue; }

// Builds a State with only the chromatic-aberration reduction switched on. Amount and details are
// slider values, which these tests keep in 0..100. basic_size goes straight to working_desc as the
// target height of the work textures: 40 on a 97 x 61 source gives 63 x 40, and 720 keeps the full
// size.
State ca_state(float amount_slider, float details_slider, float basic_size) {
    State state;
    state.input.ca_reduction.enabled = true;
    state.input.ca_reduction.amount.value = amount_slider;
    state.input.ca_reduction.details.value = details_slider;
    state.input.ca_reduction.basic_size = basic_size;
    return state;
}

// Linear blend: t = 0 gives a and t = 1 gives b, so mix(2, 6, 0.25) = 3. The references use it for
// the colour weight and for moving Lab a and b toward the average.
double mix(double a, double b, double t) { return a + (b - a) * t; }
V4 v4(const Rgba& c) { return {c[0], c[1], c[2], c[3]}; }
// Drops alpha, because the Lab conversions take colour channels only; every reference copies alpha
// through on its own.
V3 rgb(const Rgba& c) { return {c[0], c[1], c[2]}; }

// A dark picture with a bright block whose left and top edges carry a purple fringe, and a corner of
// coloured noise.
Picture fringe_fixture(int width, int height, bool noisy_corner) {
    // The dark base picture; the second noise picture only supplies the colours of the optional
    // corner.
    Picture p = test::noise(width, height, 3, 0.02f, 0.08f);
    const Picture colours = test::noise(width, height, 9);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba c = p.at(x, y);
            // Alpha ramps from 0.3 at x = 0 to 0.3 + 0.7 * 96 / 97 ≈ 0.993 at the last column of
            // 97. Each column therefore has its own alpha, and any mixing of alpha between columns
            // would show.
            c[3] = 0.3f + 0.7f * static_cast<float>(x) / static_cast<float>(width);  // alpha must pass unchanged
            // With integer division at 97 x 61 the block covers x 38..71 (194 / 5 = 38, 291 / 4 =
            // 72 exclusive) and y 15..44 (61 / 4 = 15, 183 / 4 = 45 exclusive).
            const bool block = x >= width * 2 / 5 && x < width * 3 / 4 && y >= height / 4 && y < height * 3 / 4;
            // At 97 x 61 this is columns 36 and 37, just left of the block and over the block's
            // rows; the top fringe is row 14 over the block's columns.
            const bool left_fringe = (x == width * 2 / 5 - 1 || x == width * 2 / 5 - 2) && y >= height / 4 && y < height * 3 / 4;
            const bool top_fringe = (y == height / 4 - 1) && x >= width * 2 / 5 && x < width * 3 / 4;
            if (block) c = {0.97f, 0.97f, 0.97f, c[3]};
            // The fringe is written after the block, so it wins wherever both tests hold. Its
            // green is low next to its red and blue.
            if (left_fringe || top_fringe) c = {0.55f, 0.15f, 0.75f, c[3]};
            // The corner is written last, so it overrides everything else. At 97 x 61 it covers x
            // < 19 and y < 20, well left of the fringe at column 36.
            if (noisy_corner && x < width / 5 && y < height / 3) {
                const Rgba n = colours.at(x, y);
                c = {n[0], n[1], n[2], c[3]};
            }
            p.set(x, y, c);
        }
    return p;
}

// --- CPU references of the passes -------------------------------------------------------------------

Picture blur_reference(const Picture& in, float radius) {
    // Blurs the highlights on the CPU. Each colour channel goes to linear through exp2(12.75 v -
    // 1). It is then blurred separably with the taps GaussianBlur::weights gives for the radius,
    // and brought back with (log2 s + 1) / 12.75. Alpha stays as in the copied input.
    std::vector<float> taps;
    GaussianBlur::weights(0, taps, GaussianBlurOptions{{radius, radius, radius, 0.0f}, 0.001f});
    if (taps.empty()) taps = {1.0f};  // radius 0: the channel passes
    // half is the index of the centre tap. With 7 taps, half is 3 and the offsets run from -3 to
    // 3.
    const int half = static_cast<int>(taps.size()) / 2;
    Picture out = in;
    for (int c = 0; c < 3; ++c) {
        std::vector<double> lin(in.pixels.size() / 4), rows(lin.size());
        // v = 0 maps to 0.5 and v = 1 maps to 2^11.75. The inverse is applied only after the
        // column pass.
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) lin[y * in.width + x] = std::exp2(12.75 * in.at(x, y)[c] - 1.0);
        // Coordinates outside the picture clamp to the nearest edge texel.
        auto at = [&](const std::vector<double>& v, int x, int y) {
            return v[std::clamp(y, 0, in.height - 1) * in.width + std::clamp(x, 0, in.width - 1)];
        };
        // The row results stay in double here, unlike two_pass_reference, which rounds its
        // intermediate to half precision.
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                double s = 0;
                for (std::size_t i = 0; i < taps.size(); ++i) s += taps[i] * at(lin, x + int(i) - half, y);
                rows[y * in.width + x] = s;
            }
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                double s = 0;
                for (std::size_t i = 0; i < taps.size(); ++i) s += taps[i] * at(rows, x, y + int(i) - half);
                Rgba v = out.at(x, y);
                v[c] = static_cast<float>((std::log2(s) + 1.0) / 12.75);
                out.set(x, y, v);
            }
    }
    return out;
}

// Builds the fringe mask for each texel of the small copy. The highlight luminance decides how
// near the texel is to bright content, and the summed edge colour decides whether an edge passes.
// Their product, path, weights how far the source moves toward ca_reduction_color. The gap between
// source and moved colour, scaled by ca_details * 8 and smoothed into [0, 1], becomes the mask.
// Alpha comes from the small copy.
Picture overlay_reference(const Picture& small, const Picture& edges, const Picture& highlights, double amount,
                          double ca_details) {
    using test::ref::smoothstep;
    Picture out = edges;
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            const V4 source = v4(small.at(x, y));
            const Rgba path_colour = edges.at(x, y);
            const Rgba h = highlights.at(x, y);
            const double luminance = 0.299 * h[0] + 0.587 * h[1] + 0.114 * h[2];
            const double luminance_path = double(path_colour[0]) + path_colour[1] + path_colour[2];
            const double threshold = smoothstep(0.5, 1.0, luminance);
            // invert is threshold * (1 - threshold + smoothstep(0, 0.2, 1 - luminance)). Luminance
            // 0.75 gives threshold 0.5 and a second term of 1, so invert = 0.5 * 1.5 = 0.75.
            // Luminance 1 gives threshold 1 and a second term of 0, so invert = 0, which keeps the
            // brightest texels out of the mask.
            const double invert = threshold * (1 - (threshold - smoothstep(0.0, 0.2, 1 - luminance)));
            const double path = smoothstep(0.2, 1.0, luminance_path) * invert;
            V4 incolor = test::ref::ca_reduction_color(source, false);
            const double weight = test::ref::ca_reduction_impact(source, {path, path, path}, amount);
            Rgba result;
            for (int c = 0; c < 3; ++c) {
                incolor[c] = mix(source[c], incolor[c], weight);
                // If ca_details is 0, or the source lies below the moved colour, the argument is
                // at most 0 and the channel is 0. This is how details 0 closes the mask.
                result[c] = static_cast<float>(smoothstep(0.0, 1.0, (source[c] - incolor[c]) * ca_details * 8));
            }
            result[3] = static_cast<float>(source[3]);
            out.set(x, y, result);
        }
    return out;
}

// Rows, then columns through a half-float work texture, as the window kernels run.
template <class Window>
Picture two_pass_reference(const Picture& in, Window window) {
    // The window is called with direction (1, 0) over the input, then with (0, 1) over the row
    // results.
    Picture rows = in, out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            Rgba v = window(in, x, y, 1, 0);
            // Only the intermediate texels are rounded to the nearest half-float; the column
            // results are kept as computed.
            for (float& f : v) f = test::round_to_half(f);
            rows.set(x, y, v);
        }
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) out.set(x, y, window(rows, x, y, 0, 1));
    return out;
}

Picture dilate_reference(const Picture& in) {
    // A three-tap maximum in every channel, alpha included. Because m starts at zero, no result is
    // below 0.
    return two_pass_reference(in, [](const Picture& p, int x, int y, int dx, int dy) {
        Rgba m{0, 0, 0, 0};
        for (int j = -1; j <= 1; ++j) {
            const Rgba v = p.at(x + j * dx, y + j * dy);
            for (int c = 0; c < 4; ++c) m[c] = std::max(m[c], v[c]);
        }
        return m;
    });
}

Picture average_reference(const Picture& in, int n) {
    // Averages Lab a and b over 2n + 1 texels along one axis, so n = 3 gives 7 taps divided by 7.
    // The centre's lightness and alpha are kept.
    return two_pass_reference(in, [n](const Picture& p, int x, int y, int dx, int dy) {
        double a = 0, b = 0;
        for (int j = -n; j <= n; ++j) {
            const V3 lab = test::ref::rgb_to_lab(rgb(p.at(x + j * dx, y + j * dy)));
            a += lab[1];
            b += lab[2];
        }
        const Rgba centre = p.at(x, y);
        const V3 lab = test::ref::rgb_to_lab(rgb(centre));
        const V3 back = test::ref::lab_to_rgb({lab[0], a / (2 * n + 1), b / (2 * n + 1)});
        return Rgba{float(back[0]), float(back[1]), float(back[2]), centre[3]};
    });
}

// For each full-size pixel, samples the widened mask and the averaged copy at the matching
// position. The mask opens as m = smoothstep(0.5, 1, 1.1 r + 0.8 g + 1.1 b), and Lab a and b move
// toward the average by m, keeping L and alpha. A grey mask of 0.2 sums to 0.6, so m = 0.104; a
// zero mask gives m = 0, which is only the round trip.
Picture reduction_reference(const Picture& source, const Picture& mask, const Picture& average) {
    Picture out = source;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const Rgba path = test::sampled(mask, source.width, source.height, x, y);
            const Rgba avg = test::sampled(average, source.width, source.height, x, y);
            const Rgba src = source.at(x, y);
            const double m = test::ref::smoothstep(0.5, 1.0, 1.1 * path[0] + 0.8 * path[1] + 1.1 * path[2]);
            V3 lab = test::ref::rgb_to_lab(rgb(src));
            const V3 lab_avg = test::ref::rgb_to_lab(rgb(avg));
            lab[1] = mix(lab[1], lab_avg[1], m);
            lab[2] = mix(lab[2], lab_avg[2], m);
            const V3 back = test::ref::lab_to_rgb(lab);
            out.set(x, y, Rgba{float(back[0]), float(back[1]), float(back[2]), src[3]});
        }
    return out;
}

// The output expected when nothing is corrected: each pixel to CIELAB and back, with alpha copied.
Picture lab_round_trip(const Picture& source) {
    Picture out = source;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const Rgba c = source.at(x, y);
            const V3 back = test::ref::lab_to_rgb(test::ref::rgb_to_lab(rgb(c)));
            out.set(x, y, Rgba{float(back[0]), float(back[1]), float(back[2]), c[3]});
        }
    return out;
}

void expect_pictures_near(const Picture& got, const Picture& expected, float tolerance, const std::string& what) {
    ASSERT_EQ(got.width, expected.width) << what;
    ASSERT_EQ(got.height, expected.height) << what;
    const auto d = test::max_difference(got, expected);
    // Pixels hold four floats, so index / 4 is the pixel. Index 1234 at width 97 is pixel 308,
    // reported as (17, 3) channel 2.
    const std::size_t pixel = d.index / 4;
    EXPECT_LE(d.value, tolerance) << what << ": worst at (" << pixel % got.width << ", " << pixel / got.width
                                  << ") channel " << d.index % 4 << ": " << got.pixels[d.index] << " vs "
                                  << expected.pixels[d.index];
}

// --- tests -----------------------------------------------------------------------------------------

struct Snapshots {
    // Per work texture, one picture for each pass reported, keyed by that pass.
    std::map<Pass, Picture> small, path, highlights;
};

// Runs the kernel with the observer and keeps a copy of every work texture after every pass.
Picture run_observed(const State& state, const Picture& source_picture, Snapshots& snapshots) {
    const auto source = test::upload(source_picture);
    // The destination starts as transparent black at the source size.
    const auto destination = test::upload(Picture(source_picture.width, source_picture.height, Rgba{0, 0, 0, 0}));
    CAReductionKernel kernel(queue(), state, source, destination, true);
    // The observer downloads all three work textures each time it is called, so each map gains an
    // entry for every pass reported.
    kernel.set_pass_observer([&](Pass pass, const CAReductionKernel::WorkTextures& work) {
        snapshots.small[pass] = test::download(work.small_copy);
        snapshots.path[pass] = test::download(work.path_mask);
        snapshots.highlights[pass] = test::download(work.highlight_blur);
    });
    kernel.process();
    return test::download(destination);
}

struct PassCase {
    float basic_size;      // 40: work textures of 63 x 40; 720: full size
    float details_slider;  // mapped onto 0..6
};

class CAReductionPasses : public ::testing::TestWithParam<PassCase> {};

TEST_P(CAReductionPasses, EveryPassMatchesItsReferenceFromTheWorkTextures) {
    const PassCase p = GetParam();
    const State state = ca_state(100, p.details_slider, p.basic_size);
    // The same mapping onto 0..6 as the kernel's details: slider 50 gives 3 and slider 100 gives
    // 6.
    const float details = p.details_slider * 0.06f;
    const Picture source = fringe_fixture(97, 61, true);
    Snapshots s;
    const Picture result = run_observed(state, source, s);

    // The size working_desc gives: a basic size below the source height of 61 scales to 63 x 40;
    // otherwise the full 97 x 61.
    const int w = p.basic_size < 61 ? 63 : 97, h = p.basic_size < 61 ? 40 : 61;
    const Picture& small = s.small[Pass::resampled];
    ASSERT_EQ(small.width, w);
    ASSERT_EQ(small.height, h);

    // 1. the source resampled bilinearly into the small copy (interpolated at equal sizes too)
    Picture resampled(w, h, Rgba{0, 0, 0, 0});
    // Corners map onto corners: x = 0 samples column 0 and x = w - 1 samples column source.width -
    // 1. At w = 63, x = 31 samples 31 / 62 * 96 = 48.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            resampled.set(x, y, test::bilinear(source, float(x) / float(w - 1) * float(source.width - 1),
                                               float(y) / float(h - 1) * float(source.height - 1)));
    expect_pictures_near(small, resampled, 1e-5f, "resample");

    // 2. the highlight blur in log space (colour channels only: alpha is not blurred)
    Picture blurred = s.highlights[Pass::highlights_blurred];
    const Picture blur_expected = blur_reference(small, details);
    // Starting at index 3 and stepping by 4 touches only alpha, so copying the expected alpha
    // leaves just the colour channels compared.
    for (std::size_t i = 3; i < blurred.pixels.size(); i += 4) blurred.pixels[i] = blur_expected.pixels[i];
    expect_pictures_near(blurred, blur_expected, 2e-4f, "highlight blur");

    // 3. the edge map of the small copy with options (1, 2, 3, 4)
    {
        const auto edges_out = test::upload(Picture(w, h, Rgba{0, 0, 0, 0}));
        // The expected edge map comes from a separate detector run on the downloaded small copy,
        // not from a CPU reference, hence the tight 1e-6 tolerance.
        EdgesDetector edges(queue(), EdgesDetector::Options{1, 2, 3, 4}, test::upload(small), edges_out, true);
        edges.process();
        expect_pictures_near(s.path[Pass::edges_found], test::download(edges_out), 1e-6f, "edges");
    }

    // 4. the fringe mask
    const Picture& mask = s.path[Pass::overlay];
    // Slider 100 gives amount 1.0. ca_details is details * 0.25, so slider 50 gives 0.75. The
    // reference reads the edge and highlight snapshots, so this pass is checked only against its
    // own inputs.
    expect_pictures_near(mask,
                         overlay_reference(small, s.path[Pass::edges_found], s.highlights[Pass::highlights_blurred],
                                           1.0, details * 0.25),
                         1e-4f, "overlay");

    // 5. the mask widened by one texel
    expect_pictures_near(s.path[Pass::mask_widened], dilate_reference(mask), 1e-6f, "dilate");

    // 6. the chroma average of the small copy, window ceil(details / 2) + 1
    const int n = static_cast<int>(std::ceil(details * 0.5f)) + 1;
    // Slider 50 gives details 3 and n = ceil(1.5) + 1 = 3; slider 100 gives n = 4; slider 0 gives
    // n = 1.
    expect_pictures_near(s.small[Pass::chroma_averaged], average_reference(small, n), 2e-3f, "chroma average");

    // 7. the full-size reduction from the widened mask and the averaged copy
    expect_pictures_near(result,
                         reduction_reference(source, s.path[Pass::mask_widened], s.small[Pass::chroma_averaged]),
                         2e-4f, "reduction");

    // Skipped at details 0, where the mask is closed and the result is only the round trip.
    if (details > 0) {
        // The fixture exercises the mask: somewhere it is fully open, and the result differs from the
        // plain round trip there.
        const auto& widened = s.path[Pass::mask_widened].pixels;
        EXPECT_GT(*std::max_element(widened.begin(), widened.end()), 0.9f);
        EXPECT_GT(test::max_difference(result, lab_round_trip(source)).value, 0.05f);
    }
}

// Reduced and full work size at details 50, full size at the highest details, and reduced size at
// details 0, where the last checks are skipped.
INSTANTIATE_TEST_SUITE_P(Sizes, CAReductionPasses,
                         ::testing::Values(PassCase{40, 50}, PassCase{720, 50}, PassCase{720, 100}, PassCase{40, 0}), ::quenatix::test::CaseIndexName());

TEST(CAReductionKernel, PurpleFringeLosesChromaWhileLightnessAndAlphaStay) {
    const Picture source = fringe_fixture(97, 61, false);
    const auto input = test::upload(source);
    const auto destination = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
    // Full-size work (basic 720 is above 61), amount 100, details 50, on the fixture without the
    // noisy corner.
    CAReductionKernel kernel(queue(), ca_state(100, 50, 720), input, destination, true);
    kernel.process();
    const Picture out = test::download(destination);

    auto chroma = [](const V3& lab) { return std::hypot(lab[1], lab[2]); };
    int fringe_pixels = 0;
    // Rows 17..42 (61 / 4 + 2 and 183 / 4 - 2 exclusive) of fringe columns 36 and 37 give 52
    // pixels. This stays two rows clear of both ends of the fringe.
    for (int y = 61 / 4 + 2; y < 61 * 3 / 4 - 2; ++y)
        for (int x : {97 * 2 / 5 - 2, 97 * 2 / 5 - 1}) {
            ++fringe_pixels;
            const V3 before = test::ref::rgb_to_lab(rgb(source.at(x, y)));
            const V3 after = test::ref::rgb_to_lab(rgb(out.at(x, y)));
            // Each fringe pixel must keep less than 45% of its Lab chroma, while its lightness
            // moves by no more than 0.05.
            EXPECT_LT(chroma(after), 0.45 * chroma(before)) << x << ", " << y;
            EXPECT_NEAR(after[0], before[0], 0.05) << "lightness at " << x << ", " << y;
        }
    EXPECT_GT(fringe_pixels, 0);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) ASSERT_EQ(out.at(x, y)[3], source.at(x, y)[3]) << x << ", " << y;
    // Far from the edges the picture only goes through CIELAB and back.
    const Picture plain = lab_round_trip(source);
    // This region, x < 20 and y < 5, lies far from the block and fringe, which begin at row 14 and
    // column 36.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(out.at(x, y)[c], plain.at(x, y)[c], 2e-5) << x << ", " << y;
}

// With nothing to correct the output is the source through CIELAB and back: clamped to [0, 1].
class CAReductionWithoutCorrection : public ::testing::TestWithParam<State> {};

TEST_P(CAReductionWithoutCorrection, GivesOnlyTheLabRoundTrip) {
    Picture source = fringe_fixture(97, 61, true);
    // Rows 40..60 are replaced by a second noise picture with the fixture's alpha kept, so the
    // round trip and the [0, 1] bounds below are checked on these values too.
    const Picture noise = test::noise(97, 61, 21, -0.3f, 1.4f);
    for (int y = 40; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            Rgba c = noise.at(x, y);
            c[3] = source.at(x, y)[3];
            source.set(x, y, c);
        }
    const auto destination = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
    CAReductionKernel kernel(queue(), GetParam(), test::upload(source), destination, true);
    kernel.process();
    const Picture out = test::download(destination);
    expect_pictures_near(out, lab_round_trip(source), 2e-5f, "round trip");
    // Every float is checked, alpha included; the fixture's alpha lies in [0.3, 1).
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        ASSERT_GE(out.pixels[i], 0.0f);
        ASSERT_LE(out.pixels[i], 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(States, CAReductionWithoutCorrection,
                         ::testing::Values(ca_state(0, 50, 720),   // amount 0
                                           ca_state(0, 100, 40),   // amount 0, reduced work size
                                           ca_state(100, 0, 720)   // details 0: ca_details 0 closes the mask
                                           ), ::quenatix::test::CaseIndexName());

TEST(CAReductionKernel, WorkTexturesLiveForOneRunAndFollowTheSourceSize) {
    const Picture first = fringe_fixture(97, 61, true);
    const Picture second = test::noise(51, 33, 4, -0.1f, 1.2f);
    const auto destination = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
    // Basic size 40 on a 97 x 61 source gives work textures of 63 x 40.
    CAReductionKernel kernel(queue(), ca_state(100, 50, 40), test::upload(first), destination, true);

    // The constructor makes them at the working size of the given source.
    const auto& work = kernel.get_work_textures();
    // Before process the three work textures exist.
    ASSERT_TRUE(work.small_copy && work.path_mask && work.highlight_blur);
    EXPECT_EQ(work.small_copy->get_width(), 63u);
    EXPECT_EQ(work.small_copy->get_height(), 40u);
    kernel.process();
    // work refers to the kernel's own struct, not a copy, so it shows that process released all
    // three.
    EXPECT_FALSE(work.small_copy || work.path_mask || work.highlight_blur);
    EXPECT_EQ(kernel.get_destination(), destination);

    // New options and a source of another size: new work textures, and amount 0 gives the round trip.
    kernel.set_options(ca_state(0, 50, 40));
    const auto second_destination = test::upload(Picture(51, 33, Rgba{0, 0, 0, 0}));
    kernel.process_textures(test::upload(second), second_destination);
    EXPECT_EQ(kernel.get_destination(), second_destination);
    expect_pictures_near(test::download(second_destination), lab_round_trip(second), 2e-5f, "second run");
}

TEST(CAReductionKernel, ThinFrameWorksOnOneColumn) {
    // A 3 x 301 source at basic size 40: the width 3 * (40 / 301) ≈ 0.4 truncates to 0 and is kept
    // at one column.
    const Picture source = test::noise(3, 301, 8, 0.0f, 1.0f);
    const auto destination = test::upload(Picture(3, 301, Rgba{0, 0, 0, 0}));
    CAReductionKernel kernel(queue(), ca_state(100, 50, 40), test::upload(source), destination, true);
    std::uint64_t work_width = 0, work_height = 0;
    // Each pass reports the same work size here, so the last call leaves that size.
    kernel.set_pass_observer([&](Pass, const CAReductionKernel::WorkTextures& work) {
        work_width = work.small_copy->get_width();
        work_height = work.small_copy->get_height();
    });
    kernel.process();
    EXPECT_EQ(work_width, 1u);
    EXPECT_EQ(work_height, 39u);  // 301 * (40 / 301) is just below 40 in single precision
    const Picture out = test::download(destination);
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
        ASSERT_TRUE(out.pixels[i] >= 0.0f && out.pixels[i] <= 1.0f) << i;
        // Alpha, the fourth float of each pixel, must come through exactly.
        if (i % 4 == 3) ASSERT_EQ(out.pixels[i], source.pixels[i]);
    }
}

// Construction with a null source or destination succeeds; process then throws std::runtime_error.
TEST(CAReductionKernel, RefusesToRunWithoutTextures) {
    CAReductionKernel without_source(queue(), State(), nullptr, test::upload(Picture(5, 5, Rgba{0, 0, 0, 0})), true);
    EXPECT_THROW(without_source.process(), std::runtime_error);
    CAReductionKernel without_destination(queue(), State(), test::upload(Picture(5, 5, Rgba{0, 0, 0, 0})), nullptr, true);
    EXPECT_THROW(without_destination.process(), std::runtime_error);
}

} // namespace
} // namespace quenatix
