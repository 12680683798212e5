// The halation kernel on small odd-sized fixtures: every pass against a CPU computation of its
// per-pixel steps (from the work textures the stage observer hands out), then the look of the result.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "gpu/unary_kernel.h"
#include "gpu_core/cl_env.h"
#include "processor/kernels/halation.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::expect_pictures_close;
using test::Picture;
using test::Rgba;
using Stage = HalationKernel::Stage;

// Every fixture is 97 x 61; the disc centre (40, 30), the alpha band beyond x = 70 and the ramp
// divisor 96 in the alpha test are laid out for these sizes.
constexpr int W = 97, H = 61;

// --- fixtures ----------------------------------------------------------------------------------

// A white disc on grey, with a little colour and noise round it so that no pass sees a flat picture.
Picture disc_on_grey(float grey = 0.25f, unsigned seed = 7, float noise = 0.04f, float alpha_right = 1.0f,
                     const Rgba& disc = Rgba{1.0f, 0.97f, 0.93f, 1.0f}) {
    // The jitter is its own noise picture, added only outside the disc, so the disc keeps exactly
    // its given colour.
    const Picture jitter = test::noise(W, H, seed, -noise, noise);
    Picture p(W, H, Rgba{grey, grey, grey, 1.0f});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float dx = static_cast<float>(x - 40), dy = static_cast<float>(y - 30);
            // 81 = 9 squared: a disc of radius 9, spanning x 31..49 and y 21..39, the ranges the
            // look test checks.
            const bool inside = dx * dx + dy * dy <= 81.0f;
            Rgba c = inside ? disc : Rgba{grey, grey, grey, 1.0f};
            if (!inside)
                for (int i = 0; i < 3; ++i) c[i] += jitter.at(x, y)[i];
            // Beyond x = 70 alpha becomes alpha_right; the disc ends at x = 49, so only grey
            // texels get it.
            if (x > 70) c[3] = alpha_right;
            p.set(x, y, c);
        }
    return p;
}

// 61 rows at basic_size 40 give a work height of 40, and the width follows in proportion, 97 * 40
// / 61 = 63.6, truncated to 63.
State small_state() {
    State state;
    state.halation_options.enabled = true;
    state.halation_options.basic_size = 40.0f;  // 97 x 61 works at 63 x 40
    return state;
}

// A snapshot of all three work textures at the moment a stage finished, so textures a pass left
// alone can be compared too.
struct Dump {
    Picture resampled, mask, halation;
};

// A stage the kernel skips gets no entry in stages, which the smoothness test counts.
struct Outcome {
    Picture output;
    std::map<Stage, Dump> stages;
};

// overscan null leaves the kernel's own mask in place; observe false runs without the observer for
// tests that only read the output.
Outcome run(const State& state, const Picture& source, const std::shared_ptr<TextureHolder>& overscan = nullptr,
        bool observe = true) {
    Outcome result;
    // The destination is filled with -7 in every channel, far outside any tolerance used, so an
    // unwritten texel fails the comparisons.
    auto destination = test::upload(Picture(source.width, source.height, Rgba{-7, -7, -7, -7}));
    HalationKernel kernel(test::shared_env().queue, state, test::upload(source), destination, true);
    if (overscan) kernel.set_overscan_mask(overscan);
    if (observe)
        kernel.set_stage_observer([&](Stage stage, const HalationKernel::WorkTextures& t) {
            result.stages[stage] = Dump{test::download(t.resampled), test::download(t.halation_mask),
                                        test::download(t.halation)};
        });
    kernel.process();
    result.output = test::download(destination);
    return result;
}

// --- CPU references of the per-pixel steps ----------------------------------------------------

float smoothstep_ref(float e0, float e1, float x) {
    // With equal or crossed levels the formula would divide by zero or a negative width; the hard
    // step returns 0 below e1 and 1 at or above it, so smoothstep(0.5, 0.5, 0.5) gives 1. The
    // negated comparison also routes a NaN level here.
    if (!(e1 > e0)) return x < e1 ? 0.0f : 1.0f;  // degenerate levels: a hard step at e1
    // The Hermite curve on the clamped fraction: t = 0.5 gives 0.25 * 2 = 0.5.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Shorthand for a slider's value mapped onto its option's range.
float mapped(const states::RangedOption& o) { return states::map_ranged_value(o); }

// "kernel_bilinear": interpolates with the library's shift even at equal sizes.
Picture resample_reference(const Picture& source, int ww, int wh) {
    Picture out(ww, wh, Rgba{0, 0, 0, 0});
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            // Corner-aligned mapping: texel 0 and texel ww - 1 land on the source's first and last
            // column; with ww = 63 and width 97, x = 31 lands on 31 / 62 * 96 = 48. A one-texel
            // extent samples column 0.
            const float cx = ww > 1 ? static_cast<float>(x) / static_cast<float>(ww - 1) * (source.width - 1) : 0.0f;
            const float cy = wh > 1 ? static_cast<float>(y) / static_cast<float>(wh - 1) * (source.height - 1) : 0.0f;
            out.set(x, y, test::bilinear(source, cx, cy));
        }
    // Rounded to half float, as the work textures are rgba16float.
    return test::round_to_half(out);
}

