// Frames through the whole chain: what reaches the destination for the registered effect's states,
// against CPU computations of the kernels that run (or, for halation, the kernel run on its own).
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <random>

#include "chain_support.h"
#include "gpu_core/cl_env.h"
#include "processor/film.h"
#include "processor/video/stream_input.h"
#include "state/ranged_option.h"

namespace quenatix {
namespace {

using processor::Film;
// Frame of 97 by 61 pixels. Both discs that frame() draws, at (25,20) and (70,40) with radius 6,
// lie fully inside it.
constexpr int W = 97, H = 61;

// One OpenCL environment for every test in this file. The function-local static creates it on
// first use and keeps it for the rest of the process.
const test::ClEnv& env() {
    static const test::ClEnv e = test::make_cl_env();
    return e;
}

// Fetches the apple_gamma stream space from the video input plugin. Tests that set input.space to
// it give the input and output transforms a curve to apply, which to_working and to_stream
// reproduce on the CPU.
StreamSpace apple_gamma() {
    const processor::video::StreamInputPlugin plugin;
    return plugin.get(plugin.find_by_id("apple_gamma"));
}

// Apple Gamma 2.0: the working space is x^0.9 of the stream, back with x^(10/9); negatives pass.
float to_working(float x) { return x < 0.0f ? x : std::pow(x, 0.9f); }
// Inverse of to_working for non-negative values because the exponents multiply to 1. For example,
// 0.5 goes to 0.5^0.9 ≈ 0.536 and comes back to 0.5.
float to_stream(float x) { return x < 0.0f ? x : std::pow(x, 10.0f / 9.0f); }

// The white-balance rule in single precision.
void white_balance(float* rgb, float t, float g) {
    // Chromaticity x moves away from its fixed starting point with temperature, twice as steeply
    // below zero. t = 0.5 gives 0.31271 − 0.025 = 0.28771, and t = −0.5 gives 0.31271 + 0.05 =
    // 0.36271.
    const float x = t < 0.0f ? 0.31271f - t * 0.1f : 0.31271f - t * 0.05f;
    // y is derived from x by a fixed quadratic, and tint then shifts it by 0.05 per unit of g.
    const float y = 2.87f * x - 3.0f * x * x - 0.27509507f + g * 0.05f;
    // The shifted white point in XYZ, with Y normalised to 1.
    const float X = x / y, Y = 1.0f, Z = (1.0f - x - y) / y;
    const float L = 0.7328f * X + 0.4296f * Y - 0.1624f * Z;
    const float M = -0.7036f * X + 1.6975f * Y + 0.0061f * Z;
    const float S = 0.0030f * X + 0.0136f * Y + 0.9834f * Z;
    // Per-channel gains in cone space: fixed targets divided by the LMS response of the shifted
    // white point.
    const float balance[3] = {0.949237f / L, 1.03542f / M, 1.08728f / S};
    const float to_lms[3][3] = {{3.90405e-1f, 5.49941e-1f, 8.92632e-3f},
                                {7.08416e-2f, 9.63172e-1f, 1.35775e-3f},
                                {2.31082e-2f, 1.28021e-1f, 9.36245e-1f}};
    const float to_rgb[3][3] = {{2.85847e+0f, -1.62879e+0f, -2.48910e-2f},
                                {-2.10182e-1f, 1.15820e+0f, 3.24281e-4f},
                                {-4.18120e-2f, -1.18169e-1f, 1.06867e+0f}};
    float lms[3];
    // Each pixel goes into LMS through to_lms, and each row is then scaled by its gain.
    for (int i = 0; i < 3; ++i)
        lms[i] = (to_lms[i][0] * rgb[0] + to_lms[i][1] * rgb[1] + to_lms[i][2] * rgb[2]) * balance[i];
    // Back to RGB through to_rgb, clamped to [0, 1]. Values outside that range do not survive
    // white balance, unlike the stream transforms, which pass negatives through.
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(to_rgb[i][0] * lms[0] + to_rgb[i][1] * lms[1] + to_rgb[i][2] * lms[2], 0.0f, 1.0f);
}

// Noise over [lo, hi) with a few bright discs, so that halation has highlights to spread.
std::vector<float> frame(int w, int h, unsigned seed, float lo, float hi) {
    // The fixed seed makes each frame repeatable between the render and the CPU reference. Every
    // pixel takes exactly four draws before the disc test, so disc pixels do not shift the
    // sequence.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(lo, hi);
    std::vector<float> p(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* px = &p[(static_cast<std::size_t>(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) px[c] = value(random);
            // Alpha lies in [0.5 + lo/2, 0.5 + hi/2). For lo = −0.5 and hi = 1.5 that is [0.25,
            // 1.25).
            px[3] = 0.5f + 0.5f * value(random);
            for (const auto [cx, cy] : {std::pair{25, 20}, std::pair{70, 40}}) {
                const int dx = x - cx, dy = y - cy;
                // Inside radius 6 (squared distance 36), the colour is overwritten with a
                // near-white highlight, while alpha keeps its random value.
                if (dx * dx + dy * dy <= 36) px[0] = 1.0f, px[1] = 0.98f, px[2] = 0.95f;
            }
        }
    return p;
}

// Runs one Film from a fresh source picture into an empty destination of the same size and returns
// the destination's RGBA floats.
std::vector<float> render(const State& s, const std::vector<float>& pixels, int w = W, int h = H) {
    const auto source = test::make_picture(env(), w, h, pixels);
    const auto destination = test::make_picture(env(), w, h, {});
    Film film(env().queue, s);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    return test::read_picture(destination);
}

// Largest absolute element difference. It walks a's length, so b must be at least that long.
float max_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float m = 0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

// With the input tool off on the registered state, nothing changes the frame. Bit-exact equality
// also shows that negatives and values above 1, taken from [-0.5, 1.5), pass unclamped, whether or
// not the clipping monitor is present.
TEST(FilmFrame, EveryToolOffCopiesTheFrameExactly) {
    const auto pixels = frame(W, H, 1, -0.5f, 1.5f);
    for (bool clipping_present : {true, false}) {
        SCOPED_TRACE(clipping_present);
        State s = test::registered_state();
        s.input.enabled = false;
        s.output.clipping_colors.present = clipping_present;
        const auto out = render(s, pixels);
        ASSERT_EQ(out.size(), pixels.size());
        for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], pixels[i]) << i;
    }
}

// The registered defaults leave white balance on, yet the expectation is plain clamping to [0, 1]
// within 2e-5 on colour, with alpha kept exactly.
TEST(FilmFrame, RegisteredDefaultsClampTheFrameThroughWhiteBalance) {
    const auto pixels = frame(W, H, 2, -0.5f, 1.5f);
    const auto out = render(test::registered_state(), pixels);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i % 4 == 3)
            ASSERT_EQ(out[i], pixels[i]) << i;
        else
            ASSERT_NEAR(out[i], std::clamp(pixels[i], 0.0f, 1.0f), 2e-5f) << i;
    }
}

