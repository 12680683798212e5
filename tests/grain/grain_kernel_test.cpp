// The grain kernels against CPU references on small odd-sized frames: the film grain overlay over a
// grain texture of the test's own, the grain generator's texture, scan grain (its hash values taken
// from the library's noise functions, which kernel_functions_test checks), and the film grain kernel's
// steps put together.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "gpu/unary_kernel.h"
#include "gpu_core/cl_env.h"
#include "grain_support.h"
#include "processor/kernels/grain.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;
using Float4 = std::array<float, 4>;

// Every test here shares one OpenCL environment and queue, so kernels and buffers from different
// tests use the same context.
const test::ClEnv& env() { return test::shared_env(); }

// Colours below 0 and above 1 (the shadow term's power must stay defined), some translucent.
Picture fixture(int w, int h, unsigned seed) {
    // Values run from -0.15 to 1.25, so colours fall both below 0 and above 1.
    Picture p = test::noise(w, h, seed, -0.15f, 1.25f);
    // The alpha of pixel k sits at index 4k + 3, and (4k + 3) % 3 equals k % 3. So pixels 0, 3, 6,
    // … get alpha 0.4 and all others get 1.
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = i % 3 ? 1.0f : 0.4f;
    return p;
}

// High amount and tone sliders make the grain large enough that a wrong blend shows well above the
// tolerance.
State strong_grain() {
    State s;
    s.grain_options.amount.value = 90;
    s.grain_options.shadows.value = 80;
    s.grain_options.midtones.value = 100;
    s.grain_options.highlights.value = 70;
    return s;
}

// Packs the overlay arguments into the reference's tone weights in the order amount, shadows,
// midtones, highlights.
test::ToneWeights weights(const grain::OverlayArguments& a) {
    return {a.amount, a.shadows, a.midtones, a.highlights};
}

// "kernel_film_grain_resampler" at one pixel for the grain texel q.
Rgba overlay_at(const Picture& in, const Picture& grain, const Picture* mask, const grain::OverlayArguments& a, int x,
                int y, int qx, int qy) {
    // The grain value is the 3 x 3 box average around texel q, each tap weighted 1/9, with taps
    // past an edge clamped to the border texel.
    std::array<double, 3> g{0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgba t = grain.at(std::clamp(qx + dx, 0, grain.width - 1), std::clamp(qy + dy, 0, grain.height - 1));
            for (int c = 0; c < 3; ++c) g[c] += t[c] / 9.0;
        }
    // With no usable mask the tone mix gets a full weight of 1.
    double hmask = 1;
    if (mask && mask->width > 1 && mask->height > 1) {
        const Rgba m = test::sampled(*mask, in.width, in.height, x, y);
        for (int c = 0; c < 3; ++c) g[c] *= m[c];
        // The mask's luminance, with green weighted most, replaces 1 as the weight handed to the
        // tone mix.
        hmask = 0.2125 * m[0] + 0.7154 * m[1] + 0.0721 * m[2];
    }
    const Rgba c = in.at(x, y);
    return test::half_normal_blend(c, test::grain_tone_mix(c, g, weights(a), hmask));
}

// Compares the overlay pass with the reference; where c * s lands within rounding of a whole texel
// either neighbour is accepted.
void expect_overlay(const Picture& out, const Picture& in, const Picture& grain, const Picture* mask,
                    const grain::OverlayArguments& a, const std::string& what, float tolerance = 2e-4f) {
    // Failures carry the case name, and the scan stops after five bad pixels so one broken case
    // doesn't flood the log.
    SCOPED_TRACE(what);
    int failures = 0;
    for (int y = 0; y < in.height && failures < 5; ++y)
        for (int x = 0; x < in.width && failures < 5; ++x) {
            // Maps the pixel's texture coordinate into grain texels. The grain texture repeats
            // once for every a.scale units of the frame's coordinate.
            const float vx = test::texel_coord(x, in.width) * (static_cast<float>(grain.width) / a.scale);
            const float vy = test::texel_coord(y, in.height) * (static_cast<float>(grain.height) / a.scale);
            bool matched = false;
            Rgba expected{};
            // Nudging vx and vy by ±1e-3 before truncating gives the same texel twice, except when
            // the coordinate lies within 1e-3 of a whole number. Then both neighbours are tried,
            // so float rounding on the device can't fail the match.
            for (int qx : {static_cast<int>(vx - 1e-3f), static_cast<int>(vx + 1e-3f)})
                for (int qy : {static_cast<int>(vy - 1e-3f), static_cast<int>(vy + 1e-3f)}) {
                    expected = overlay_at(in, grain, mask, a, x, y, qx, qy);
                    bool close = true;
                    // A candidate matches only if all four channels, alpha included, are within
                    // tolerance.
                    for (int c = 0; c < 4; ++c) close = close && std::fabs(out.at(x, y)[c] - expected[c]) <= tolerance;
                    matched = matched || close;
                }
            // The expected value printed is the last candidate tried, not necessarily the nearest.
            if (!matched) {
                ++failures;
                const Rgba o = out.at(x, y);
                ADD_FAILURE() << "pixel " << x << "," << y << ": got " << o[0] << " " << o[1] << " " << o[2] << " "
                              << o[3] << ", expected " << expected[0] << " " << expected[1] << " " << expected[2]
                              << " " << expected[3];
            }
        }
}

