// The vignette kernel against a CPU computation of its falloff: settings, the region of interest
// from the viewport record and its fallback, the film-gate shift, thin frames and opacity 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "bloom_support.h"
#include "processor/kernels/vignette.h"

namespace quenatix {
namespace {

using test::expect_pictures_close;
using test::Picture;
using test::Rgba;

// Compares the vignette kernel with a CPU version of its falloff. vignette_reference recomputes
// every pixel from the vignette::Arguments that vignette::arguments builds from the record, and
// run_vignette runs VignetteKernel into a texture filled with -9. The tests sweep settings,
// roundness in pixels, a region of interest from the viewport and the fallback for unusable ones,
// opacity 0 as an exact identity, the film-gate shift through a raw kernel with hand-set
// arguments, and frames one pixel thin. smoothstep_ref is the Hermite step 3t² − 2t³, with t
// clamped to 0..1.
float smoothstep_ref(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// "kernel_vignette" for every pixel of a w x h frame.
Picture vignette_reference(const Picture& in, const vignette::Arguments& a) {
    const float W = static_cast<float>(in.width), H = static_cast<float>(in.height);
    float min_x = a.roi_min[0], min_y = a.roi_min[1], max_x = a.roi_max[0], max_y = a.roi_max[1];
    // A region is used only if it has positive size and lies within 0..1; NaN fails every
    // comparison, so it falls back to the whole frame too.
    const bool valid = max_x - min_x > 0 && max_y - min_y > 0 && min_x >= 0 && min_y >= 0 && max_x <= 1 && max_y <= 1;
    if (!valid) min_x = min_y = 0, max_x = max_y = 1;
    const float sx = max_x - min_x, sy = max_y - min_y;
    // The 1e-8 floors keep a degenerate region from dividing by zero.
    const float roi_w = std::max(sx, 1e-8f), roi_h = std::max(sy, 1e-8f);
    // fx puts x distances in units of the region's height: for the whole 48 x 27 frame it is 48 /
    // 27 ≈ 1.78. A positive ratio widens x by 1 + ratio, and a negative one stretches y by 1 -
    // ratio instead.
    const float fx = ((roi_h * W) / std::max(roi_w * H, 1e-8f)) * (a.ratio < 0 ? 1.0f : 1.0f + a.ratio);
    const float fy = a.ratio < 0 ? 1.0f - a.ratio : 1.0f;
    Picture out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // u and v are the pixel centre's coordinates in the full frame, mapped through the
            // region.
            const float u = min_x + px / W * sx, v = min_y + py / H * sy;
            float cx = a.center[0] * fx, cy = a.center[1] * fy;
            const float h_full = H / roi_h;
            // y_full is the row within the full-frame height H / roi_h. Rows above gate_offset_y
            // move the centre up by the gate's height plus border in those units, and rows from
            // the gate's end on move it down.
            const float y_full = py / std::max(roi_h, 1e-8f) + min_y * h_full;
            const float shift = (static_cast<float>(a.gate_height + a.gate_border_y) / std::max(h_full, 1e-8f)) * fy;
            if (y_full < static_cast<float>(a.gate_offset_y))
                cy -= shift;
            else if (y_full >= static_cast<float>(a.gate_height + a.gate_offset_y))
                cy += shift;
            const float d = std::hypot(u * fx - cx, v * fy - cy);
            const float w = smoothstep_ref(a.start, a.end, d);
            const Rgba c = in.at(x, y);
            Rgba rgb = c;
            // The weight w moves each channel from its value toward the value times 2^exposure;
            // alpha is untouched.
            for (int i = 0; i < 3; ++i) rgb[i] = c[i] + (c[i] * std::exp2(a.exposure) - c[i]) * w;
            out.set(x, y, test::blend(c, rgb, 0, Rgba{a.opacity, a.opacity, a.opacity, a.opacity}));
        }
    return out;
}

Picture run_vignette(const State& state, const Picture& source, const std::shared_ptr<Viewport>& viewport = nullptr) {
    // A fill of -9 makes any pixel the kernel leaves unwritten stand out.
    auto destination = test::upload(Picture(source.width, source.height, Rgba{-9, -9, -9, -9}));
    VignetteKernel kernel(test::shared_env().queue, state, test::upload(source), destination, true);
    kernel.set_viewport(viewport);
    kernel.process();
    return test::download(destination);
}

Picture fixture(int w, int h, unsigned seed) {
    Picture p = test::noise(w, h, seed, 0.05f, 1.0f);
    // Alpha is moved into 0.4..1.
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = 0.4f + 0.6f * p.pixels[i];
    return p;
}

TEST(VignetteKernel, MatchesTheCpuFalloffAcrossSettings) {
    struct Case {
        const char* what;
        void (*apply)(states::Vignette&);
    };
    const Case cases[] = {
        {"defaults", [](states::Vignette&) {}},
        {"mask view", [](states::Vignette& o) { o.mask_view.mode = true; }},
        {"ratio -100", [](states::Vignette& o) { o.ratio.value = -100; }},
        {"ratio 100", [](states::Vignette& o) { o.ratio.value = 100; }},
        {"off centre, radius 30, softness 20", [](states::Vignette& o) {
             o.position.coord = {0.2f, -0.6f};
             o.gradient.middle.value = 30;
             o.gradient.half_width.value = 20;
         }},
        {"brightening at half opacity", [](states::Vignette& o) {
             o.exposure.value = 1.5f;
             o.opacity.value = 50;
             o.gradient.middle.value = 10;
         }},
    };
    // A wide frame: the circle factor W / H makes the falloff round in pixels.
    const Picture source = fixture(48, 27, 1);
    for (const Case& c : cases) {
        State state;
        c.apply(state.vignette_options);
        // The arguments come from the same record and width that the kernel gets, so reference and
        // kernel read the same numbers.
        const vignette::Arguments a = vignette::arguments(state.vignette_options, nullptr, 48);
        expect_pictures_close(run_vignette(state, source), vignette_reference(source, a), 2e-5f, c.what);
    }
}

TEST(VignetteKernel, DarkensTowardsTheEdgesRoundInPixels) {
    State state;
    // Radius 20 and softness 10 put the edges at 0.1 and 0.3. The corner lies beyond 0.3 and gets
    // the full two stops: 0.5 × 2^-2 = 0.125.
    state.vignette_options.gradient.middle.value = 20;
    state.vignette_options.gradient.half_width.value = 10;
    state.vignette_options.exposure.value = -2.0f;
    const Picture grey(49, 25, Rgba{0.5f, 0.5f, 0.5f, 1.0f});
    const Picture out = run_vignette(state, grey);
    EXPECT_NEAR(out.at(24, 12)[0], 0.5f, 1e-6f);      // centre untouched
    EXPECT_NEAR(out.at(0, 0)[0], 0.125f, 1e-6f);      // corner two stops down
    // The same distance in pixels left and up from the centre gives the same darkening.
    EXPECT_NEAR(out.at(24 - 5, 12)[0], out.at(24, 12 - 5)[0], 1e-5f);
    // 5 pixels is 5 / 25 = 0.2 height units on either axis, halfway between the edges, so w = 0.5
    // and the value falls between the centre and corner values.
    EXPECT_LT(out.at(24 - 5, 12)[0], 0.45f);
    EXPECT_GT(out.at(24 - 5, 12)[0], 0.2f);
}

TEST(VignetteKernel, RegionOfInterestFromTheViewport) {
    State state;
    state.vignette_options.gradient.middle.value = 25;
    state.vignette_options.gradient.half_width.value = 15;
    const Picture source = fixture(31, 21, 2);
    auto viewport = std::make_shared<Viewport>();
    viewport->origin = {0.25f, 0.1f};
    viewport->extent = {0.5f, 0.6f};
    const vignette::Arguments a = vignette::arguments(state.vignette_options, viewport.get(), 31);
    const Picture out = run_vignette(state, source, viewport);
    expect_pictures_close(out, vignette_reference(source, a), 2e-5f, "region of interest");
    // The viewport must change the result, or the region would go unchecked.
    EXPECT_NE(out.pixels, run_vignette(state, source).pixels);
}

TEST(VignetteKernel, AnUnusableRegionFallsBackToTheWholePicture) {
    State state;
    const Picture source = fixture(23, 17, 3);
    const Picture whole = run_vignette(state, source);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Viewport::Pair origin, extent;
    };
    // Each region breaks one validity rule: origin below 0, origin plus extent past 1, zero width,
    // negative width, or NaN.
    const Case cases[] = {
        {"below 0", {-0.1f, 0.0f}, {0.5f, 0.5f}}, {"beyond 1", {0.6f, 0.0f}, {0.5f, 1.0f}},
        {"empty", {0.2f, 0.2f}, {0.0f, 0.5f}},    {"reversed", {0.5f, 0.2f}, {-0.2f, 0.5f}},
        {"not a number", {nan, 0.0f}, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        auto viewport = std::make_shared<Viewport>();
        viewport->origin = c.origin;
        viewport->extent = c.extent;
        EXPECT_EQ(run_vignette(state, source, viewport).pixels, whole.pixels) << c.what;
    }
}

TEST(VignetteKernel, OpacityZeroIsAnExactIdentity) {
    // Colours beyond 0..1 as well: the vignette at opacity 0 must not clamp them.
    Picture source = test::noise(29, 19, 4, -0.5f, 2.0f);
    // Alpha cycles through 0, 1/6, …, 1 by position.
    for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = (i % 7) / 6.0f;
    State state;
    state.vignette_options.opacity.value = 0;
    state.vignette_options.exposure.value = -2.0f;
    // Exact equality, with an exposure of -2 that would otherwise darken the picture.
    EXPECT_EQ(run_vignette(state, source).pixels, source.pixels);
}

TEST(VignetteKernel, FilmGateShiftMovesTheCentre) {
    // Not bound by the class (its gate is 0), but part of the kernel: above the gate the centre moves
    // up by the gate's height, below it down.
    const Picture source = fixture(27, 33, 5);
    vignette::Arguments a = vignette::arguments(states::Vignette(), nullptr, 27);
    a.start = 0.1f;
    a.end = 0.4f;
    a.gate_height = 20;
    a.gate_offset_y = 7;
    a.gate_border_y = 3;
    // With 33 rows, gate 20 at offset 7 and border 3: rows 0–6 move the centre up by 23 / 33 ≈
    // 0.70 height units, rows from 27 on move it down, and rows 7–26 keep it.
    auto destination = test::upload(Picture(27, 33, Rgba{0, 0, 0, 0}));
    // A raw kernel pass with vignette::bind lets the hand-set gate fields reach the kernel.
    Kernel pass(test::shared_env().queue, "kernel_vignette", test::upload(source), destination, true);
    pass.encoder_hook = [&](CommandEncoder& e) {
        vignette::bind(e, a);
        return texture_size(destination);
    };
    pass.process();
    expect_pictures_close(test::download(destination), vignette_reference(source, a), 2e-5f, "gate shift");
}

TEST(VignetteKernel, ThinFramesStayFinite) {
    State state;
    state.vignette_options.gradient.half_width.value = 0;  // the hard edge
    // Frames one pixel wide, one pixel high, and both, with the hard edge's narrow band.
    for (const auto& size : {std::pair<int, int>{1, 9}, std::pair<int, int>{9, 1}, std::pair<int, int>{1, 1}}) {
        const Picture source = fixture(size.first, size.second, 6);
        const Picture out = run_vignette(state, source);
        // ASSERT stops at the first value that is not finite.
        for (float v : out.pixels) ASSERT_TRUE(std::isfinite(v));
        // The frame's own width goes into the arguments, as run_vignette's kernel would use it.
        const vignette::Arguments a = vignette::arguments(state.vignette_options, nullptr, size.first);
        expect_pictures_close(out, vignette_reference(source, a), 2e-5f, std::to_string(size.first) + "x" +
                                                                   std::to_string(size.second));
    }
}

} // namespace
} // namespace quenatix
