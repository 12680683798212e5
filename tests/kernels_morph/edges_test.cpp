// The edge detector: its derivative kernel against a CPU computation, and the whole detector against
// a composition of its steps (the blurs run by the fast blur, the rest on the CPU).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gpu/edges.h"
#include "gpu/fast_blur.h"
#include "gpu/function.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// What kernel_derivative_edges writes for a source of the destination's size.
Picture derivative_reference(const Picture& source, float radius, float strength) {
    const int w = source.width, h = source.height;
    Picture out(w, h, Rgba{0, 0, 0, 0});
    const float dx = radius / w, dy = radius / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / (w - 1), v = static_cast<float>(y) / (h - 1);
            float l[3][3];
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) l[j + 1][i + 1] = test::lum(test::linear_normalized(source, u + i * dx, v + j * dy));
            const float luma = test::lum(source.at(x, y));
            const float mask = std::clamp(std::exp(1.0f - luma * luma), 0.0f, 1.0f);
            const float vd = (l[2][0] + l[2][1] + l[2][2]) - (l[0][0] + l[0][1] + l[0][2]);
            const float hd = (l[0][2] + l[1][2] + l[2][2]) - (l[0][0] + l[1][0] + l[2][0]);
            const float X = hd * hd * strength * mask, Y = vd * vd * strength * mask;
            const float Z = X * Y > 0.02f ? 1.0f : X * Y;
            const float O = X * Y;
            Rgba c{X, Y, Z, O};
            for (float& e : c) e = std::clamp(std::clamp(e, 0.0f, 1.0f) * 3.0f, 0.0f, 1.0f);
            out.set(x, y, c);
        }
    return out;
}

// A soft picture with structure in both directions: gradients, a disc and a little noise.
Picture soft_picture(int w, int h) {
    Picture p = test::noise(w, h, 9, 0.0f, 0.05f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float disc = std::hypot(x - w * 0.4f, y - h * 0.55f) < h * 0.3f ? 0.6f : 0.0f;
            const Rgba c = p.at(x, y);
            p.set(x, y, {c[0] + disc + 0.3f * x / w, c[1] + disc * 0.5f + 0.2f * y / h, c[2] + 0.1f, 1.0f});
        }
    return p;
}

TEST(EdgesDetector, DerivativeKernelMatchesTheCpuComputation) {
    // Wider than a work group of 128 texels, so that a launch of runs is narrower than the picture.
    const Picture source = soft_picture(161, 41);
    auto input = test::upload(source);
    // One texel per work item, and runs of 16 texels along the rows (a launch narrower than the
    // picture: the taps' columns are read once per run; the runs at the picture's sides take their
    // taps one by one).
    for (std::uint64_t run : {1u, 16u})
    for (float radius : {1.0f, 2.5f})
        for (float strength : {0.5f, 4.0f}) {
            SCOPED_TRACE("run " + std::to_string(run) + " radius " + std::to_string(radius) + " strength " +
                         std::to_string(strength));
            auto destination = test::upload(Picture(source.width, source.height, Rgba{-1, -1, -1, -1}));
            Function derivative(test::shared_env().queue, "kernel_derivative_edges", true);
            derivative.execute([&](CommandEncoder& encoder) {
                encoder.set_texture(input, 0);
                encoder.set_texture(destination, 1);
                encoder.set_float(radius, 2);
                encoder.set_float(strength, 3);
                CommandEncoder::Size extent = texture_size(destination);
                extent.width = (extent.width + run - 1) / run;
                return extent;
            });
            const Picture expected = derivative_reference(source, radius, strength);
            const Picture out = test::download(destination);
            const auto d = test::max_difference(out, expected);
            EXPECT_LE(d.value, 1e-3f) << "pixel " << d.index / 4 << " channel " << d.index % 4 << ": "
                                      << out.pixels[d.index] << " vs " << expected.pixels[d.index];
            float strongest = 0;
            for (float v : expected.pixels) strongest = std::max(strongest, v);
            EXPECT_GT(strongest, 0.5f);  // the fixture has edges to find
        }
}