// Inputs stay non-negative, so the negative pass-through of the curves is not exercised. Values
// above 1 are clamped by white balance in the working space.
TEST(FilmFrame, AnotherInputSpaceWrapsWhiteBalanceInTheColourTransforms) {
    const auto pixels = frame(W, H, 3, 0.0f, 1.2f);
    State s = test::registered_state();
    s.input.space = apple_gamma();
    s.input.wb.temperature.value = 40.0f;
    s.input.wb.tint.value = -25.0f;
    // The sliders are converted by the same mapping the effect uses, so the CPU rule receives the
    // values the kernel does.
    const float t = states::map_ranged_value(s.input.wb.temperature);
    const float g = states::map_ranged_value(s.input.wb.tint);
    const auto out = render(s, pixels);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        float rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = to_working(pixels[i + c]);
        white_balance(rgb, t, g);
        // Reference per pixel: into the working space, white balance, and back to the stream.
        // Alpha must pass unchanged.
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[i + c], to_stream(rgb[c]), 1e-4f) << i / 4 << " ch " << c;
        ASSERT_EQ(out[i + 3], pixels[i + 3]);
    }
}

TEST(FilmFrame, HalationRunsBetweenWhiteBalanceAndTheOutputTransform) {
    const auto pixels = frame(W, H, 4, 0.0f, 0.6f);
    State s = test::registered_state();
    s.input.space = apple_gamma();
    s.input.wb.temperature.value = -30.0f;
    s.halation_options.enabled = true;
    s.halation_options.basic_size = 40.0f;  // a reduced work size, as for full frames
    const auto out = render(s, pixels);

    // The same frame taken into the working space and white-balanced on the CPU, through the halation
    // kernel alone, and back.
    std::vector<float> balanced = pixels;
    // Only temperature is mapped here, and the CPU reference passes tint as 0.
    const float t = states::map_ranged_value(s.input.wb.temperature);
    for (std::size_t i = 0; i < balanced.size(); i += 4) {
        for (int c = 0; c < 3; ++c) balanced[i + c] = to_working(balanced[i + c]);
        white_balance(&balanced[i], t, 0.0f);
    }
    const auto source = test::make_picture(env(), W, H, balanced);
    const auto glow = test::make_picture(env(), W, H, {});
    // The halation kernel alone, run on the CPU-balanced frame, gives the glow expected in the
    // working space. Converting its colour back gives what the whole chain should output, while
    // alpha is left as the kernel wrote it.
    HalationKernel halation(env().queue, s, source, glow, true);
    halation.process();
    auto expected = test::read_picture(glow);
    for (std::size_t i = 0; i < expected.size(); i += 4)
        for (int c = 0; c < 3; ++c) expected[i + c] = to_stream(expected[i + c]);
    // 2e-3 bounds the drift between the all-GPU chain and this mixed CPU and GPU reference, wider
    // than the 1e-4 of the per-pixel checks.
    EXPECT_LT(max_difference(out, expected), 2e-3f);

    // The glow is really there: without halation the frame comes out quite different.
    s.halation_options.enabled = false;
    // The same pixels rendered with halation disabled must differ by more than 0.05 somewhere.
    EXPECT_GT(max_difference(out, render(s, pixels)), 0.05f);
}

