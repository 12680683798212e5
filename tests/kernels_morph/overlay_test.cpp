// The overlay kernel: the fit of the overlay into the destination, its centring, mirroring and
// opacity, against a CPU computation of the fit and of the kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gpu/overlay.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// The size the overlay is scaled to and where its top-left corner lands in the destination. The
// offsets stay floats so that a half-pixel centre such as 30.5 can be compared exactly with the
// kernel's own offset.
struct Fit {
    int width, height;
    float offset_x, offset_y;
};

// Takes the smaller of the two scale ratios, so the whole overlay fits inside the destination with
// its aspect ratio kept. Each side is floored and clamped to at least one pixel. Example: 30x50
// into 97x61 gives m = min(3.23, 1.22) = 1.22, a width of floor(36.6) = 36 and a height of 61, so
// offset_x = (97 - 36) / 2 = 30.5.
Fit expected_fit(int dw, int dh, int ow, int oh) {
    // For 500x2 into 97x61, m = 97/500 = 0.194 and the height is floor(0.388) = 0, which the max
    // below raises to 1.
    const float m = std::min(static_cast<float>(dw) / ow, static_cast<float>(dh) / oh);
    Fit f;
    f.width = std::max(1, static_cast<int>(std::floor(m * ow)));
    f.height = std::max(1, static_cast<int>(std::floor(m * oh)));
    f.offset_x = (dw - f.width) * 0.5f;
    f.offset_y = (dh - f.height) * 0.5f;
    return f;
}

// The overlay resampled to the fitted size, as the resampling kernels do it (no shortcut at equal
// sizes).
Picture fitted_reference(const Picture& overlay, const Fit& fit, int mode) {
    // Endpoints map to endpoints: output x goes to x / (fw - 1) * (ow - 1), so the first and last
    // columns sample the overlay's first and last exactly. A side of one pixel always samples
    // coordinate 0.
    Picture out(fit.width, fit.height, Rgba{0, 0, 0, 0});
    for (int y = 0; y < fit.height; ++y)
        for (int x = 0; x < fit.width; ++x) {
            const float cx = fit.width > 1 ? static_cast<float>(x) / (fit.width - 1) * (overlay.width - 1) : 0.0f;
            const float cy = fit.height > 1 ? static_cast<float>(y) / (fit.height - 1) * (overlay.height - 1) : 0.0f;
            // Mode 1 is bicubic and mode 3 is box average; every other value falls back to
            // bilinear, as mode 0 does.
            switch (mode) {
                case 1: out.set(x, y, test::bicubic(overlay, cx, cy)); break;
                case 3: out.set(x, y, test::box_average(overlay, cx, cy)); break;
                default: out.set(x, y, test::bilinear(overlay, cx, cy)); break;
            }
        }
    return out;
}

// Builds the expected destination. The source is sampled at destination size, and the fitted
// overlay sits at the truncated offset. Its colour is composited over the base with its own alpha
// as weight, and the base is then blended toward that composite by the opacity.
Picture overlay_reference(const Picture& source, int dw, int dh, const Picture& fitted, const Fit& fit,
                          const OverlayKernel::Options& options) {
    Picture out(dw, dh, Rgba{0, 0, 0, 0});
    // Truncation turns an offset of 30.5 into column 30, so the reference places the overlay by
    // whole pixels.
    const int ox = static_cast<int>(fit.offset_x), oy = static_cast<int>(fit.offset_y);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            const Rgba base = test::sampled(source, dw, dh, x, y);
            int qx = x - ox, qy = y - oy;
            // Outside the fitted region the colour stays fully transparent, so the composite
            // equals the base there.
            Rgba color{0, 0, 0, 0};
            if (qx >= 0 && qy >= 0 && qx < fitted.width && qy < fitted.height) {
                // Mirroring is done in fitted coordinates, after the region test, so it only
                // reorders pixels inside the region.
                if (options.is_h_flipped) qx = fitted.width - 1 - qx;
                if (options.is_v_flipped) qy = fitted.height - 1 - qy;
                color = fitted.at(qx, qy);
            }
            Rgba result;
            // The alpha channel is mixed too: base + (color - base) * alpha, so an overlay alpha
            // of 0 leaves every channel at its base value.
            for (int i = 0; i < 4; ++i) result[i] = base[i] + (color[i] - base[i]) * color[3];
            const float o = options.opacity;
            out.set(x, y, test::blend(base, result, 0, {o, o, o, o}));
        }
    return out;
}

// Reports only the worst channel. The index counts floats, so / 4 gives the pixel and % 4 the
// channel.
void expect_close(const Picture& out, const Picture& expected, float tolerance) {
    const auto d = test::max_difference(out, expected);
    EXPECT_LE(d.value, tolerance) << "pixel " << d.index / 4 << " channel " << d.index % 4 << ": "
                                  << out.pixels[d.index] << " vs " << expected.pixels[d.index];
}