// The mask is read from the source itself, sampled to the work size, not from the resampled
// texture.
Picture mask_reference(const Picture& source, int ww, int wh, float low, float high) {
    Picture out(ww, wh, Rgba{0, 0, 0, 0});
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            const Rgba c = test::sampled(source, ww, wh, x, y, 0);
            Rgba r;
            for (int i = 0; i < 3; ++i)
                r[i] = 1.0f - smoothstep_ref(std::clamp(low, 0.0f, 1.0f), std::clamp(high, 0.0f, 1.0f), c[i]);
            r[3] = c[3];
            out.set(x, y, r);
        }
    return out;
}

// Colour channels go through smoothstep(low, 1); every fourth value (alpha) is copied. With low
// 0.095, 0.5 gives t = 0.405 / 0.905 = 0.4475 and 0.4475^2 * 2.105 = 0.4216.
Picture contrast_reference(const Picture& resampled, float low) {
    Picture out = resampled;
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        if (i % 4 != 3) out.pixels[i] = smoothstep_ref(low, 1.0f, resampled.pixels[i]);
    return out;
}

// Square minimum or maximum over (2n + 1)^2 texels, edges repeated.
Picture morph_reference(const Picture& p, int n, bool dilate) {
    // The Mat wraps the picture's floats without copying; the const_cast is only for cv::Mat's
    // non-const constructor, since erode and dilate write into a separate output.
    cv::Mat in(p.height, p.width, CV_32FC4, const_cast<float*>(p.pixels.data()));
    cv::Mat out;
    // An all-ones element of side 2n + 1: n = 1 gives the 3 x 3 square.
    const cv::Mat element = cv::Mat::ones(2 * n + 1, 2 * n + 1, CV_8U);
    // Anchor (-1, -1) centres the element; BORDER_REPLICATE repeats the edge texels.
    if (dilate)
        cv::dilate(in, out, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    else
        cv::erode(in, out, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    // Copies the result into a new Picture; out is freshly allocated, so its data is contiguous.
    return Picture(p.width, p.height, std::vector<float>(out.ptr<float>(), out.ptr<float>() + p.pixels.size()));
}

// The Normal blend of an opaque-or-not overlay at `opacity`, both sampled bicubically to the base.
Picture blend_reference(const Picture& base, const Picture& overlay, int ww, int wh, float opacity) {
    Picture out(ww, wh, Rgba{0, 0, 0, 0});
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            // Both inputs are resampled with mode 1 onto the ww x wh grid.
            const Rgba b = test::sampled(base, ww, wh, x, y, 1);
            Rgba o = test::sampled(overlay, ww, wh, x, y, 1);
            // The overlay is first laid on the base by its own alpha, so a transparent overlay
            // texel becomes the base; the Normal blend then applies opacity to all four channels.
            for (int i = 0; i < 4; ++i) o[i] = b[i] + (o[i] - b[i]) * o[3];
            out.set(x, y, test::blend(b, o, 0, Rgba{opacity, opacity, opacity, opacity}));
        }
    return out;
}

// The log-domain Gaussian blur of red and green (blue and alpha pass), edges clamped.
Picture blur_reference(const Picture& p, float red_radius, float green_radius, float red_slope, float green_slope) {
    // out starts as a copy, so blue and alpha keep their values.
    Picture out = p;
    const float radius[2] = {red_radius, green_radius};
    const float slope[2] = {red_slope, green_slope};
    for (int c = 0; c < 2; ++c) {
        std::vector<float> taps;
        // Taps for channel c only: radii red and green, with 0 for blue and alpha.
        GaussianBlur::weights(c, taps, GaussianBlurOptions{{radius[0], radius[1], 0.0f, 0.0f}, 1e-8f});
        // Throws rather than leave a channel unblurred without notice.
        if (taps.empty()) throw std::logic_error("a blur radius without taps");
        // The taps are centred at size / 2: seven taps use offsets -3 to 3.
        const int half = static_cast<int>(taps.size()) / 2;
        std::vector<float> plane(p.pixels.size() / 4), rows(plane.size());
        // Into the log domain: each value v becomes exp2(v * slope - 1) before the linear blur.
        for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = std::exp2(p.pixels[i * 4 + c] * slope[c] - 1.0f);
        auto at = [&](const std::vector<float>& v, int x, int y) {
            // Coordinates are clamped, so edge texels repeat.
            return v[static_cast<std::size_t>(std::clamp(y, 0, p.height - 1)) * p.width + std::clamp(x, 0, p.width - 1)];
        };
        // Separable: a horizontal pass into rows, then a vertical pass from rows.
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                float sum = 0.0f;
                for (int i = 0; i < static_cast<int>(taps.size()); ++i) sum += at(plane, x + i - half, y) * taps[i];
                rows[static_cast<std::size_t>(y) * p.width + x] = sum;
            }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                float sum = 0.0f;
                for (int i = 0; i < static_cast<int>(taps.size()); ++i) sum += at(rows, x, y + i - half) * taps[i];
                // (log2(sum) + 1) / slope undoes the exp2 mapping, so the stored value is a
                // log-domain average.
                out.pixels[(static_cast<std::size_t>(y) * p.width + x) * 4 + c] = (std::log2(sum) + 1.0f) / slope[c];
            }
    }
    return out;
}

