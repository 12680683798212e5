// The blend kernel against a CPU computation of its sampling, mask weights and blending formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gpu/blend.h"
#include "gpu_core/cl_env.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// Odd sizes expose stride errors. Every destination has this size, and sources or overlays of
// other sizes are resampled to it.
constexpr int W = 97, H = 61;

// What kernel_blend writes at (x, y).
Picture blend_reference(const Picture& source, const Picture& overlay, const Picture* mask, float opacity, int mode,
                        int int_mode) {
    Picture out(W, H, Rgba{0, 0, 0, 0});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Source and overlay are sampled at destination coordinates with the test's
            // interpolation mode, while the mask always uses mode 1.
            const Rgba base = test::sampled(source, W, H, x, y, int_mode);
            Rgba over = test::sampled(overlay, W, H, x, y, int_mode);
            // Each channel's weight is the opacity, or the mask channel times the opacity. For
            // example, mask 0.5 at opacity 0.8 gives 0.4.
            Rgba weights{opacity, opacity, opacity, opacity};
            if (mask) {
                const Rgba m = test::sampled(*mask, W, H, x, y, 1);
                for (int i = 0; i < 4; ++i) weights[i] = m[i] * opacity;
            }
            // Alpha is saved before the loop because the loop overwrites over[3]. The overlay is
            // first mixed onto the base by its own alpha, so alpha 0.5 takes an overlay of 1 over
            // a base of 0 to 0.5.
            const float a = over[3];
            for (int i = 0; i < 4; ++i) over[i] = base[i] + (over[i] - base[i]) * a;
            out.set(x, y, test::blend(base, over, mode, weights));
        }
    return out;
}

Picture run_blend(const Picture& source, const Picture& overlay, const Picture* mask, float opacity, int mode,
                  int int_mode) {
    // A fill of -1 makes any pixel the kernel leaves unwritten show up as a large difference.
    auto destination = test::upload(Picture(W, H, Rgba{-1, -1, -1, -1}));
    BlendKernel kernel(test::shared_env().queue, test::upload(source), destination, test::upload(overlay),
                       mask ? test::upload(*mask) : nullptr, opacity, mode, int_mode, true);
    // The result is read only after process(), from the destination texture passed to the
    // constructor.
    kernel.process();
    return test::download(destination);
}

void expect_close(const Picture& out, const Picture& expected, float tolerance, const std::string& what) {
    // The index is flat over RGBA floats, so dividing by 4 gives the pixel and the remainder gives
    // the channel.
    const auto d = test::max_difference(out, expected);
    EXPECT_LE(d.value, tolerance) << what << ": pixel " << d.index / 4 << " channel " << d.index % 4 << ": "
                                  << out.pixels[d.index] << " vs " << expected.pixels[d.index];
}

TEST(BlendKernel, EveryModeAndOpacityMatchesTheFormulas) {
    // Colours a little outside [0, 1] and partial alphas reach every branch of the formulas.
    const Picture source = test::noise(W, H, 1, -0.2f, 1.2f);
    const Picture overlay = test::noise(W, H, 2, -0.2f, 1.2f);
    for (int mode = 0; mode <= 9; ++mode)  // 9 is no mode: the overlay colour with the opacity as alpha
        for (float opacity : {0.0f, 0.35f, 1.0f}) {
            const Picture expected = blend_reference(source, overlay, nullptr, opacity, mode, 0);
            expect_close(run_blend(source, overlay, nullptr, opacity, mode, 0), expected, 2e-5f,
                         "mode " + std::to_string(mode) + " opacity " + std::to_string(opacity));
        }
}

TEST(BlendKernel, AMaskScalesTheOpacityPerChannel) {
    const Picture source = test::noise(W, H, 3);
    const Picture overlay = test::noise(W, H, 4);
    const Picture same_size_mask = test::noise(W, H, 5);
    // A mask smaller than the destination checks resampling of the mask itself.
    const Picture small_mask = test::noise(23, 17, 6);  // sampled bicubically
    for (int mode : {0, 3, 7})
        for (const Picture* mask : {&same_size_mask, &small_mask}) {
            const Picture expected = blend_reference(source, overlay, mask, 0.8f, mode, 0);
            expect_close(run_blend(source, overlay, mask, 0.8f, mode, 0), expected, 2e-5f,
                         "mode " + std::to_string(mode) + " mask " + std::to_string(mask->width));
        }
}