TEST(FilmFrame, GlowsThenVignetteInChainOrder) {
    // Bloom with halation (the mixer) or alone, then the vignette: the frame equals the kernels run one
    // after the other on their own.
    const auto pixels = frame(W, H, 7, 0.0f, 0.7f);
    // With halation present, the mixer carries both glows. Without it, the bloom kernel runs
    // alone.
    for (bool halation : {true, false}) {
        SCOPED_TRACE(halation);
        State s = test::registered_state();
        // The input tool is off and both spaces are inactive, so no transform runs. The kernels
        // therefore see raw pixels, and the chain must match the direct run exactly.
        s.input.enabled = false;
        s.input.space_active = s.output.space_active = false;
        s.halation_options.present = halation;
        s.halation_options.enabled = true;
        s.halation_options.basic_size = 40.0f;
        s.bloom_options.present = s.bloom_options.enabled = true;
        s.bloom_options.basic_size = 40.0f;
        s.vignette_options.present = s.vignette_options.enabled = true;
        s.vignette_options.gradient.middle.value = 30.0f;
        const auto out = render(s, pixels);

        const auto source = test::make_picture(env(), W, H, pixels);
        const auto glow = test::make_picture(env(), W, H, {});
        const auto expected = test::make_picture(env(), W, H, {});
        if (halation)
            HalationBloomMixer(env().queue, s, source, glow, true).process();
        else
            FilmBloomKernel(env().queue, s, source, glow, true).process();
        // The vignette reads the glow picture, so the order is glow first, then vignette.
        VignetteKernel(env().queue, s, glow, expected, true).process();
        EXPECT_EQ(out, test::read_picture(expected));
        // Ensures that neither side is a plain copy of the input.
        EXPECT_GT(max_difference(out, pixels), 0.05f);
    }
}

// Input tool off, so only the apple_gamma transforms run around the monitor, whose thresholds are
// set to 0.3 and 0.7.
TEST(FilmFrame, ClippingMonitorRunsInTheWorkingSpace) {
    const auto pixels = frame(W, H, 5, 0.0f, 1.0f);
    State s = test::registered_state();
    s.input.enabled = false;
    s.input.space = apple_gamma();
    s.output.clipping_colors.enabled = true;
    s.output.clipping_colors.low = 0.3f;
    s.output.clipping_colors.high = 0.7f;
    const auto out = render(s, pixels);
    int marked = 0, checked = 0;
    for (std::size_t i = 0; i < out.size(); i += 4) {
        // Base: into the working space and straight back; post: in again, the monitor, out.
        float rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = to_working(to_stream(to_working(pixels[i + c])));
        // Luma with the Rec. 601 weights. For example, grey 0.5 gives 0.5.
        const float l = rgb[0] * 0.299f + rgb[1] * 0.587f + rgb[2] * 0.114f;
        // Pixels within 1e-4 of either threshold are skipped, since float rounding on the device
        // may place them on either side.
        if (std::fabs(l - 0.3f) < 1e-4f || std::fabs(l - 0.7f) < 1e-4f) continue;
        if (l <= 0.3f || l >= 0.7f) {
            // Both ends are inclusive: at or below low marks blue (0,0,1), and at or above high
            // marks red (1,0,0).
            const float mark[3] = {l <= 0.3f ? 0.0f : 1.0f, 0.0f, l <= 0.3f ? 1.0f : 0.0f};
            std::copy(mark, mark + 3, rgb);
            ++marked;
        }
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(out[i + c], to_stream(rgb[c]), 1e-4f) << i / 4 << " ch " << c;
        ASSERT_EQ(out[i + 3], pixels[i + 3]);
        ++checked;
    }
    // At least a tenth of the checked pixels must be marked so the comparison is not vacuous. At
    // most a tenth may be skipped near the thresholds.
    EXPECT_GT(marked, checked / 10);
    EXPECT_GT(checked, W * H * 9 / 10);
}