// The base is clamped at 0, so a negative channel gives 0 instead of NaN; the below-black test
// depends on it.
float powr(float x, float y) { return std::pow(std::max(x, 0.0f), y); }

// The layer pass at full size from the source and the three final work textures.
Picture layer_reference(const Picture& in_picture, const Dump& work, const State& state,
                        const Picture* overscan = nullptr) {
    // Everything here is at full size; the three final work textures are sampled up to w x h.
    const states::Halation& o = state.halation_options;
    const float impact = mapped(o.opacity), scattering = mapped(o.global_diffusion);
    const float amp = halation::scattering_amp(o), defringe = mapped(o.blue_compensation);
    const int w = in_picture.width, h = in_picture.height;
    Picture out(w, h, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba in = in_picture.at(x, y);
            const Rgba ir = test::sampled(work.resampled, w, h, x, y, 0);
            const Rgba hc = test::sampled(work.halation, w, h, x, y, 0);
            const Rgba hm = test::sampled(work.mask, w, h, x, y, 0);
            const float mask_luminance = test::lum(hm);
            Rgba alpha;
            // Each channel's alpha is how far the brighter of resampled and halation rises above
            // the input, clamped to [0, 1]; it is 0 where the input is already brighter.
            for (int i = 0; i < 4; ++i) alpha[i] = std::clamp(std::max(std::max(ir[i], hc[i]), in[i]) - in[i], 0.0f, 1.0f);
            // Red is raised by 1.2 and to at least green; green is then capped at 0.892 of red, so
            // green's alpha never exceeds red's.
            alpha[0] = std::clamp(std::max(1.2f * alpha[0], alpha[1]), 0.0f, 1.0f);
            alpha[1] = std::min(0.892f * alpha[0], alpha[1]);
            // The exponent falls as global diffusion rises; a mapped scattering of 0 gives 1.87 /
            // 1.2 = 1.558.
            const float e = (1.87f - scattering / 1.8f) / 1.2f;
            Rgba result;
            for (int i = 0; i < 4; ++i) {
                alpha[i] = std::clamp(std::pow(alpha[i], e), 0.0f, 1.0f);
                // Reduces to in + alpha * mask_luminance: the glow weighted by the mask's
                // luminance.
                result[i] = in[i] + (in[i] + alpha[i] - in[i]) * mask_luminance;
            }
            const float luminance = 0.631f * in[0] + 0.1845f * in[1] + 0.1845f * in[2];
            // A mix from luminance towards 0 by 1 - scattering, which equals luminance *
            // scattering.
            const float scattering_mask = luminance + (0.0f - luminance) * (1.0f - scattering);
            const Rgba tmp = result;
            // Red's 2.4th power gates the whole scattering change below, so dark reds barely
            // scatter.
            const float red_impact = powr(result[0], 2.4f);
            // Red's exponent depends on halation::scattering_amp; green and blue use fixed ones.
            const float exponent[3] = {0.20f * amp, 0.95f, 1.1f};
            for (int i = 0; i < 3; ++i)
                result[i] += (std::clamp(powr(result[i], exponent[i]), 0.0f, 1.0f) - result[i]) * scattering_mask;
            Rgba final_color;
            for (int i = 0; i < 4; ++i) {
                result[i] = tmp[i] + (result[i] - tmp[i]) * red_impact;
                // final_color keeps only the non-negative part of what was added, clamped to 1.
                final_color[i] = std::clamp(result[i] - in[i], 0.0f, 1.0f);
            }
            // Green is pulled towards 0.732 of the smaller glow where red glows little, and kept
            // where red glow is 1.
            const float m = 0.732f * std::min(final_color[0], final_color[1]);
            final_color[1] = m + (final_color[1] - m) * final_color[0];
            // The mask is applied only when both sides exceed one pixel, matching the kernel
            // ignoring line masks.
            if (overscan && overscan->width > 1 && overscan->height > 1) {
                const Rgba s = test::sampled(*overscan, w, h, x, y, 0);
                for (int i = 0; i < 4; ++i) final_color[i] *= s[i];
            }
            for (int i = 0; i < 4; ++i) result[i] = in[i] + final_color[i];
            // Blue is mixed towards 0 by the compensation times the red glow.
            if (defringe > 0.0f) result[2] += (0.0f - result[2]) * (defringe * final_color[0]);
            // Opacity mixes from the input: at 0 the result is the input exactly.
            for (int i = 0; i < 4; ++i) result[i] = in[i] + (result[i] - in[i]) * impact;
            // Mask view shows only the added glow, clamped to [0, 1].
            if (o.mask_view.mode)
                for (int i = 0; i < 4; ++i) result[i] = std::clamp(result[i] - in[i], 0.0f, 1.0f);
            // Alpha is always the input's.
            result[3] = in[3];
            out.set(x, y, result);
        }
    return out;
}

// Per-channel a - b, alpha included; callers fix up alpha themselves.
Picture channel_diff(const Picture& a, const Picture& b) {
    Picture d = a;
    for (std::size_t i = 0; i < d.pixels.size(); ++i) d.pixels[i] = a.pixels[i] - b.pixels[i];
    return d;
}