// The detector's steps: the fast blur of the source at the pre-blur radius, the derivative (CPU), the
// fast blur of the half-float edge map at the post-blur radius, and the bilinear resample (CPU).
Picture composed_edges(const Picture& source, const EdgesDetector::Options& options, int dw, int dh) {
    const void* queue = test::shared_env().queue;
    auto input = test::upload(source);
    auto blurred = test::upload(Picture(source.width, source.height, Rgba{0, 0, 0, 0}));
    FastBlur blur(queue, nullptr, nullptr, EdgesDetector::pre_blur_radius(options.pre_blur), fast_blur_gaussian, true);
    blur.process_textures(input, blurred);

    auto work = test::upload_half(derivative_reference(test::download(blurred), options.radius, options.strength));
    if (options.post_blur != 0.0f) {
        blur.set_radius(options.post_blur);
        blur.process_textures(work, work);
    }
    const Picture edges = test::download(work);
    Picture out(dw, dh, Rgba{0, 0, 0, 0});
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            out.set(x, y, test::bilinear(edges, static_cast<float>(x) / (dw - 1) * (edges.width - 1),
                                         static_cast<float>(y) / (dh - 1) * (edges.height - 1)));
    return out;
}

Picture detect(const Picture& source, const EdgesDetector::Options& options, int dw, int dh) {
    auto destination = test::upload(Picture(dw, dh, Rgba{-1, -1, -1, -1}));
    EdgesDetector detector(test::shared_env().queue, options, test::upload(source), destination, true);
    detector.process();
    return test::download(destination);
}

TEST(EdgesDetector, MatchesTheCompositionOfItsSteps) {
    const Picture source = soft_picture(97, 61);
    struct Case {
        EdgesDetector::Options options;
        int dw, dh;
    };
    for (const Case& c : {Case{{1.0f, 0.0f, 1.0f, 2.0f}, 97, 61},    // pre-blur radius 1, no post blur
                          Case{{0.8f, 2.0f, 1.5f, 8.0f}, 97, 61},
                          Case{{0.0f, 3.0f, 2.0f, 20.0f}, 53, 71}}) {  // pre-blur radius 16; resampled
        SCOPED_TRACE("pre " + std::to_string(c.options.pre_blur) + " post " + std::to_string(c.options.post_blur));
        const Picture expected = composed_edges(source, c.options, c.dw, c.dh);
        const Picture out = detect(source, c.options, c.dw, c.dh);
        const auto d = test::max_difference(out, expected);
        EXPECT_LE(d.value, 3e-3f) << "pixel " << d.index / 4 << " channel " << d.index % 4 << ": "
                                  << out.pixels[d.index] << " vs " << expected.pixels[d.index];
    }
}

TEST(EdgesDetector, PreBlurDetailMapsOntoRadiiOneToSixteen) {
    EXPECT_FLOAT_EQ(EdgesDetector::pre_blur_radius(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EdgesDetector::pre_blur_radius(0.0f), 16.0f);
    EXPECT_FLOAT_EQ(EdgesDetector::pre_blur_radius(0.5f), 8.5f);
}

TEST(EdgesDetector, FlatPictureHasNoEdges) {
    const Picture out = detect(Picture(41, 29, Rgba{0.4f, 0.5f, 0.6f, 1.0f}), {0.5f, 1.0f, 1.0f, 10.0f}, 41, 29);
    for (float v : out.pixels) ASSERT_NEAR(v, 0.0f, 1e-6f);
}

TEST(EdgesDetector, VerticalStepShowsOnlyAsAHorizontalDerivative) {
    Picture step(41, 29, Rgba{0.1f, 0.1f, 0.1f, 1.0f});
    for (int y = 0; y < 29; ++y)
        for (int x = 20; x < 41; ++x) step.set(x, y, {0.9f, 0.9f, 0.9f, 1.0f});
    const Picture out = detect(step, {1.0f, 0.0f, 1.0f, 10.0f}, 41, 29);
    float strongest = 0;
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 41; ++x) {
            const Rgba c = out.at(x, y);
            strongest = std::max(strongest, c[0]);
            ASSERT_NEAR(c[1], 0.0f, 1e-6f) << x << "," << y;
            ASSERT_NEAR(c[2], 0.0f, 1e-6f) << x << "," << y;
            ASSERT_NEAR(c[3], 0.0f, 1e-6f) << x << "," << y;
        }
    EXPECT_GT(strongest, 0.5f);
    EXPECT_NEAR(out.at(2, 14)[0], 0.0f, 1e-6f);  // far from the step
}

} // namespace
} // namespace quenatix