// The input is uploaded into the destination and read back from it, so the overlay pass works on
// that texture in place.
Picture run_overlay(const State& state, const Picture& in, const Picture& grain, const Picture* mask) {
    auto destination = test::upload(in);
    impl::FilmGrainKernelImpl kernel(env().queue, state, false, nullptr, destination, test::upload(grain),
                                     mask ? test::upload(*mask) : nullptr, true);
    kernel.process();
    return test::download(destination);
}

TEST(FilmGrainOverlay, MatchesTheCpuOverlay) {
    const Picture grain = test::noise(23, 17, 5, 0.2f, 0.8f);
    const Picture mask = test::noise(13, 11, 6, 0.0f, 1.0f);
    // A 1 x 1 transparent picture, used to check that the kernel ignores such a mask just as
    // overlay_at does.
    const Picture one(1, 1, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
    struct Case {
        const char* what;
        int w, h;
        const Picture* mask;
        float scale_slider;
    };
    // The cases cover odd frame sizes, a mask or none, a 1 x 1 mask, a large grain scale, and
    // frames one pixel wide or high.
    const Case cases[] = {
        {"no mask", 9, 7, nullptr, 1},
        {"mask", 9, 7, &mask, 1},
        {"1x1 mask is ignored", 9, 7, &one, 1},
        {"grain scale 48", 11, 9, &mask, 48},
        {"one column", 1, 7, &mask, 1},
        {"one row", 9, 1, nullptr, 1},
    };
    for (const Case& c : cases) {
        State s = strong_grain();
        // Only the scale slider changes per case. The reference gets its scale through
        // overlay_arguments of the same options.
        s.grain_options.scale.value = c.scale_slider;
        const Picture in = fixture(c.w, c.h, 17);
        const Picture out = run_overlay(s, in, grain, c.mask);
        // ASSERT ends the test at the first NaN or infinity, before the per-pixel comparison
        // reports noisier failures.
        for (float v : out.pixels) ASSERT_TRUE(std::isfinite(v)) << c.what;
        expect_overlay(out, in, grain, c.mask, grain::overlay_arguments(s.grain_options), c.what);
    }
}

TEST(FilmGrainOverlay, OpaqueInputStaysOpaqueAndAMissingMaskGetsAStandIn) {
    const Picture grain = test::noise(15, 13, 8, 0.0f, 1.0f);
    Picture in = fixture(9, 7, 3);
    // Every alpha is forced to 1, so any alpha below 1 in the output came from the kernel.
    for (std::size_t i = 3; i < in.pixels.size(); i += 4) in.pixels[i] = 1.0f;
    auto destination = test::upload(in);
    impl::FilmGrainKernelImpl kernel(env().queue, strong_grain(), false, nullptr, destination, test::upload(grain),
                                     nullptr, true);
    kernel.process();
    // Given no mask, the kernel still holds a mask texture, and its width of 1 is what makes the
    // overlay treat it as absent.
    ASSERT_TRUE(kernel.get_mask_texture());
    EXPECT_EQ(kernel.get_mask_texture()->get_width(), 1u);
    const Picture out = test::download(destination);
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) EXPECT_EQ(out.pixels[i], 1.0f);
}

// --- the generator ----------------------------------------------------------------------------------