// --- the passes ---------------------------------------------------------------------------------

TEST(HalationKernel, EveryPassMatchesItsCpuStepsOnTheReducedPath) {
    // smoothness 60 keeps every one of the eleven stages in play, so each pass is observed and
    // checked.
    State state = small_state();
    state.halation_options.smoothness.value = 60;     // both blends do something
    state.halation_options.exposure.low.value = 10;   // low 0.095
    state.halation_options.blue_compensation.value = 40;
    // Alpha 0.6 on the right keeps the blends' alpha handling visible.
    const Picture source = disc_on_grey(0.25f, 11, 0.05f, 0.6f);
    const Outcome r = run(state, source);
    const states::Halation& o = state.halation_options;
    const float low = mapped(o.exposure.low), high = mapped(o.exposure.high), S = mapped(o.smoothness);
    const float p = mapped(o.power);
    // Eleven observed stages: resampled, eroded, smoothed, mask, widened, mask_blurred, contrast,
    // blurred, second_blur, re_eroded and re_smoothed.
    ASSERT_EQ(r.stages.size(), 11u);

    const Dump& resampled = r.stages.at(Stage::resampled);
    ASSERT_EQ(resampled.resampled.width, 63);
    ASSERT_EQ(resampled.resampled.height, 40);
    expect_pictures_close(resampled.resampled, resample_reference(source, 63, 40), 1e-3f, "resample");

    // Erosion picks existing texels, so the kernel must match to 1e-6.
    const Picture eroded = morph_reference(resampled.resampled, 1, false);
    expect_pictures_close(r.stages.at(Stage::eroded).halation, eroded, 1e-6f, "erode");

    // The first blend lays the eroded picture over the resampled one at opacity S.
    const Picture smoothed = blend_reference(resampled.resampled, eroded, 63, 40, S);
    expect_pictures_close(r.stages.at(Stage::smoothed).resampled, smoothed, 1e-3f, "first blend");

    const Picture mask = mask_reference(source, 63, 40, low, high);
    expect_pictures_close(r.stages.at(Stage::mask).mask, mask, 1e-3f, "mask pass");

    // The dilation radius comes from the high level through halation::dilation_size.
    const Picture widened = morph_reference(r.stages.at(Stage::mask).mask, halation::dilation_size(high), true);
    expect_pictures_close(r.stages.at(Stage::widened).mask, widened, 1e-6f, "dilation");

    // Work height 40 = basic_size: f = 1; smoothness 0.6 widens the local term by 1.2.
    const float red = 2.4f * 1.2f + 0.225f * 0.7734f, green = red * 0.5f;
    // Both slopes grow with power p: 6.35 (p + 1) for red, 4.35 (p + 1) for green.
    const float slope_r = 6.35f * (p + 1.0f), slope_g = 4.35f * (p + 1.0f);
    // The mask is blurred with the same radii and slopes as the first halation blur.
    expect_pictures_close(r.stages.at(Stage::mask_blurred).mask, blur_reference(widened, red, green, slope_r, slope_g), 2e-3f,
                 "mask blur");

    const Picture& before_contrast = r.stages.at(Stage::mask_blurred).resampled;
    // Tolerance 0: the mask passes leave the resampled texture bit for bit as the first blend
    // wrote it.
    expect_pictures_close(before_contrast, r.stages.at(Stage::smoothed).resampled, 0.0f, "resampled kept by the mask passes");
    const Picture contrast = contrast_reference(before_contrast, low);
    expect_pictures_close(r.stages.at(Stage::contrast).halation, contrast, 1e-3f, "contrast pass");

    const Picture blurred = blur_reference(r.stages.at(Stage::contrast).halation, red, green, slope_r, slope_g);
    expect_pictures_close(r.stages.at(Stage::blurred).halation, blurred, 2e-3f, "first blur");
    // The second blur scales both radii by p + 1 and uses fixed slopes 3.35 and 2.35.
    const Picture second = blur_reference(r.stages.at(Stage::blurred).halation, red * (p + 1.0f), green * (p + 1.0f),
                                          3.35f, 2.35f);
    expect_pictures_close(r.stages.at(Stage::second_blur).halation, second, 2e-3f, "second blur");

    // The second erosion reads the resampled texture, which still holds the first blend.
    const Picture re_eroded = morph_reference(r.stages.at(Stage::second_blur).resampled, 1, false);
    expect_pictures_close(r.stages.at(Stage::re_eroded).resampled, re_eroded, 1e-6f, "second erode");
    // The second blend uses the source, not the resampled texture, as its base.
    expect_pictures_close(r.stages.at(Stage::re_smoothed).resampled, blend_reference(source, re_eroded, 63, 40, S), 1e-3f,
                 "second blend");

    const Dump& last = r.stages.at(Stage::re_smoothed);
    // The layer pass is checked against the kernel's own last work textures, so only its own
    // arithmetic is under test.
    expect_pictures_close(r.output, layer_reference(source, last, state), 2e-5f, "layer pass");
}

