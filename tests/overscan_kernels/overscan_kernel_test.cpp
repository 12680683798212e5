// The whole overscan kernel: what it does when no frame can be drawn, a frame for every built-in
// format, gate shape and perforation mode, turned film, the viewport road, the mask it publishes, and
// where the picture lands against the window's centre and the offsets, flipped and turned.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "gpu_core/cl_env.h"
#include "overscan/gate_formats.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "overscan/kernels/overscan_kernel.h"
#include "processor/kernels/vignette.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

const void* queue() { return test::shared_env().queue; }

Picture ramp(int w, int h) {
    Picture p(w, h, Rgba{0, 0, 0, 1});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = static_cast<float>(x) / (w - 1);
            p.set(x, y, {v, 0.5f * v + 0.25f * static_cast<float>(y) / (h - 1), 1.0f - v, 1.0f});
        }
    return p;
}

State overscan_state(const char* id = "film_gates_academy_super_35mm_137") {
    State s;
    s.overscan.present = true;
    s.overscan.enabled = true;
    s.overscan.id = id;
    s.vignette_options.present = true;
    s.vignette_options.enabled = false;
    return s;
}

struct Frame {
    Picture out;
    std::shared_ptr<TextureHolder> mask;
    std::vector<int> calls;  // listener ids in call order
};

Frame render(const State& s, const Picture& source, const std::shared_ptr<Viewport>& viewport = nullptr) {
    const auto destination = test::upload(Picture(source.width, source.height, Rgba{0, 0, 0, 0}));
    OverscanKernel kernel(queue(), s, test::upload(source), destination, true);
    if (viewport) kernel.set_viewport(viewport);
    Frame frame;
    for (int id : {1, 2})
        kernel.add_mask_listener([&frame, &kernel, id] {
            EXPECT_TRUE(kernel.OverscanMask::get_mask()) << "the mask is stored before the listeners run";
            frame.calls.push_back(id);
        });
    kernel.process();
    frame.out = test::download(destination);
    frame.mask = kernel.OverscanMask::get_mask();
    return frame;
}

TEST(OverscanKernel, WithoutAFrameItCopiesOrVignettesAndPublishesNothing) {
    struct Case {
        const char* name;
        bool enabled;
        const char* id;
        bool vignette;
    };
    const Case cases[] = {
        {"disabled", false, "film_gates_academy_super_35mm_137", false},
        {"disabled, vignette on", false, "film_gates_academy_super_35mm_137", true},
        {"unknown format", true, "film_gates_imax_70mm", false},
        {"unknown format, vignette on", true, "film_gates_imax_70mm", true},
    };
    const Picture source = test::noise(37, 23, 21, -0.1f, 1.4f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s = overscan_state(c.id);
        s.overscan.enabled = c.enabled;
        s.vignette_options.enabled = c.vignette;
        s.vignette_options.exposure.value = -1.5f;
        const Frame frame = render(s, source);
        EXPECT_TRUE(frame.calls.empty());
        EXPECT_FALSE(frame.mask);
        if (!c.vignette) {
            EXPECT_EQ(frame.out.pixels, source.pixels);
            continue;
        }
        const auto expected = test::upload(Picture(37, 23, Rgba{0, 0, 0, 0}));
        VignetteKernel(queue(), s, test::upload(source), expected, true).process();
        EXPECT_EQ(frame.out.pixels, test::download(expected).pixels);
        EXPECT_NE(frame.out.pixels, source.pixels);
    }
}