TEST(BlendKernel, WithoutAMaskTheWeightsAreTheOpacity) {
    const Picture source = test::noise(W, H, 7);
    const Picture overlay = test::noise(W, H, 8);
    // A constant mask of ones, whatever its size, must weigh exactly like no mask.
    const Picture ones(5, 3, Rgba{1, 1, 1, 1});
    for (int mode : {1, 4, 8})
        expect_close(run_blend(source, overlay, nullptr, 0.6f, mode, 0),
                     run_blend(source, overlay, &ones, 0.6f, mode, 0), 1e-6f, "mode " + std::to_string(mode));
}

TEST(BlendKernel, OverlaysOfAnotherSizeAreResampledByTheInterpolationMode) {
    const Picture source = test::noise(W, H, 9);
    const Picture overlay = test::noise(41, 29, 10);
    const Picture large_source = test::noise(131, 77, 11);  // both textures resampled
    // Both the smaller overlay and a larger source are resampled. The tolerance is looser at 1e-4
    // because interpolation adds rounding.
    for (int int_mode : {0, 1, 2, 3, 7}) {  // 7 is no mode: bilinear
        for (const Picture* src : {&source, &large_source}) {
            const Picture expected = blend_reference(*src, overlay, nullptr, 0.7f, 0, int_mode);
            expect_close(run_blend(*src, overlay, nullptr, 0.7f, 0, int_mode), expected, 1e-4f,
                         "interpolation " + std::to_string(int_mode) + " source " + std::to_string(src->width));
        }
    }
}

TEST(BlendKernel, MixAtHalfOpacityMovesAQuarterOfTheWay) {
    // The check reads pixel (48, 30), near the middle, away from any edge sampling.
    const Picture source(W, H, Rgba{0.2f, 0.4f, 0.6f, 1.0f});
    const Picture overlay(W, H, Rgba{1.0f, 0.0f, 0.2f, 1.0f});
    const Picture out = run_blend(source, overlay, nullptr, 0.5f, 3, 0);
    const Rgba c = out.at(48, 30);
    // Red moves from 0.2 to 0.4, a quarter of the 0.8 gap to the overlay.
    EXPECT_NEAR(c[0], 0.2f + 0.25f * 0.8f, 1e-6f);
    EXPECT_NEAR(c[1], 0.4f - 0.25f * 0.4f, 1e-6f);
    EXPECT_NEAR(c[2], 0.6f - 0.25f * 0.4f, 1e-6f);
}

TEST(BlendKernel, NormalAtFullOpacityGivesTheClampedOverlay) {
    const Picture source = test::noise(W, H, 12);
    Picture overlay = test::noise(W, H, 13, -0.5f, 1.5f);
    // Forcing alpha to 1 stops the alpha premix from pulling the overlay toward the source.
    for (std::size_t i = 3; i < overlay.pixels.size(); i += 4) overlay.pixels[i] = 1.0f;
    const Picture out = run_blend(source, overlay, nullptr, 1.0f, 0, 0);
    // Channels outside [0, 1], alpha included, must come back clamped.
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        ASSERT_NEAR(out.pixels[i], std::clamp(overlay.pixels[i], 0.0f, 1.0f), 1e-6f) << i;
}

TEST(BlendKernel, ReplacedOpacityAndOverlayTakeEffectOnTheNextRun) {
    const Picture source(W, H, Rgba{0.0f, 0.0f, 0.0f, 1.0f});
    auto destination = test::upload(source);
    BlendKernel kernel(test::shared_env().queue, test::upload(source), destination,
                       test::upload(Picture(W, H, Rgba{1, 1, 1, 1})), nullptr, 1.0f, 3, 0, true);
    // Both setters run before the first process(), so the result must reflect 0.5 grey at opacity
    // 0.5: 0.125 is a quarter of the way from 0 to 0.5, matching the mix test above.
    kernel.set_opacity(0.5f);
    kernel.set_overlay(test::upload(Picture(W, H, Rgba{0.5f, 0.5f, 0.5f, 1.0f})));
    kernel.process();
    EXPECT_NEAR(test::download(destination).at(10, 10)[0], 0.125f, 1e-6f);
}

TEST(BlendKernel, RunningWithoutAnOverlayFails) {
    const Picture source(W, H, Rgba{0, 0, 0, 1});
    BlendKernel kernel(test::shared_env().queue, test::upload(source), test::upload(source), nullptr, nullptr, 1.0f, 0,
                       0, true);
    // A null overlay is accepted by the constructor; the failure comes when process() runs.
    EXPECT_THROW(kernel.process(), std::runtime_error);
}

} // namespace
} // namespace quenatix