Picture generate(const grain::NoiseSettings& settings, int w, int h) {
    // The source is always a 9 x 7 fixture, whatever size of grain texture is asked for.
    auto source = test::upload(fixture(9, 7, 2));
    // The grain texture starts at -1 everywhere, so texels the generator leaves unwritten fail the
    // mean and alpha checks.
    auto grain = test::upload(Picture(w, h, Rgba{-1, -1, -1, -1}));
    FilmGrainGenerator(env().queue, settings, source, grain, true).process();
    return test::download(grain);
}

TEST(FilmGrainGenerator, TextureIsCentredNoiseThatChangesEveryBinding) {
    State s;
    const grain::NoiseSettings settings = grain::noise_settings(s.grain_options);
    // Reseeding with 21 before a and again before b must give identical textures. Drawing c
    // without reseeding continues the engine and must differ.
    grain::seed_random_engines(21);
    const Picture a = generate(settings, 61, 41);
    grain::seed_random_engines(21);
    const Picture b = generate(settings, 61, 41);
    const Picture c = generate(settings, 61, 41);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_NE(a.pixels, c.pixels);

    for (int ch = 0; ch < 3; ++ch) {
        double sum = 0, sum2 = 0;
        const double n = a.width * a.height;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const double v = a.at(x, y)[ch];
                ASSERT_TRUE(std::isfinite(v));
                sum += v;
                sum2 += v * v;
            }
        // The variance is the mean of the squares minus the squared mean. A variance near 0 would
        // mean a flat texture.
        const double mean = sum / n, variance = sum2 / n - mean * mean;
        // The noise is centred on 0.5, not on 0.
        EXPECT_NEAR(mean, 0.5, 0.1) << ch;
        EXPECT_GT(variance, 1e-4) << ch;
    }
    // The generator writes alpha 1 into every texel.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) ASSERT_EQ(a.at(x, y)[3], 1.0f);
    // The channels differ with colour.
    int differing = 0;
    // Counts texels whose red and green differ; with the default options more than half must
    // differ.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) differing += a.at(x, y)[0] != a.at(x, y)[1];
    EXPECT_GT(differing, a.width * a.height / 2);
}

TEST(FilmGrainGenerator, WithoutColourEveryChannelIsTheSame) {
    struct Case {
        const char* what;
        std::uint32_t colored;
        float color;
    };
    // Colour is dropped in two ways: colour switched on with an amount of 0, or switched off with
    // an amount of 1. Both must give grey grain in every texel.
    for (const Case& c : {Case{"colour amount 0", 1, 0.0f}, Case{"not coloured", 0, 1.0f}}) {
        grain::NoiseSettings settings = grain::noise_settings(State().grain_options);
        settings.colored = c.colored;
        settings.color = c.color;
        const Picture g = generate(settings, 31, 23);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                ASSERT_EQ(g.at(x, y)[0], g.at(x, y)[1]) << c.what;
                ASSERT_EQ(g.at(x, y)[0], g.at(x, y)[2]) << c.what;
            }
    }
}

TEST(FilmGrainGenerator, EightBitVariantsAreNotInTheBuiltInSource) {
    grain::NoiseSettings settings = grain::noise_settings(State().grain_options);
    settings.eight_bit = true;
    auto picture = test::upload(fixture(3, 3, 1));
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // Each lambda asks for an 8-bit kernel variant and discards the object. Construction must
    // throw before anything runs.
    const Case cases[] = {
        {"kernel_film_grain_generator_8bit",
         [&] { FilmGrainGenerator(env().queue, settings, picture, picture, true); }},
        {"kernel_film_grain_resampler_8bit",
         [&] { impl::FilmGrainKernelImpl(env().queue, State(), true, picture, picture, picture, nullptr, true); }},
    };
    for (const Case& c : cases) {
        try {
            c.make();
            ADD_FAILURE() << c.name << " made";
        } catch (const std::runtime_error& e) {
            // The message must name exactly the kernel that failed to build, after the fixed
            // prefix.
            EXPECT_EQ(std::string(e.what()), std::string("Unable to create kernel for: ") + c.name);
        }
    }
}

// --- scan grain -------------------------------------------------------------------------------------