// Each case moves one option that a branch or power of the layer pass depends on; the reference
// again reads the kernel's own work textures.
TEST(HalationKernel, LayerPassMatchesAcrossSettings) {
    struct Case {
        const char* what;
        void (*apply)(states::Halation&);
    };
    const Case cases[] = {
        {"defaults", [](states::Halation&) {}},
        {"global diffusion 0", [](states::Halation& o) { o.global_diffusion.value = 0; }},
        {"global diffusion 100", [](states::Halation& o) { o.global_diffusion.value = 100; }},
        {"power 0", [](states::Halation& o) { o.power.value = 0; }},
        {"power 100, blue compensation 100", [](states::Halation& o) {
             o.power.value = 100;
             o.blue_compensation.value = 100;
         }},
        {"mask view", [](states::Halation& o) { o.mask_view.mode = true; }},
        {"opacity 30", [](states::Halation& o) { o.opacity.value = 30; }},
    };
    const Picture source = disc_on_grey(0.3f, 5, 0.03f, 0.8f);
    for (const Case& c : cases) {
        State state = small_state();
        c.apply(state.halation_options);
        const Outcome r = run(state, source);
        expect_pictures_close(r.output, layer_reference(source, r.stages.at(Stage::re_smoothed), state), 2e-5f, c.what);
    }
}

// Default basic_size keeps a 61-row frame at full size: no reduction.
TEST(HalationKernel, FullSizeFramesBelowBasicSizeSkipTheReduction) {
    // 97 x 61 with the default basic_size: work textures of the source's size.
    State state;
    const Picture source = disc_on_grey();
    const Outcome r = run(state, source);
    const Dump& d = r.stages.at(Stage::resampled);
    EXPECT_EQ(d.resampled.width, W);
    EXPECT_EQ(d.resampled.height, H);
    expect_pictures_close(d.resampled, resample_reference(source, W, H), 1e-3f, "resample at equal size");
    expect_pictures_close(r.output, layer_reference(source, r.stages.at(Stage::re_smoothed), state), 2e-5f, "layer");
}

TEST(HalationKernel, SmoothnessZeroSkipsTheErosionsWithTheSameLook) {
    // At smoothness 0 the erosions and blends are skipped (and at equal sizes the layer pass reads
    // the source as `resampled`); a smoothness too small to change a half-float texel runs them all.
    // Alpha below 1 and colours below black keep the blends' clamps in play.
    Picture source = disc_on_grey(0.3f, 9, 0.05f, 0.7f);
    // Texels at x = 5, rows 0..7, with red below black, blue above 1 and alpha 0.5.
    for (int y = 0; y < 8; ++y) source.set(5, y, Rgba{-0.2f, 0.4f, 1.3f, 0.5f});
    struct Case {
        const char* what;
        float basic_size;
    };
    // basic_size 1080 exceeds the 61 rows, so this case works at the source's size.
    for (const Case& c : {Case{"reduced", 40.0f}, Case{"equal size", 1080.0f}}) {
        State state = small_state();
        state.halation_options.basic_size = c.basic_size;
        state.halation_options.smoothness.value = 0.0f;
        const Outcome skipped = run(state, source);
        // Smoothness 0 leaves out both erosion stages.
        EXPECT_EQ(skipped.stages.count(Stage::eroded) + skipped.stages.count(Stage::re_eroded), 0u) << c.what;
        // 1e-4 is not zero, so every pass runs, yet the output must stay within 2e-5.
        state.halation_options.smoothness.value = 1e-4f;
        const Outcome full = run(state, source);
        ASSERT_EQ(full.stages.size(), 11u) << c.what;
        expect_pictures_close(skipped.output, full.output, 2e-5f, c.what);
        expect_pictures_close(skipped.output, layer_reference(source, skipped.stages.at(Stage::re_smoothed), state),
                              2e-5f, c.what);
    }
}

// The whole kernel from the source alone: every step's CPU reference in turn, each work texture
// rounded to half float as the kernel stores it.
Picture chain_reference(const Picture& source, const State& state, int ww, int wh) {
    const states::Halation& o = state.halation_options;
    const float low = mapped(o.exposure.low), high = mapped(o.exposure.high), S = mapped(o.smoothness);
    const float p = mapped(o.power);
    // f = work height / basic_size: 40 / 40 gives 1 on the reduced fixture.
    const float f = static_cast<float>(wh) / o.basic_size;
    // Local diffusion is widened by 1 + S / 3 and scaled by f, then global diffusion adds 0.7734
    // of itself; S = 0.6 gives the 1.2 of the pass test.
    const float red = mapped(o.local_diffusion) * (1.0f + S / 3.0f) * f + mapped(o.global_diffusion) * 0.7734f;
    // Green's radius is red's times the mapped hue.
    const float green = red * mapped(o.hue);
    const float slope_r = 6.35f * (p + 1.0f), slope_g = 4.35f * (p + 1.0f);
    using test::round_to_half;

    Picture resampled = resample_reference(source, ww, wh);
    // As in the kernel, smoothness 0 skips the first erosion and blend.
    if (S != 0.0f)
        resampled = round_to_half(blend_reference(resampled, morph_reference(resampled, 1, false), ww, wh, S));
    // Every stored texture is rounded to half; widened is not, as dilation only picks texels that
    // are already half floats.
    const Picture mask = round_to_half(mask_reference(source, ww, wh, low, high));
    const Picture widened = morph_reference(mask, halation::dilation_size(high), true);
    Dump last;
    last.mask = round_to_half(blur_reference(widened, red, green, slope_r, slope_g));
    // Contrast reads the resampled picture after the optional blend.
    const Picture contrast = round_to_half(contrast_reference(resampled, low));
    const Picture blurred = round_to_half(blur_reference(contrast, red, green, slope_r, slope_g));
    last.halation = round_to_half(blur_reference(blurred, red * (p + 1.0f), green * (p + 1.0f), 3.35f, 2.35f));
    last.resampled = round_to_half(blend_reference(source, morph_reference(resampled, 1, false), ww, wh, S));
    return layer_reference(source, last, state);
}