struct OverlayCase {
    int dw, dh;    // destination
    int sw, sh;    // source
    int ow, oh;    // overlay
    int mode;      // interpolation of the fit
    OverlayKernel::Options options;
};

class OverlayAgainstCpu : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlayAgainstCpu, FitsCentresMirrorsAndBlends) {
    const OverlayCase c = GetParam();
    const Picture source = test::noise(c.sw, c.sh, 1, -0.3f, 1.3f);
    const Picture overlay = test::noise(c.ow, c.oh, 2);
    // Filling the destination with -1 makes any pixel the kernel leaves unwritten show up as a
    // large difference.
    auto destination = test::upload(Picture(c.dw, c.dh, Rgba{-1, -1, -1, -1}));
    OverlayKernel kernel(test::shared_env().queue, test::upload(source), destination, test::upload(overlay), c.options,
                         c.mode, true);
    const Fit fit = expected_fit(c.dw, c.dh, c.ow, c.oh);
    // The fitted overlay must already exist after construction, before process() runs, so the fit
    // happens when the kernel is built.
    ASSERT_TRUE(kernel.get_fitted_overlay());
    EXPECT_EQ(kernel.get_fitted_overlay()->get_width(), static_cast<std::uint64_t>(fit.width));
    EXPECT_EQ(kernel.get_fitted_overlay()->get_height(), static_cast<std::uint64_t>(fit.height));
    EXPECT_FLOAT_EQ(kernel.get_offset().x, fit.offset_x);
    EXPECT_FLOAT_EQ(kernel.get_offset().y, fit.offset_y);