// What every drawn frame shows: the source's size, the listeners once each in order, a mask of the
// source's size that is 1 away from the strips. The pixel checks run as plain loops that report the first
// offending pixel: an assertion per pixel would be most of the test's time.
void expect_drawn(const Frame& frame, const Picture& source, bool strips, bool turned = false) {
    EXPECT_EQ(frame.out.width, source.width);
    EXPECT_EQ(frame.out.height, source.height);
    EXPECT_EQ(frame.calls, (std::vector<int>{1, 2}));
    ASSERT_TRUE(frame.mask);
    const Picture mask = test::download(frame.mask);
    ASSERT_EQ(mask.width, source.width);
    ASSERT_EQ(mask.height, source.height);
    const auto not_finite = std::find_if(frame.out.pixels.begin(), frame.out.pixels.end(),
                                         [](float v) { return !std::isfinite(v); });
    ASSERT_EQ(not_finite, frame.out.pixels.end()) << "value " << (not_finite - frame.out.pixels.begin());
    float lowest = 1.0f;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            const Rgba m = mask.at(x, y);
            if (!(m[0] >= 0.0f && m[0] <= 1.0f) || m[0] != m[1] || m[3] != 1.0f)
                FAIL() << "mask at " << x << ", " << y << ": " << m[0] << " " << m[1] << " " << m[2] << " " << m[3];
            lowest = std::min(lowest, m[0]);
        }
    // Strips run along the film: the middle column (the middle row of turned film) is clear of them.
    if (turned) {
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, mask.height / 2)[0] != 1.0f) FAIL() << "strip in the middle row at " << x;
    } else {
        for (int y = 0; y < mask.height; ++y)
            if (mask.at(mask.width / 2, y)[0] != 1.0f) FAIL() << "strip in the middle column at " << y;
    }
    if (strips)
        EXPECT_LT(lowest, 0.5f);
    else
        EXPECT_EQ(lowest, 1.0f);
}

class EveryFormat : public ::testing::TestWithParam<std::size_t> {};

// An odd size well below full HD: the strips and the clear middle show as well, and the sweep of 84
// frames takes little more than decoding its gate images.
TEST_P(EveryFormat, DrawsEveryShapeAndPerforationMode) {
    const gate_formats::FormatSpec& format = gate_formats::formats[GetParam()];
    const Picture source = ramp(641, 361);
    for (std::size_t shape = 0; shape < gate_formats::shape_count; ++shape)
        for (std::int32_t mode : {0, 1, 2}) {
            State s = overscan_state(format.id);
            s.overscan.gate_shape_id = GetParam() == gate_formats::super_16mm && shape == 1
                                           ? gate_formats::super_16mm_sharp_id
                                           : gate_formats::shape_ids[shape];
            s.overscan.perforation_mode = mode;
            SCOPED_TRACE(s.overscan.gate_shape_id + " mode " + std::to_string(mode));
            expect_drawn(render(s, source), source, mode != 2);
        }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, ::testing::Range<std::size_t>(0, gate_formats::format_count));

TEST(OverscanKernel, TurnedFilmAndTheViewportKeepTheSourceSize) {
    const Picture source = ramp(161, 91);
    State s = overscan_state();
    s.overscan.film_orientation = 1;
    const Frame turned = render(s, source);
    expect_drawn(turned, source, true, true);
    // Turned back the way it was turned: the ramp still rises to the right and downwards.
    EXPECT_LT(turned.out.at(60, 45)[0], turned.out.at(100, 45)[0]);
    EXPECT_LT(turned.out.at(80, 35)[1], turned.out.at(80, 55)[1]);

    s.overscan.film_orientation = 0;
    auto viewport = std::make_shared<Viewport>();
    viewport->origin = {0.25f, 0.2f};
    viewport->extent = {0.5f, 0.6f};
    expect_drawn(render(s, source, viewport), source, false);
}

TEST(OverscanKernel, TheVignetteRunsInsideTheFrame) {
    const Picture source = ramp(161, 91);
    State s = overscan_state();
    s.overscan.gate_shape_id = "film_gate_empty";
    s.overscan.perforation_mode = 2;
    const Frame plain = render(s, source);
    s.vignette_options.enabled = true;
    s.vignette_options.exposure.value = -2.0f;
    const Frame vignetted = render(s, source);
    // Darker towards the corners of the picture, the centre nearly as it was.
    const Rgba corner_plain = plain.out.at(20, 15), corner = vignetted.out.at(20, 15);
    EXPECT_LT(corner[0] + corner[1] + corner[2], corner_plain[0] + corner_plain[1] + corner_plain[2]);
}

TEST(OverscanKernel, LeftoversOfFreedTexturesDoNotReachTheMask) {
    // A new texture may come back holding what a freed one held; the mask pass reads the texture it
    // writes, so NaNs there would spread into the published mask.
    const Picture source = ramp(97, 55);
    const std::vector<float> nan(97 * 55 * 4, std::nanf(""));
    {
        std::vector<std::shared_ptr<TextureHolder>> freed;
        for (int i = 0; i < 16; ++i) freed.push_back(test::make_picture(test::shared_env(), 97, 55, nan));
    }
    const Frame frame = render(overscan_state(), source);
    ASSERT_TRUE(frame.mask);
    for (float v : test::download(frame.mask).pixels) ASSERT_FALSE(std::isnan(v));
}