// A film that keeps its work textures, to see which ones a run made.
class KeptFilm : public Film {
public:
    // keep_work_textures is set in the constructor so that, after process(), get_work_textures
    // still holds the ping and pong textures the run made.
    KeptFilm(const State& s) : Film(env().queue, s) { keep_work_textures = true; }
};

// Reads a half-float texture. The float vector serves as raw storage, an OpenCV header views it as
// w*h*4 16-bit values without copying, and convertTo widens them to 32-bit floats.
std::vector<float> half_to_float(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> raw;
    // The test expects get_contents to return false here.
    EXPECT_FALSE(texture->get_contents(raw));
    const auto desc = texture->get_desc();
    const cv::Mat halves(1, static_cast<int>(desc.width * desc.height * 4), CV_16F, raw.data());
    cv::Mat floats;
    halves.convertTo(floats, CV_32F);
    return std::vector<float>(floats.begin<float>(), floats.end<float>());
}

// A ping texture matching the destination's description is made in every case. A pong texture
// appears only when the destination differs from the source in size or format.
TEST(FilmFrame, DestinationOfAnotherDescriptionIsFilledThroughThePongTexture) {
    const auto pixels = frame(W, H, 6, 0.0f, 1.0f);
    State s = test::registered_state();
    s.input.enabled = false;

    struct Case {
        const char* name;
        int w, h;
        TextureDesc::PixelFormat format;
        bool pong;
    };
    const Case cases[] = {
        {"same description", W, H, TextureDesc::rgba32float, false},
        {"half float", W, H, TextureDesc::rgba16float, true},
        {"smaller", 45, 29, TextureDesc::rgba32float, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = test::make_picture(env(), W, H, pixels);
        TextureDesc desc = source->get_desc();
        desc.width = c.w;
        desc.height = c.h;
        desc.pixel_format = c.format;
        // The destination's description is a copy of the source's with only size and format
        // changed.
        const auto destination = TextureHolder::Make(env().queue, desc);
        KeptFilm film(s);
        film.set_source(source);
        film.set_destination(destination);
        film.process();

        const auto& work = film.get_work_textures();
        ASSERT_TRUE(work[0]);
        EXPECT_EQ(work[0]->get_desc().label, "Filter[Film Filter] ping texture");
        const auto ping = work[0]->get_desc(), wanted = destination->get_desc();
        EXPECT_EQ(ping.width, wanted.width);
        EXPECT_EQ(ping.height, wanted.height);
        EXPECT_EQ(ping.pixel_format, wanted.pixel_format);
        // Pong presence must match the case: absent for the same description, present for half
        // float and for the smaller size.
        EXPECT_EQ(static_cast<bool>(work[1]), c.pong);
        if (c.pong) EXPECT_EQ(work[1]->get_desc().label, "Filter[Film Filter] pong texture");

        if (c.format == TextureDesc::rgba16float) {
            const auto out = half_to_float(destination);
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], pixels[i], std::max(1e-3f * std::fabs(pixels[i]), 1e-6f)) << i;
        } else {
            const auto out = test::read_picture(destination);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    for (int ch = 0; ch < 4; ++ch) {
                        // Corner-aligned mapping, so the first and last destination columns land
                        // on the first and last source columns. For c.w = 45, x = 22 gives 22/44 ×
                        // 96 = 48, and x = 44 gives 96.
                        const float sx = c.w == W ? x : static_cast<float>(x) / (c.w - 1) * (W - 1);
                        // Rows map the same way. For c.h = 29, y = 14 gives 14/28 × 60 = 30.
                        const float sy = c.h == H ? y : static_cast<float>(y) / (c.h - 1) * (H - 1);
                        // At the same size the pixel is read directly. Otherwise a bilinear sample
                        // of the source is the reference.
                        const float expected = c.w == W ? pixels[(static_cast<std::size_t>(y) * W + x) * 4 + ch]
                                                        : test::bilinear_reference(pixels, W, H, sx, sy, ch);
                        ASSERT_NEAR(out[(static_cast<std::size_t>(y) * c.w + x) * 4 + ch], expected, 1e-5f)
                            << x << "," << y << " ch " << ch;
                    }
        }
    }
}

TEST(FilmFrame, WithoutASourceTheDestinationIsLeftAlone) {
    // Every channel is set to −7, so any write by process() shows up as a change.
    const std::vector<float> marker(static_cast<std::size_t>(W) * H * 4, -7.0f);
    const auto destination = test::make_picture(env(), W, H, marker);
    // Built with a null source, so process() has nothing to read.
    Film film(env().queue, test::registered_state(), nullptr, destination);
    film.process();
    EXPECT_EQ(test::read_picture(destination), marker);
}

} // namespace
} // namespace quenatix