    const Picture fitted = fitted_reference(overlay, fit, c.mode);
    // The resampled overlay is checked on its own first, so a resampling fault can be told apart
    // from a compositing fault.
    expect_close(test::download(kernel.get_fitted_overlay()), fitted, 1e-4f);
    kernel.process();
    expect_close(test::download(destination), overlay_reference(source, c.dw, c.dh, fitted, fit, c.options), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayAgainstCpu,
    ::testing::Values(OverlayCase{97, 61, 97, 61, 40, 40, 0, {0.6f, false, false}},   // square into landscape
                      OverlayCase{97, 61, 97, 61, 30, 50, 0, {0.6f, true, false}},    // offset 30.5 truncates
                      OverlayCase{97, 61, 97, 61, 50, 21, 1, {0.8f, false, true}},    // bicubic fit, wide overlay
                      OverlayCase{61, 97, 61, 97, 45, 33, 3, {1.0f, true, true}},     // portrait, box fit, clamps
                      OverlayCase{97, 61, 131, 77, 97, 61, 0, {0.5f, true, false}},   // exact size; larger source
                      OverlayCase{97, 61, 97, 61, 500, 2, 0, {0.7f, false, false}}),  // would fit into 0 rows
    [](const ::testing::TestParamInfo<OverlayCase>& info) {
        const OverlayCase& c = info.param;
        return "overlay" + std::to_string(c.ow) + "x" + std::to_string(c.oh) + "_into" + std::to_string(c.dw) + "x" +
               std::to_string(c.dh) + "_mode" + std::to_string(c.mode) + (c.options.is_h_flipped ? "_h" : "") +
               (c.options.is_v_flipped ? "_v" : "");
    });

TEST(OverlayKernel, MirroringReversesTheOverlayExactly) {
    // Over a flat source, the h-flipped result is the plain result read backwards inside the overlay:
    // the overlay's first column shows up at the right end of the region and its last at the left.
    const Picture source(97, 61, Rgba{0.2f, 0.2f, 0.2f, 1.0f});
    Picture overlay = test::noise(37, 37, 3);
    auto run = [&](bool h, bool v) {
        auto destination = test::upload(source);
        OverlayKernel kernel(test::shared_env().queue, test::upload(source), destination, test::upload(overlay),
                             {1.0f, h, v}, 0, true);
        kernel.process();
        return test::download(destination);
    };
    // Each run starts from a fresh copy of the same flat source, so the four results differ only
    // through the mirroring.
    const Picture plain = run(false, false), h = run(true, false), v = run(false, true), both = run(true, true);
    const Fit fit = expected_fit(97, 61, 37, 37);  // 61 x 61 at (18, 0)
    ASSERT_EQ(fit.width, 61);
    // (97 - 61) / 2 = 18.
    const int ox = 18;
    for (int y = 0; y < 61; ++y)
        for (int i = 0; i < 61; ++i) {
            // Exact equality holds because mirroring only moves pixels and never resamples them.
            // Column i of the h-flipped result matches column 60 - i of the plain one.
            ASSERT_EQ(h.at(ox + i, y), plain.at(ox + 60 - i, y)) << i << "," << y;
            ASSERT_EQ(v.at(ox + i, y), plain.at(ox + i, 60 - y)) << i << "," << y;
            ASSERT_EQ(both.at(ox + i, y), plain.at(ox + 60 - i, 60 - y)) << i << "," << y;
        }
}

// Scaling 1000x1000 into 1920x1080 gives m = 1.08, a 1080x1080 fit and an offset of (1920 - 1080)
// / 2 = 420. Columns 420 to 1499 are therefore overlay and 419 and 1500 are source. A flat, opaque
// overlay at full opacity must come out exactly red.
TEST(OverlayKernel, FullHdDestinationWithASquareOverlay) {
    const Picture source(1920, 1080, Rgba{0.25f, 0.5f, 0.75f, 1.0f});
    const Picture overlay(1000, 1000, Rgba{1.0f, 0.0f, 0.0f, 1.0f});
    auto destination = test::upload(source);
    OverlayKernel kernel(test::shared_env().queue, test::upload(source), destination, test::upload(overlay),
                         {1.0f, false, false}, 0, true);
    EXPECT_EQ(kernel.get_fitted_overlay()->get_width(), 1080u);
    EXPECT_EQ(kernel.get_fitted_overlay()->get_height(), 1080u);
    EXPECT_FLOAT_EQ(kernel.get_offset().x, 420.0f);
    EXPECT_FLOAT_EQ(kernel.get_offset().y, 0.0f);
    kernel.process();
    const Picture out = test::download(destination);
    for (int y : {0, 540, 1079}) {
        EXPECT_EQ(out.at(419, y), (Rgba{0.25f, 0.5f, 0.75f, 1.0f}));
        EXPECT_EQ(out.at(420, y), (Rgba{1.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(out.at(1499, y), (Rgba{1.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(out.at(1500, y), (Rgba{0.25f, 0.5f, 0.75f, 1.0f}));
    }
}

TEST(OverlayKernel, ANewDestinationSizeRefitsAndRecentres) {
    const Picture overlay = test::noise(40, 30, 4);
    const Picture landscape_source = test::noise(97, 61, 5);
    auto landscape = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
    OverlayKernel kernel(test::shared_env().queue, test::upload(landscape_source), landscape, test::upload(overlay),
                         {0.9f, false, false}, 0, true);
    // 40 * 61/30 = 81.3 floors to 81, and (97 - 81) / 2 = 8.
    EXPECT_EQ(kernel.get_fitted_overlay()->get_width(), 81u);  // m = 61 / 30
    EXPECT_FLOAT_EQ(kernel.get_offset().x, 8.0f);

    const Picture portrait_source = test::noise(61, 97, 6);
    auto portrait = test::upload(Picture(61, 97, Rgba{0, 0, 0, 0}));
    // process_textures takes a source and destination of a new size, refits and recentres the
    // overlay, and also runs the kernel: the destination is checked below without a call to
    // process().
    kernel.process_textures(test::upload(portrait_source), portrait);
    const Fit fit = expected_fit(61, 97, 40, 30);  // m = 61 / 40: 61 x 45 at (0, 26)
    EXPECT_EQ(kernel.get_fitted_overlay()->get_width(), 61u);
    EXPECT_EQ(kernel.get_fitted_overlay()->get_height(), 45u);
    EXPECT_FLOAT_EQ(kernel.get_offset().x, 0.0f);
    EXPECT_FLOAT_EQ(kernel.get_offset().y, 26.0f);
    // Passing kernel.get_options() keeps the reference on the same opacity and flips as the
    // kernel.
    expect_close(test::download(portrait),
                 overlay_reference(portrait_source, 61, 97, fitted_reference(overlay, fit, 0), fit,
                                   kernel.get_options()),
                 1e-4f);
}

TEST(OverlayKernel, ANewOverlayIsFittedForTheNextRun) {
    const Picture source = test::noise(97, 61, 7);
    auto destination = test::upload(Picture(97, 61, Rgba{0, 0, 0, 0}));
    // With a null overlay there is nothing to fit, so no fitted texture exists and process()
    // throws.
    OverlayKernel kernel(test::shared_env().queue, test::upload(source), destination, nullptr, {0.5f, false, false}, 0,
                         true);
    EXPECT_FALSE(kernel.get_fitted_overlay());
    EXPECT_THROW(kernel.process(), std::runtime_error);  // nothing to lay over

    const Picture overlay = test::noise(20, 60, 8);
    // set_overlay fits the new overlay to the current destination, and the next process() draws
    // it.
    kernel.set_overlay(test::upload(overlay));
    kernel.process();
    const Fit fit = expected_fit(97, 61, 20, 60);
    expect_close(test::download(destination),
                 overlay_reference(source, 97, 61, fitted_reference(overlay, fit, 0), fit, kernel.get_options()), 1e-4f);
}

} // namespace
} // namespace quenatix