TEST(HalationKernel, WholeKernelMatchesItsCpuChainAtEveryAmplify) {
    // A hard-edged bright bar beside the disc: the glow next to bright edges is where the steps'
    // small differences would add up.
    Picture source = disc_on_grey(0.2f, 4, 0.02f);
    // A bright bar at x 70..75, rows 10..49, to the right of the disc.
    for (int y = 10; y < 50; ++y)
        for (int x = 70; x < 76; ++x) source.set(x, y, Rgba{1.0f, 0.95f, 0.9f, 1.0f});
    for (const float amplify : {0.0f, 50.0f, 100.0f}) {
        State state = small_state();
        state.halation_options.power.value = amplify;
        // The observer is off: only the output is compared, and every run covers the whole chain.
        const Picture out = run(state, source, nullptr, false).output;
        // The tolerance is 1e-3 rather than 2e-5, as each step's small differences add up along
        // the chain.
        expect_pictures_close(out, chain_reference(source, state, 63, 40), 1e-3f,
                              "amplify " + std::to_string(static_cast<int>(amplify)));
    }
}

// --- the look -----------------------------------------------------------------------------------

TEST(HalationKernel, GlowsOutsideTheHighlightRedFurthestBlueUntouched) {
    // A pure white disc with no jitter and alpha 1 throughout.
    const Picture source = disc_on_grey(0.25f, 3, 0.0f, 1.0f, Rgba{1, 1, 1, 1});
    const Picture out = run(small_state(), source, nullptr, false).output;

    // Inside the white disc nothing changes.
    for (int y = 21; y <= 39; ++y)
        for (int x = 31; x <= 49; ++x)
            if ((x - 40) * (x - 40) + (y - 30) * (y - 30) <= 81)
                for (int i = 0; i < 4; ++i) ASSERT_NEAR(out.at(x, y)[i], source.at(x, y)[i], 1e-6f) << x << "," << y;

    // Along the row through the centre, to the right of the disc (edge at x = 49).
    int red_reach = 0, green_reach = 0;
    // Row 30 to the right of the disc, whose edge is at x = 49.
    for (int x = 50; x < W; ++x) {
        const float dr = out.at(x, 30)[0] - source.at(x, 30)[0];
        const float dg = out.at(x, 30)[1] - source.at(x, 30)[1];
        EXPECT_GE(dr, -1e-6f) << x;
        EXPECT_GE(dr + 1e-6f, dg) << x;  // red glows at least as much as green
        // Each reach is the last x where that channel's glow exceeds 2e-3.
        if (dr > 2e-3f) red_reach = x;
        if (dg > 2e-3f) green_reach = x;
    }
    EXPECT_GT(red_reach, 52);
    EXPECT_GT(red_reach, green_reach);
    EXPECT_GT(out.at(51, 30)[0] - source.at(51, 30)[0], 0.02f);

    // Blue never drops at blue compensation 0, and away from the disc's rim it stays as it was
    // while red still glows there.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_GE(out.at(x, y)[2], source.at(x, y)[2] - 1e-6f) << x << "," << y;
    // From x = 54 to red's reach blue must be unchanged to 1e-6.
    for (int x = 54; x <= red_reach; ++x) EXPECT_NEAR(out.at(x, 30)[2], source.at(x, 30)[2], 1e-6f) << x;

    // Blue compensation 1 pulls blue down where red glows.
    State compensated = small_state();
    // Blue compensation 100 maps to the full pull on blue.
    compensated.halation_options.blue_compensation.value = 100;
    const Picture pulled = run(compensated, source, nullptr, false).output;
    // Just beside the disc, where red glows, blue drops by more than 1e-3.
    EXPECT_LT(pulled.at(52, 30)[2], source.at(52, 30)[2] - 1e-3f);
}

TEST(HalationKernel, AlphaIsKept) {
    Picture source = disc_on_grey(0.25f, 9, 0.04f, 0.35f);
    // Row 10 gets an alpha ramp x / 96, from 0 at the left edge to 1 at the right.
    for (int x = 0; x < W; ++x) source.pixels[(static_cast<std::size_t>(10) * W + x) * 4 + 3] = x / 96.0f;
    for (const bool mask_view : {false, true}) {
        State state = small_state();
        state.halation_options.mask_view.mode = mask_view;
        const Picture out = run(state, source, nullptr, false).output;
        // Exact equality for every alpha, in both modes.
        for (std::size_t i = 3; i < out.pixels.size(); i += 4) ASSERT_EQ(out.pixels[i], source.pixels[i]) << i / 4;
    }
}