// --- where the picture lands ---------------------------------------------------------------------

// A format's frame and picture window, in pixels of its images, as the gate table gives them.
struct Figures {
    float width, height, x0, x1, y0, y1;
    float centre_x() const { return (x0 + x1) * 0.5f / width; }
    float centre_y() const { return (y0 + y1) * 0.5f / height; }
};
const Figures super_8mm{4096, 2254, 780, 3640, 50, 2204};
const Figures super_16mm{4420, 2254, 580, 4260, 50, 2204};

// The scale at which the window covers `size` in both directions, enlarged for an off-centre window.
float fit_scale(const Figures& f, float size_w, float size_h, float reference_w) {
    const float r = size_w / reference_w;
    const float by_width = size_w / ((f.x1 - f.x0) * r), by_height = size_h / ((f.y1 - f.y0) * r);
    const float dx = 1 + std::sqrt(std::fabs(f.centre_x() - 0.5f));
    const float dy = 1 + std::sqrt(std::fabs(f.centre_y() - 0.5f));
    return std::max(by_width, by_height) * std::max(dx, dy);
}

float share(const states::RangedOption& o) { return (o.value - o.min) / (o.max - o.min); }
float mapped(const states::RangedOption& o) { return o.target_min + (o.target_max - o.target_min) * share(o); }

// The picture's shift and zoom inside a w x h work texture (the turned source for turned film).
struct Placement {
    float x, y, zoom;
};
Placement place(const Figures& f, const states::Overscan& ov, int w, int h) {
    const float window_w = f.x1 - f.x0, window_h = f.y1 - f.y0;
    const float fit = fit_scale(f, w, h, window_w);
    const float sc = 1 + (fit - 1) * share(ov.scale);
    const float zoom_fit = fit_scale(f, window_w, window_h, static_cast<float>(w));
    const float t = zoom_fit > 0 ? std::min(zoom_fit, 1 / zoom_fit) : 1;
    const float zoom = 1 + (t - 1) * (1 - share(ov.lens_zoom));
    float ox = mapped(ov.offset_x), oy = mapped(ov.offset_y);
    // Turned film: the offsets act along the turned axes.
    if (ov.film_orientation == 1) std::swap(ox, oy);
    const float cx = (f.centre_x() - 0.5f) * (ov.flip ? -1.0f : 1.0f);
    return {cx * (fit - sc) / (fit - 1) + ox, f.centre_y() - 0.5f + oy, zoom};
}

// The picture moved by the shift (right and down for positive x and y) and scaled by zoom about the
// centre, opaque black where it does not reach.
Picture placed(const Picture& source, const Placement& p) {
    const int W = source.width, H = source.height;
    Picture out(W, H, Rgba{0, 0, 0, 1});
    for (int gy = 0; gy < H; ++gy)
        for (int gx = 0; gx < W; ++gx) {
            const float px = (static_cast<float>(gx) / (W - 1) - 0.5f - p.x) / p.zoom + 0.5f;
            const float py = (static_cast<float>(gy) / (H - 1) - 0.5f - p.y) / p.zoom + 0.5f;
            const int tx = static_cast<int>(px * W), ty = static_cast<int>(py * H);
            if (tx >= 0 && tx < W && ty >= 0 && ty < H) out.set(gx, gy, test::linear_normalized(source, px, py));
        }
    return out;
}

// A quarter turn counter-clockwise: the top row is the rightmost column.
Picture turned_left(const Picture& p) {
    Picture out(p.height, p.width, Rgba{0, 0, 0, 0});
    for (int j = 0; j < out.height; ++j)
        for (int i = 0; i < out.width; ++i) out.set(i, j, p.at(p.width - 1 - j, i));
    return out;
}