const char* const noise_kernels = R"CLC(
__kernel void t_scan_timer(__global const float4* a, __global const float4* b, __global float4* out) {
    size_t i = get_global_id(0);
    out[i] = (float4)(scan_grain_timer(b[i].x, a[i]), 0.0f, 0.0f, 0.0f);
}
__kernel void t_grain_pnoise(__global const float4* a, __global const float4* b, __global float4* out) {
    size_t i = get_global_id(0);
    out[i] = (float4)(pnoise3D(a[i].xyz, b[i].x, b[i].y), 0.0f, 0.0f, 0.0f);
}
__kernel void t_grain_snoise(__global const float4* a, __global const float4* b, __global float4* out) {
    size_t i = get_global_id(0);
    out[i] = snoise(b[i].x, a[i]);
}
)CLC";

// Builds the test kernels together with the library source and runs `name` with a and b as inputs.
// It then splits the flat float output back into one Float4 per element of a. Each kernel reads
// b[i], so b must be at least as long as a.
std::vector<Float4> run_noise(const char* name, const std::vector<Float4>& a, const std::vector<Float4>& b) {
    const cl_program program = test::build_with_library(env(), noise_kernels);
    const test::DeviceInput in_a(env(), a), in_b(env(), b);
    const std::vector<float> flat =
        test::run_buffer_kernel(env(), program, name, a.size(), a.size() * 4, 2, {in_a.arg(), in_b.arg()});
    std::vector<Float4> out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = {flat[4 * i], flat[4 * i + 1], flat[4 * i + 2], flat[4 * i + 3]};
    return out;
}

// Gives every pixel the timer 0.37, so only the pixel's colour moves the per-pixel timer.
TEST(ScanGrain, FrameTimerMovesWithThePixelsColour) {
    const Picture in = fixture(5, 3, 4);
    std::vector<Float4> colours, timers;
    for (int i = 0; i < in.width * in.height; ++i) {
        colours.push_back({in.pixels[4 * i], in.pixels[4 * i + 1], in.pixels[4 * i + 2], in.pixels[4 * i + 3]});
        timers.push_back({0.37f, 0, 0, 0});
    }
    const auto got = run_noise("t_scan_timer", colours, timers);
    const auto sn = run_noise("t_grain_snoise", colours, timers);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i][0], 0.01 * 0.37 + 0.99 * (sn[i][0] + sn[i][1] + sn[i][2] + sn[i][3]) / 4, 1e-6) << i;
}

// "kernel_scan_grain" over `in` with the timer `t`; the hash values come from the library.
Picture scan_reference(const Picture& in, const grain::ScanArguments& a, float t) {
    // The first device run turns the one frame timer into a timer per pixel, seeded by that
    // pixel's colour.
    const int n = in.width * in.height;
    std::vector<Float4> colours, timers;
    for (int i = 0; i < n; ++i) {
        colours.push_back({in.pixels[4 * i], in.pixels[4 * i + 1], in.pixels[4 * i + 2], in.pixels[4 * i + 3]});
        timers.push_back({t, 0, 0, 0});
    }
    const auto frame_timers = run_noise("t_scan_timer", colours, timers);
    // Each channel adds its own offset to the pixel's timer before the coordinate rotation, so the
    // three channels sample differently rotated noise.
    const double offsets[3] = {1.425, 3.892, 5.835};
    // The cluster size enters pnoise3D as a fraction of 256; a cluster size of 64, for instance,
    // gives 0.25.
    const float texel = a.cluster_size / 256.0f;
    std::vector<Float4> points, params;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const float timer = frame_timers[y * in.width + x][0];
            for (int c = 0; c < 3; ++c) {
                const auto p = test::ref::coord_rot({test::texel_coord(x, in.width), test::texel_coord(y, in.height)},
                                                    timer + offsets[c], in.width, in.height);
                // The rotated coordinate is scaled by the frame's size over a.scale, and z carries
                // the channel index 0, 1 or 2.
                points.push_back({static_cast<float>(p[0] * in.width / a.scale),
                                  static_cast<float>(p[1] * in.height / a.scale), static_cast<float>(c), 0});
                params.push_back({timer, texel, 0, 0});
            }
        }
    // The noise comes back pixel by pixel, three entries each: pixel i's channels sit at 3i, 3i +
    // 1 and 3i + 2.
    const auto noise = run_noise("t_grain_pnoise", points, params);
    Picture out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * in.width + x) * 3;
            // Grey grain takes channel 0's noise for all three channels.
            std::array<double, 3> g{noise[i][0], noise[i][0], noise[i][0]};
            // With colour on, green and blue move from the grey value towards their own noise by
            // a.color. For example, 0.1 grey, 0.3 own noise and a colour of 0.5 give 0.2.
            if (a.colored) {
                g[1] = g[0] + (noise[i + 1][0] - g[0]) * a.color;
                g[2] = g[0] + (noise[i + 2][0] - g[0]) * a.color;
            }
            // Centres the grain on 0.5 before the tone mix, like the generator's texture.
            for (double& v : g) v += 0.5;
            const Rgba c = in.at(x, y);
            Rgba r = test::half_normal_blend(
                c, test::grain_tone_mix(c, g, {a.amount, a.shadows, a.midtones, a.highlights}, 1.0));
            // Scan grain always writes an opaque alpha, whatever the input's alpha.
            r[3] = 1.0f;
            out.set(x, y, r);
        }
    return out;
}