TEST(HalationKernel, OpacityZeroGivesTheSourceAndInMaskViewBlack) {
    const Picture source = disc_on_grey(0.25f, 4, 0.04f, 0.5f);
    State state = small_state();
    state.halation_options.opacity.value = 0;
    const Picture out = run(state, source, nullptr, false).output;
    // Exact: at opacity 0 the layer pass returns the input.
    EXPECT_EQ(out.pixels, source.pixels);

    state.halation_options.mask_view.mode = true;
    const Picture black = run(state, source, nullptr, false).output;
    // In mask view at opacity 0 the added part is 0 in every colour channel while alpha stays the
    // source's.
    for (std::size_t i = 0; i < black.pixels.size(); ++i)
        ASSERT_EQ(black.pixels[i], i % 4 == 3 ? source.pixels[i] : 0.0f) << i;
}

TEST(HalationKernel, MaskViewShowsTheAddedGlowAlone) {
    const Picture source = disc_on_grey(0.25f, 6, 0.04f, 0.7f);
    State state = small_state();
    const Picture normal = run(state, source, nullptr, false).output;
    state.halation_options.mask_view.mode = true;
    const Picture view = run(state, source, nullptr, false).output;
    // The expected view is the normal output minus the source, clamped to [0, 1], with the
    // source's alpha.
    Picture expected = channel_diff(normal, source);
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        expected.pixels[i] = i % 4 == 3 ? source.pixels[i] : std::clamp(expected.pixels[i], 0.0f, 1.0f);
    expect_pictures_close(view, expected, 1e-6f, "mask view");
    float glow = 0.0f;
    // The largest red in the view must exceed 0.05, so a view of all zeros fails.
    for (std::size_t i = 0; i < view.pixels.size(); i += 4) glow = std::max(glow, view.pixels[i]);
    EXPECT_GT(glow, 0.05f);
}

TEST(HalationKernel, OverscanMaskScalesTheGlowUnlessItIsALine) {
    const Picture source = disc_on_grey(0.25f, 8, 0.04f);
    const State state = small_state();
    const Picture plain = run(state, source, nullptr, false).output;

    // Zero everywhere: no glow at all.
    const Picture zero = run(state, source, test::upload(Picture(5, 4, Rgba{0, 0, 0, 0})), false).output;
    EXPECT_EQ(zero.pixels, source.pixels);

    // Half: half the glow.
    const Picture half = run(state, source, test::upload(Picture(7, 3, Rgba{0.5f, 0.5f, 0.5f, 0.5f})), false).output;
    Picture expected = source;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        if (i % 4 != 3) expected.pixels[i] += 0.5f * (plain.pixels[i] - source.pixels[i]);
    expect_pictures_close(half, expected, 1e-5f, "half mask");

    // A mask one pixel high or wide is ignored.
    for (const auto& size : {std::pair<int, int>{1, 9}, std::pair<int, int>{9, 1}}) {
        const Picture line = run(state, source, test::upload(Picture(size.first, size.second, Rgba{0, 0, 0, 0})),
                                 false).output;
        EXPECT_EQ(line.pixels, plain.pixels) << size.first << "x" << size.second;
    }
}

TEST(HalationKernel, AStandInOverscanMaskIsMadeOnceAndKept) {
    auto source = test::upload(disc_on_grey());
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    HalationKernel kernel(test::shared_env().queue, small_state(), source, destination, true);
    // Before the first process the kernel holds no overscan mask.
    EXPECT_FALSE(kernel.get_overscan_mask());
    kernel.process();
    // After processing, the kernel holds a 1 x 1 mask in the source's pixel format.
    const auto stand_in = kernel.get_overscan_mask();
    ASSERT_TRUE(stand_in);
    EXPECT_EQ(stand_in->get_width(), 1u);
    EXPECT_EQ(stand_in->get_height(), 1u);
    EXPECT_EQ(stand_in->get_pixel_format(), source->get_pixel_format());
    kernel.process();
    // Pointer identity: a second process keeps the same mask object.
    EXPECT_EQ(kernel.get_overscan_mask(), stand_in);
    // The mixin itself is never written by the halation kernel.
    EXPECT_FALSE(static_cast<OverscanMask&>(kernel).get_mask());
}

TEST(HalationKernel, WithoutASourceItThrowsAndWritesNothing) {
    const Picture marker(W, H, Rgba{0.125f, 0.25f, 0.5f, 1.0f});
    auto destination = test::upload(marker);
    // A null source, with a destination already holding a marker picture.
    HalationKernel kernel(test::shared_env().queue, small_state(), nullptr, destination, true);
    try {
        kernel.process();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The exact message the bilinear resample throws.
        EXPECT_STREQ(e.what(), "get_encoder_size must be defined for kernel: kernel_bilinear");
    }
    // The destination still holds the marker, so nothing was written before the throw.
    EXPECT_EQ(test::download(destination).pixels, marker.pixels);
    // Without a source the work description is 0 x 0.
    const TextureDesc empty = kernel.get_work_size();
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 0u);
}