// The rows of a w x h work texture that the (clear) gate frame covers: the frame takes s times the
// work's width at the format's aspect and is centred; where it is shorter, the rows above and below
// are tiled from it. s is the scale option mapped onto [1, the fit of the whole frame].
std::pair<int, int> framed_rows(const Figures& f, const states::Overscan& ov, int w, int h) {
    const float s = 1 + (fit_scale(f, w, h, f.width) - 1) * share(ov.scale);
    const int gate_h = static_cast<int>(std::floor(w / f.width * f.height * s));
    if (gate_h >= h) return {0, h};
    const int top = (h - gate_h) / 2;
    return {top, top + gate_h};
}

TEST(OverscanKernel, ThePictureLandsWhereTheWindowAndTheOffsetsPutIt) {
    // A clear gate and no strips: the framed rows show the placed picture itself. The Super 16mm and
    // Super 8mm windows sit well right of the frame's centre, so their correction shows.
    struct Case {
        const char* name;
        const char* id;
        const Figures& figures;
        int w, h;
        float offset_x, offset_y;  // slider values
        bool flip;
        std::int32_t orientation;
        float scale, lens_zoom;  // slider values
    };
    const Case cases[] = {
        {"offset right and up", "film_gates_super_16mm_166", super_16mm, 61, 35, 20, -10, false, 0, 0, 100},
        {"flipped", "film_gates_super_16mm_166", super_16mm, 61, 35, 20, -10, true, 0, 0, 100},
        {"turned", "film_gates_super_16mm_166", super_16mm, 35, 61, 20, -10, false, 1, 0, 100},
        {"turned and flipped", "film_gates_super_16mm_166", super_16mm, 35, 61, 20, -10, true, 1, 0, 100},
        {"scaled, zoomed out, flipped", "film_gates_super_8mm_133", super_8mm, 61, 35, -30, 25, true, 0, 40, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s = overscan_state(c.id);
        s.overscan.gate_shape_id = "film_gate_empty";
        s.overscan.perforation_mode = 2;
        s.overscan.offset_x.value = c.offset_x;
        s.overscan.offset_y.value = c.offset_y;
        s.overscan.flip = c.flip;
        s.overscan.film_orientation = c.orientation;
        s.overscan.scale.value = c.scale;
        s.overscan.lens_zoom.value = c.lens_zoom;

        Picture source = test::noise(c.w, c.h, 31);
        for (std::size_t i = 3; i < source.pixels.size(); i += 4) source.pixels[i] = 1.0f;
        const Frame frame = render(s, source);
        expect_drawn(frame, source, false, c.orientation == 1);

        // The work texture: the source, turned for turned film; the output is it turned back.
        const bool turned = c.orientation == 1;
        const Picture work = turned ? turned_left(source) : source;
        const Placement p = place(c.figures, s.overscan, work.width, work.height);
        const Picture expected = placed(work, p);
        const auto [first_row, end_row] = framed_rows(c.figures, s.overscan, work.width, work.height);
        int compared = 0, failures = 0;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) {
                const int wx = turned ? y : x, wy = turned ? source.width - 1 - x : y;
                // A row of slack at the frame's edges, where its size is rounded.
                if (wy <= first_row || wy >= end_row - 1) continue;
                ++compared;
                const Rgba got = frame.out.at(x, y), want = expected.at(wx, wy);
                bool close = true;
                for (int i = 0; i < 4; ++i) close = close && std::fabs(got[i] - want[i]) <= 2e-4f;
                if (!close && ++failures <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": got " << got[0] << " " << got[1] << " " << got[2]
                                  << " " << got[3] << ", expected " << want[0] << " " << want[1] << " " << want[2]
                                  << " " << want[3];
            }
        EXPECT_EQ(failures, 0) << "of " << compared;
        EXPECT_GT(compared, source.width * source.height / 3);
    }
}

TEST(OverscanKernel, CentreCorrectionShare) {
    EXPECT_EQ(OverscanKernel::centre_correction_share(1.8f, 1.0f), 1.0f);
    EXPECT_EQ(OverscanKernel::centre_correction_share(1.8f, 1.8f), 0.0f);
    EXPECT_FLOAT_EQ(OverscanKernel::centre_correction_share(2.0f, 1.5f), 0.5f);
    // A format that fits at scale 1 has no range: the correction applies in full, never 0/0.
    EXPECT_EQ(OverscanKernel::centre_correction_share(1.0f, 1.0f), 1.0f);
}

} // namespace
} // namespace quenatix