// The library's optical-resolution blur (checked in kernels_blur), the softening step's reference.
Picture softened(const Picture& in, float radius) {
    auto source = test::upload(in);
    auto destination = test::upload(Picture(in.width, in.height, Rgba{0, 0, 0, 0}));
    // The same radius is used for all four channels, with clamped addressing at the frame's edges.
    OpticalResolution(env().queue, source, destination, {radius, radius, radius, radius}, ChannelsInput::Options(),
                      QNTX_ADDRESS_CLAMP, true)
        .process();
    return test::download(destination);
}

TEST(ScanGrain, MatchesTheCpuReference) {
    struct Case {
        const char* what;
        int w, h;
        bool colored;
        float color;
    };
    const Case cases[] = {
        {"coloured", 11, 9, true, 40}, {"not coloured", 9, 7, false, 40}, {"one column", 1, 5, true, 60},
        {"one row", 7, 1, true, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = strong_grain();
        // The canvas size against the frame size fixes the ratio that the softening radius depends
        // on.
        s.grain_options.canvas_size = {60, 40};
        s.grain_options.is_colored = c.colored;
        s.grain_options.color.value = c.color;
        const Picture in = fixture(c.w, c.h, 29);
        // The destination starts at -5, so pixels the kernel doesn't write fail the comparison.
        auto destination = test::upload(Picture(c.w, c.h, Rgba{-5, -5, -5, -5}));
        ScanGrainKernel kernel(env().queue, s, test::upload(in), destination, true);

        // Reseeding with 404 before drawing the timer and again before process makes the kernel
        // draw the same timer the reference uses.
        grain::seed_random_engines(404);
        const float timer = grain::next_timer(grain::RandomEngine::scan_grain);
        grain::seed_random_engines(404);
        kernel.process();
        const Picture out = test::download(destination);

        // The larger of the canvas-to-frame ratios; for 11 x 9 that is max(5.45, 4.44) = 5.45.
        const float ratio = std::max(60.0f / c.w, 40.0f / c.h);
        const Picture soft = softened(in, grain::scan_softening_radius(s.grain_options, ratio));
        grain::NoiseSettings settings = grain::noise_settings(s.grain_options);
        // Without colour the kernel still mixes the channels by the colour amount 1.
        const grain::ScanArguments a = grain::scan_arguments(s.grain_options, settings, c.w, c.h);
        // The reference starts from the softened picture, so the kernel must soften before adding
        // grain.
        const Picture expected = scan_reference(soft, a, timer);
        test::expect_pictures_close(out, expected, 5e-4f, c.what);
        // Checks the kernel's own output alpha, not only its closeness to the reference.
        for (std::size_t i = 3; i < out.pixels.size(); i += 4) ASSERT_EQ(out.pixels[i], 1.0f);
    }
}

TEST(ScanGrain, EveryFrameGetsNewGrain) {
    State s = strong_grain();
    s.grain_options.canvas_size = {60, 40};
    const Picture in = fixture(9, 7, 30);
    auto source = test::upload(in);
    auto destination = test::upload(in);
    ScanGrainKernel kernel(env().queue, s, source, destination, true);
    kernel.process();
    const Picture first = test::download(destination);
    kernel.process();
    // The second process draws a new timer from the engine, so the same input gives different
    // grain.
    EXPECT_NE(test::download(destination).pixels, first.pixels);
}

// --- the film grain kernel --------------------------------------------------------------------------

TEST(FilmGrainKernel, SoftensDrawsTheCanvasGrainAndLaysItOver) {
    struct Case {
        const char* what;
        std::int32_t resolution_type;
        bool masked;
    };
    for (const Case& c : {Case{"optical, no mask", grain_resolution_optical, false},
                          Case{"optical, masked", grain_resolution_optical, true}}) {
        SCOPED_TRACE(c.what);
        State s = strong_grain();
        s.grain_options.canvas_size = {40, 30};
        s.grain_options.resolution_type = c.resolution_type;
        const Picture in = fixture(9, 7, 12);
        const Picture mask = test::noise(9, 7, 13, 0.2f, 1.0f);
        // The destination starts at -5, so the overlay must write every pixel.
        auto destination = test::upload(Picture(9, 7, Rgba{-5, -5, -5, -5}));
        FilmGrainKernel kernel(env().queue, s, test::upload(in), destination, true);
        if (c.masked) kernel.set_overscan_mask(test::upload(mask));
        grain::seed_random_engines(77);
        kernel.process();
        const Picture out = test::download(destination);

        // r = max(40 / 9, 30 / 7): a 40 x 31 grain texture.
        EXPECT_EQ(kernel.get_last_grain_size().width, 40u);
        EXPECT_EQ(kernel.get_last_grain_size().height, 31u);

        // For 9 x 7 that is max(4.44, 4.29) = 4.44.
        const float ratio = std::max(40.0f / 9, 30.0f / 7);
        const Picture soft = softened(in, grain::film_softening_radius(s.grain_options, ratio));
        // The generator's own texture at that size, drawn with the same number.
        grain::seed_random_engines(77);
        auto grain_texture = test::upload(Picture(40, 31, Rgba{0, 0, 0, 0}));
        FilmGrainGenerator(env().queue, grain::noise_settings(s.grain_options), test::upload(in), grain_texture, true)
            .process();
        Picture grain = test::download(grain_texture);
        // The kernel keeps its grain texture in half floats.
        grain = test::round_to_half(grain);
        expect_overlay(out, soft, grain, c.masked ? &mask : nullptr, grain::overlay_arguments(s.grain_options),
                       c.what);
    }
}

// The film grain of `in` as the kernel draws it, and its reference from the softened picture `soft`;
// returns the size of the grain texture the kernel drew.
grain::Extent expect_film_grain(const State& s, const Picture& in, const Picture& soft, const std::string& what,
                                const std::shared_ptr<Viewport>& viewport = nullptr) {
    // The destination starts at -5, so pixels left unwritten can't match the reference.
    auto destination = test::upload(Picture(in.width, in.height, Rgba{-5, -5, -5, -5}));
    FilmGrainKernel kernel(env().queue, s, test::upload(in), destination, true);
    kernel.set_viewport(viewport);
    // The seed 78 is used here and again before the reference generator, so both draw the same
    // grain.
    grain::seed_random_engines(78);
    kernel.process();
    const Picture out = test::download(destination);
    const grain::Extent size = kernel.get_last_grain_size();
    grain::seed_random_engines(78);
    // The reference texture takes the kernel's own grain size, so its texels line up with the
    // kernel's.
    auto grain_texture = test::upload(Picture(static_cast<int>(size.width), static_cast<int>(size.height), Rgba{}));
    FilmGrainGenerator(env().queue, grain::noise_settings(s.grain_options), test::upload(in), grain_texture, true)
        .process();
    // The tolerance is looser than the overlay tests' 2e-4.
    expect_overlay(out, soft, test::round_to_half(test::download(grain_texture)), nullptr,
                   grain::overlay_arguments(s.grain_options), what, 1e-3f);
    return size;
}

TEST(FilmGrainKernel, WithoutSofteningTheFrameIsCopiedBeforeTheGrain) {
    // A resolution slider past its end maps below 0: no softening radius.
    State s = strong_grain();
    s.grain_options.canvas_size = {40, 30};
    // The resolution slider is set past its end.
    s.grain_options.resolution_factor.value = 101;
    // A radius of 0 at a ratio of 4.5 means the input itself is passed to expect_film_grain as the
    // softened picture.
    ASSERT_EQ(grain::film_softening_radius(s.grain_options, 4.5f), 0.0f);
    const Picture in = fixture(9, 7, 14);
    expect_film_grain(s, in, in, "unsoftened");
}

TEST(FilmGrainKernel, ThinFramesGetACanvasOfTheirOwnShape) {
    State s = strong_grain();
    s.grain_options.canvas_size = {40, 30};
    struct Case {
        int w, h;
        std::uint64_t gw, gh;
    };
    // r = max(40 / w, 30 / h).
    for (const Case& c : {Case{1, 9, 40, 360}, Case{9, 1, 270, 30}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const Picture in = fixture(c.w, c.h, 15);
        auto destination = test::upload(Picture(c.w, c.h, Rgba{-5, -5, -5, -5}));
        FilmGrainKernel kernel(env().queue, s, test::upload(in), destination, true);
        kernel.process();
        // The grain size is the frame size times r, rounded down. At 1 x 9, r = 40, giving 40 x
        // 360; at 9 x 1, r = 30, giving 270 x 30.
        EXPECT_EQ(kernel.get_last_grain_size().width, c.gw);
        EXPECT_EQ(kernel.get_last_grain_size().height, c.gh);
        const float ratio = std::max(40.0f / c.w, 30.0f / c.h);
        expect_film_grain(s, in, softened(in, grain::film_softening_radius(s.grain_options, ratio)), "thin");
    }
}

TEST(FilmGrainKernel, TheViewportsExtentWeighsTheCanvas) {
    State s = strong_grain();
    s.grain_options.canvas_size = {40, 30};
    // Every pair of the record differs; only the extent (the second pair) weighs the canvas.
    auto viewport = std::make_shared<Viewport>();
    // Origin, size and second size are set to values unlike the extent, so a kernel that read them
    // would give a different grain size.
    viewport->origin = {0.5f, 0.1f};
    viewport->extent = {0.8f, 0.25f};
    viewport->size = {2.0f, 3.0f};
    viewport->second_size = {3.0f, 0.5f};
    const Picture in = fixture(9, 7, 16);
    // r = max(0.8 * 40 / 9, 0.25 * 30 / 7) = 3.556: a 32 x 24 grain texture and a wider softening.
    const float ratio = std::max(0.8f * 40.0f / 9.0f, 0.25f * 30.0f / 7.0f);
    // Here r = max(3.556, 1.071). The frame sizes times r are about 32.0 and 24.9, rounded down to
    // the 32 x 24 checked below.
    const grain::Extent size = expect_film_grain(
        s, in, softened(in, grain::film_softening_radius(s.grain_options, ratio)), "viewport", viewport);
    EXPECT_EQ(size.width, 32u);
    EXPECT_EQ(size.height, 24u);
}

TEST(FilmGrainKernel, NothingHappensWithoutBothTextures) {
    State s;
    s.grain_options.canvas_size = {40, 30};
    const Picture in = fixture(9, 7, 12);
    auto destination = test::upload(in);
    // Without a source texture, process must leave the destination's pixels unchanged; the same
    // holds for scan grain below.
    FilmGrainKernel without_source(env().queue, s, nullptr, destination, true);
    without_source.process();
    EXPECT_EQ(test::download(destination).pixels, in.pixels);
    ScanGrainKernel scan_without_source(env().queue, s, nullptr, destination, true);
    scan_without_source.process();
    EXPECT_EQ(test::download(destination).pixels, in.pixels);
}

TEST(FilmGrainKernel, CanvasIsTakenWhenMadeAndUpdateRefillsTheSettings) {
    State s;
    s.grain_options.canvas_size = {40, 30};
    // The kernel can be made with no textures at all.
    FilmGrainKernel kernel(env().queue, s, nullptr, nullptr, true);
    State t = s;
    t.grain_options.canvas_size = {100, 80};
    t.grain_options.is_colored = false;
    kernel.update(t);
    // The canvas stays at 40 wide because the kernel takes it when made; update doesn't change it.
    EXPECT_EQ(kernel.get_canvas_size().width, 40.0f);
    // With colour switched off, the refilled settings mix the channels by a colour amount of 1.
    EXPECT_EQ(kernel.get_settings().color, 1.0f);
    EXPECT_FALSE(kernel.get_options().grain_options.is_colored);
}

} // namespace
} // namespace quenatix