TEST(HalationKernel, WorkDescriptionOfLargeFrames) {
    // Only allocated, never processed: the sizes and radii come from the description.
    struct Case {
        std::uint64_t width, height, work_width, work_height;
    };
    // 3840 x 2160 reduces to 1920 x 1080, while frames of 1080 rows or fewer keep their size.
    for (const Case& c : {Case{1920, 1080, 1920, 1080}, Case{3840, 2160, 1920, 1080}, Case{1280, 720, 1280, 720}}) {
        TextureDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        desc.pixel_format = TextureDesc::rgba32float;
        auto source = TextureHolder::Make(test::shared_env().queue, desc);
        // No destination is needed, as the kernel is never processed.
        HalationKernel kernel(test::shared_env().queue, State(), source, nullptr, true);
        const TextureDesc work = kernel.get_work_size();
        EXPECT_EQ(work.width, c.work_width);
        EXPECT_EQ(work.height, c.work_height);
        EXPECT_EQ(work.pixel_format, TextureDesc::rgba16float);
        // Work textures are half float and have no host access.
        EXPECT_EQ(work.mem_flags, MemFlags::host_no_access);
    }
}

TEST(HalationKernel, ThinFramesStillGetAWorkPixel) {
    // 3 x 97 at basic_size 20: the width truncates to 0 and is kept at 1.
    Picture source(3, 97, Rgba{0.2f, 0.2f, 0.2f, 1.0f});
    // A white band on rows 40..49 gives the thin frame something to glow from.
    for (int y = 40; y < 50; ++y)
        for (int x = 0; x < 3; ++x) source.set(x, y, Rgba{1, 1, 1, 1});
    State state = small_state();
    state.halation_options.basic_size = 20.0f;
    const Outcome r = run(state, source);
    EXPECT_EQ(r.stages.at(Stage::resampled).resampled.width, 1);
    // The height follows basic_size: 20 rows.
    EXPECT_EQ(r.stages.at(Stage::resampled).resampled.height, 20);
    for (float v : r.output.pixels) ASSERT_TRUE(std::isfinite(v));
    expect_pictures_close(r.output, layer_reference(source, r.stages.at(Stage::re_smoothed), state), 2e-5f, "thin frame");
}

TEST(HalationKernel, EqualOrCrossedExposureLevelsGiveAHardStepNotNaN) {
    // Flat grey at exactly the level: smoothstep(0.5, 0.5, 0.5) would be 0 / 0.
    Picture source = disc_on_grey(0.5f, 2, 0.0f);
    struct Case {
        const char* what;
        float low, high;
    };
    // Crossed: low 0.9 above high 0.2.
    for (const Case& c : {Case{"equal", 0.5f, 0.5f}, Case{"crossed", 0.9f, 0.2f}}) {
        State state = small_state();
        // The reference takes c.low and c.high directly, so the record must map to exactly these
        // levels.
        state.halation_options.exposure.low = {50.0f, 0.0f, 100.0f, c.low, c.low};
        state.halation_options.exposure.high = {50.0f, 0.0f, 100.0f, c.high, c.high};
        const Outcome r = run(state, source);
        expect_pictures_close(r.stages.at(Stage::mask).mask, mask_reference(source, 63, 40, c.low, c.high), 1e-3f, c.what);
        for (float v : r.output.pixels) ASSERT_TRUE(std::isfinite(v)) << c.what;
    }
}

TEST(HalationKernel, ColoursBelowBlackStayFinite) {
    // Negative channels (out-of-gamut input) must not turn the powers of the layer pass into NaN.
    Picture source = disc_on_grey(0.25f, 12, 0.04f);
    // A band at x 55..79 with red at -0.3 and blue at -0.1.
    for (int y = 0; y < H; ++y)
        for (int x = 55; x < 80; ++x) {
            Rgba c = source.at(x, y);
            c[0] = -0.3f;
            c[2] = -0.1f;
            source.set(x, y, c);
        }
    State state = small_state();
    // Global diffusion 100 gives the scattering mix its full weight, so the layer pass's powers
    // act on the negative channels.
    state.halation_options.global_diffusion.value = 100;
    const Outcome r = run(state, source);
    for (float v : r.output.pixels) ASSERT_TRUE(std::isfinite(v));
    expect_pictures_close(r.output, layer_reference(source, r.stages.at(Stage::re_smoothed), state), 2e-5f, "below black");
}

TEST(HalationKernel, OptionsSetBetweenRunsTakeEffect) {
    const Picture source = disc_on_grey();
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    HalationKernel kernel(test::shared_env().queue, small_state(), test::upload(source), destination, true);
    kernel.process();
    const Picture first = test::download(destination);
    // The first run must change the picture, or the later equality would prove nothing.
    EXPECT_NE(first.pixels, source.pixels);

    State off = small_state();
    off.halation_options.opacity.value = 0;
    // Opacity 0 set on the same kernel must give back the source exactly on the next process.
    kernel.set_options(off);
    kernel.process();
    EXPECT_EQ(test::download(destination).pixels, source.pixels);
}

} // namespace
} // namespace quenatix
