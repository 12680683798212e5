// The film bloom kernel and its emitter on small odd-sized fixtures: every per-pixel pass against a
// CPU computation of its steps (from the work textures the stage observers hand out), the blur steps
// against the library's blur at the expected radii, then the look of the result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "bloom_support.h"
#include "gpu/edges.h"
#include "processor/kernels/bloom.h"
#include "processor/kernels/bloom_emitter.h"

namespace quenatix {
namespace {

using test::expect_pictures_close;
using test::Picture;
using test::Rgba;
using Stage = FilmBloomKernel::Stage;

// Both sizes are odd and unequal, so rows and columns do not divide evenly when resampled.
constexpr int W = 47, H = 33;
// 47 x 22 / 33 = 31.33, truncated to 31; the height becomes the basic size itself.
constexpr int WW = 31, WH = 22;  // the work size at basic_size 22

// Turns an option's stored value into the number the kernel uses, so the references apply the same
// mapping.
float mapped(const states::RangedOption& o) { return states::map_ranged_value(o); }

// basic_size 22 is below the frame height 33, so the kernel works on a reduced copy of the frame.
State small_state() {
    State state;
    state.bloom_options.enabled = true;
    state.bloom_options.basic_size = 22.0f;
    return state;
}

// --- CPU references of the per-pixel passes --------------------------------------------------------

// "kernel_box_average": the 3 x 3 mean round the mapped point, alpha 1, also at equal sizes.
Picture box_resample(const Picture& source, int w, int h) {
    Picture out(w, h, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Spreads the w output columns over the whole source: x = 0 maps to column 0 and x = w
            // - 1 to the last column, e.g. x = 30 of 31 maps to 46 of 47; a single column maps to
            // 0.
            const float cx = w > 1 ? static_cast<float>(x) / static_cast<float>(w - 1) * (source.width - 1) : 0.0f;
            const float cy = h > 1 ? static_cast<float>(y) / static_cast<float>(h - 1) * (source.height - 1) : 0.0f;
            out.set(x, y, test::box_average(source, cx, cy));
        }
    return out;
}

template <class F>
Picture per_pixel(const Picture& in, F f) {
    // Starts from a copy so the sizes carry over; f sees each colour and its coordinates.
    Picture out = in;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) out.set(x, y, f(in.at(x, y), x, y));
    return out;
}

// Luma at or above `upper`: the colour kept; below it: scaled by 1 - falloff.
Picture threshold_reference(const Picture& in, float upper, float falloff) {
    return per_pixel(in, [&](Rgba c, int, int) {
        // Alpha stays as it is. Example: luma 0.59 with threshold 0.6 and falloff 0.3 becomes 0.59
        // x 0.7 = 0.413, while luma 0.6 passes unchanged.
        const float f = test::lum(c) >= upper ? 1.0f : 1.0f - falloff;
        return Rgba{c[0] * f, c[1] * f, c[2] * f, c[3]};
    });
}

Picture negative_reference(const Picture& in) {
    return per_pixel(in, [](Rgba c, int, int) { return Rgba{1 - c[0], 1 - c[1], 1 - c[2], c[3]}; });
}

Picture brightness_reference(const Picture& in, float brightness) {
    // Brightness counts in steps of 2.5 stops: 0 leaves the light as it is, 0.55 multiplies it by
    // 2^1.375, about 2.59.
    const float k = std::exp2(2.5f * brightness);
    return per_pixel(in, [&](Rgba c, int, int) { return Rgba{c[0] * k, c[1] * k, c[2] * k, c[3]}; });
}

Picture weaken_reference(const Picture& light, const Picture& inverse) {
    return per_pixel(light, [&](Rgba c, int x, int y) {
        Rgba n = inverse.at(x, y);
        // The negative is clamped to [0, 1] before its luma is taken, so where the source was
        // bright the negative is dark and little light is kept.
        for (int i = 0; i < 3; ++i) n[i] = std::clamp(n[i], 0.0f, 1.0f);
        const float k = test::lum(n);
        return Rgba{c[0] * k, c[1] * k, c[2] * k, c[3]};
    });
}

Picture edge_mask_reference(const Picture& light, const Picture& edge) {
    return per_pixel(light, [&](Rgba c, int x, int y) {
        // The stronger of the edge texture's red and green scales the light.
        const float k = std::max(edge.at(x, y)[0], edge.at(x, y)[1]);
        return Rgba{c[0] * k, c[1] * k, c[2] * k, c[3]};
    });
}

// "kernel_glowBlender" at full size from the source and the final work textures.
Picture glow_blend_reference(const Picture& source, const Picture& diffusion, const Picture& emission,
                             const states::Bloom& o, const Picture* overscan = nullptr) {
    const float level = mapped(o.lights_mask_level), impact = mapped(o.impact), saturation = mapped(o.saturation);
    const int w = source.width, h = source.height;
    return per_pixel(source, [&](Rgba in, int x, int y) {
        const Rgba bl = test::sampled(diffusion, w, h, x, y, 0);
        const Rgba m = test::sampled(emission, w, h, x, y, 0);
        const float luma = std::max(test::lum(in), 0.0f);
        // Bright pixels hold back more glow: luma 1 at level 0.7 gives 1 - 0.7 = 0.3, while luma 0
        // leaves the mask at 1. Negative luma is raised to 0 first, so the fourth root never sees
        // a negative value.
        const float luma_mask = std::clamp(1.0f - std::pow(luma, 0.25f) * level, 0.0f, 1.0f);
        const float mask_opacity = std::clamp(std::max(m[0], m[1]), 0.0f, 1.0f);
        Rgba r;
        for (int i = 0; i < 4; ++i) {
            float glow = std::max(bl[i] * (mask_opacity * luma_mask), bl[i]);
            // An overscan mask only 1 pixel wide or high is ignored; otherwise it multiplies the
            // glow per channel.
            if (overscan && overscan->width > 1 && overscan->height > 1) glow *= test::sampled(*overscan, w, h, x, y)[i];
            float v = in[i] + glow;
            // Only brightening survives, weighted by the luma mask and then scaled by impact; r
            // keeps what is added, clamped to [0, 1].
            v = in[i] + (std::max(in[i], v) - in[i]) * luma_mask;
            v = in[i] + (v - in[i]) * impact;
            r[i] = std::clamp(v - in[i], 0.0f, 1.0f);
        }
        const float gray = test::lum(r);
        // Saturation pulls the added colour towards its own luma, so 0 makes it grey.
        for (int i = 0; i < 3; ++i) r[i] = gray + (r[i] - gray) * saturation;
        // Mask view keeps the glow alone; otherwise the glow is added to the source. Alpha comes
        // from the source in both modes.
        if (!o.mask_view.mode)
            for (int i = 0; i < 4; ++i) r[i] += in[i];
        r[3] = in[3];
        return r;
    });
}

// --- running the kernels -----------------------------------------------------------------------------

struct Dump {
    // A copy of each work texture as it stood when a stage was reported.
    Picture resampled, diffusion, edge, emission, inverse;
};

// The inverse texture can be null; an empty picture is recorded for it then.
Picture download_or_empty(const std::shared_ptr<TextureHolder>& t) { return t ? test::download(t) : Picture(); }

struct Outcome {
    Picture output;
    std::map<Stage, Dump> stages;
};

Outcome run(const State& state, const Picture& source, const std::shared_ptr<TextureHolder>& overscan = nullptr,
            bool observe = true) {
    Outcome result;
    // Filled with -7, so any pixel the kernel leaves unwritten shows up in the comparisons.
    auto destination = test::upload(Picture(source.width, source.height, Rgba{-7, -7, -7, -7}));
    // Constructed without textures; they are passed to process_textures below.
    FilmBloomKernel kernel(test::shared_env().queue, state, nullptr, nullptr, true);
    if (overscan) kernel.set_overscan_mask(overscan);
    if (observe)
        kernel.set_stage_observer([&](Stage stage, const FilmBloomKernel::WorkTextures& t) {
            result.stages[stage] = Dump{test::download(t.resampled), test::download(t.diffusion),
                                        test::download(t.edge), test::download(t.emission),
                                        download_or_empty(t.inverse)};
        });
    kernel.process_textures(test::upload(source), destination);
    result.output = test::download(destination);
    return result;
}

Picture run_output(const State& state, const Picture& source,
                   const std::shared_ptr<TextureHolder>& overscan = nullptr) {
    // No observer is set, so no work texture is downloaded.
    return run(state, source, overscan, false).output;
}

// --- the inverse mask and the emitter ----------------------------------------------------------------

TEST(FilmBloomInverseMask, NegativeOfThePictureThenBlurred) {
    const Picture source = test::noise(29, 19, 5, -0.2f, 1.3f);
    for (const float radius : {0.0f, 3.0f}) {
        SCOPED_TRACE(radius);
        auto destination = test::upload(Picture(29, 19, Rgba{0, 0, 0, 0}));
        FilmBloomInverseMask mask(test::shared_env().queue, radius, nullptr, nullptr);
        EXPECT_EQ(mask.get_radius(), radius);
        mask.process_textures(test::upload(source), destination);
        const Picture negative = negative_reference(source);
        // Radius 0 means no blur and gives the plain negative; otherwise the negative is blurred
        // by the library's fast blur at 32-bit float.
        const Picture expected = radius == 0.0f ? negative : test::fast_blurred(negative, radius, TextureDesc::rgba32float);
        expect_pictures_close(test::download(destination), expected, 1e-6f, "inverse mask");
    }
}

struct EmitterDump {
    std::map<FilmBloomEmitterKernel::Stage, Picture> light, inverse;
};

TEST(FilmBloomEmitter, EveryPassMatchesItsCpuSteps) {
    using EStage = FilmBloomEmitterKernel::Stage;
    const Picture source = test::bright_disc(31, 23, 9);
    struct Case {
        const char* what;
        FilmBloomEmitterKernel::Options options;
    };
    const Case cases[] = {
        {"defaults at a small radius", {0.6f, 2.0f, 0.55f, 6.0f, 0.3f}},
        {"falloff 0, brightness 0, no blurs", {0.6f, 0.0f, 0.0f, 0.0f, 0.0f}},
        {"falloff 1, threshold 1", {1.0f, 3.0f, 1.1f, 20.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureDesc half = test::upload(source)->get_desc();
        // The light texture holds half floats, so the threshold reference is rounded to half
        // precision before it is compared.
        half.pixel_format = TextureDesc::rgba16float;
        auto light = TextureHolder::Make(test::shared_env().queue, half);
        auto input = test::upload(source);
        FilmBloomEmitterKernel emitter(test::shared_env().queue, c.options, input, light, true);
        EmitterDump d;
        emitter.set_stage_observer([&](EStage stage, const std::shared_ptr<TextureHolder>& l,
                                       const std::shared_ptr<TextureHolder>& inverse) {
            d.light[stage] = test::download(l);
            d.inverse[stage] = test::download(inverse);
        });
        emitter.process();
        // All five emitter stages must be reported.
        ASSERT_EQ(d.light.size(), 5u);
        const auto& o = c.options;

        const Picture thresholded = d.light.at(EStage::thresholded);
        expect_pictures_close(thresholded, test::round_to_half(threshold_reference(source, o.threshold, o.falloff)), 1e-6f,
                     "threshold pass");
        // The negative is made from the thresholded light, in a texture like the source.
        const Picture negative = negative_reference(thresholded);
        const Picture inverse = d.inverse.at(EStage::inverse_mask);
        expect_pictures_close(inverse,
                     o.inverse_radius == 0.0f ? negative
                                              : test::fast_blurred(negative, o.inverse_radius, TextureDesc::rgba32float),
                     1e-5f, "negative");
        // The inverse texture stays at 32-bit float while the light texture is half float.
        EXPECT_EQ(emitter.get_inverse_texture()->get_pixel_format(), TextureDesc::rgba32float);

        const Picture softened = d.light.at(EStage::softened);
        // Softening blurs at half precision, like the light texture; radius 0 leaves the
        // thresholded light as it is.
        expect_pictures_close(softened,
                     o.radius == 0.0f ? thresholded : test::fast_blurred(thresholded, o.radius, TextureDesc::rgba16float),
                     1e-5f, "soften");
        const Picture brightened = d.light.at(EStage::brightened);
        expect_pictures_close(brightened, brightness_reference(softened, o.brightness), 1e-3f, "brightness pass");
        expect_pictures_close(d.light.at(EStage::weakened), weaken_reference(brightened, inverse), 1e-3f, "inverse blend");
    }
}

TEST(FilmBloomEmitter, FalloffDimsOnlyThePixelsBelowTheThreshold) {
    // One row of lumas round the threshold 0.6, each emitted through the threshold pass alone.
    Picture source(5, 3, Rgba{0, 0, 0, 1});
    const float greys[5] = {0.2f, 0.59f, 0.6f, 0.8f, 1.5f};
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y) source.set(x, y, Rgba{greys[x], greys[x], greys[x], 0.5f});
    for (const float falloff : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(falloff);
        auto light = test::upload(Picture(5, 3, Rgba{0, 0, 0, 0}));
        FilmBloomEmitterKernel emitter(test::shared_env().queue, {0.6f, 0.0f, 0.0f, 0.0f, falloff}, test::upload(source),
                                       light, true);
        Picture thresholded;
        emitter.set_stage_observer([&](FilmBloomEmitterKernel::Stage stage, const std::shared_ptr<TextureHolder>& l,
                                       const std::shared_ptr<TextureHolder>&) {
            if (stage == FilmBloomEmitterKernel::Stage::thresholded) thresholded = test::download(l);
        });
        emitter.process();
        for (int x = 0; x < 5; ++x) {
            // The comparison is >=, so 0.6 itself is kept and 0.59 is dimmed; alpha 0.5 passes
            // through unchanged.
            const float expected = greys[x] >= 0.6f ? greys[x] : greys[x] * (1.0f - falloff);
            EXPECT_NEAR(thresholded.at(x, 1)[0], expected, 1e-6f) << greys[x];
            EXPECT_EQ(thresholded.at(x, 1)[3], 0.5f);
        }
    }
}

TEST(FilmBloomEmitter, InverseTextureFollowsTheSourceDescription) {
    const auto queue = test::shared_env().queue;
    auto a = test::upload(test::noise(9, 7, 1));
    auto b = test::upload(test::noise(11, 7, 2));
    auto light_a = test::upload(Picture(9, 7, Rgba{0, 0, 0, 0}));
    auto light_b = test::upload(Picture(11, 7, Rgba{0, 0, 0, 0}));
    FilmBloomEmitterKernel emitter(queue, {0.6f, 1.0f, 0.5f, 2.0f, 0.3f}, a, light_a, true);
    const auto first = emitter.get_inverse_texture();
    ASSERT_TRUE(first);
    // The inverse texture exists right after construction, with the source's description.
    EXPECT_EQ(first->get_desc(), a->get_desc());
    emitter.process();
    EXPECT_EQ(emitter.get_inverse_texture(), first);  // same description: kept
    emitter.process_textures(b, light_b);
    // A source of another size makes the emitter replace its inverse texture with one matching the
    // new description.
    EXPECT_NE(emitter.get_inverse_texture(), first);
    EXPECT_EQ(emitter.get_inverse_texture()->get_desc(), b->get_desc());

    FilmBloomEmitterKernel without(queue, {}, nullptr, light_a, true);
    EXPECT_FALSE(without.get_inverse_texture());
    // Without a source no inverse texture exists, and processing throws.
    EXPECT_THROW(without.process(), std::runtime_error);
}

// --- the bloom kernel's passes ---------------------------------------------------------------------

TEST(FilmBloomKernel, EveryPassMatchesItsCpuStepsOnTheReducedPath) {
    State state = small_state();
    state.bloom_options.lights_mask_level.value = 70;
    state.bloom_options.saturation.value = 60;
    const Picture source = test::bright_disc(W, H);
    const Outcome r = run(state, source);
    const states::Bloom& o = state.bloom_options;
    // Nine stages are reported on the reduced path, and each result is read from the Dump field
    // that holds it.
    ASSERT_EQ(r.stages.size(), 9u);

    const Dump& resampled = r.stages.at(Stage::resampled);
    ASSERT_EQ(resampled.resampled.width, WW);
    ASSERT_EQ(resampled.resampled.height, WH);
    expect_pictures_close(resampled.resampled, box_resample(source, WW, WH), 1e-6f, "box average");

    // The edge detector with the record's four values (its own passes are tested with the library).
    const Picture& edge = r.stages.at(Stage::edges).edge;
    {
        auto edges = test::upload(Picture(WW, WH, Rgba{0, 0, 0, 0}));
        EdgesDetector::Options options;
        options.pre_blur = 0.5f;
        options.post_blur = 5.0f;
        options.radius = 4.0f;
        options.strength = 2.0f;
        EdgesDetector(test::shared_env().queue, options, test::upload(resampled.resampled), edges, true).process();
        expect_pictures_close(edge, test::download(edges), 1e-6f, "edges");
    }

    // The emitter with threshold 0.6, radius 8.4, brightness 0.55, inverse radius 268.8, falloff 0.3.
    const Picture thresholded = r.stages.at(Stage::thresholded).emission;
    // The emission texture holds half floats here too, hence the rounding.
    expect_pictures_close(thresholded, test::round_to_half(threshold_reference(resampled.resampled, 0.6f, 0.3f)), 1e-6f,
                 "threshold pass");
    const Picture inverse = r.stages.at(Stage::inverse_mask).inverse;
    expect_pictures_close(inverse, test::fast_blurred(negative_reference(thresholded), 268.8f, TextureDesc::rgba32float), 1e-5f,
                 "negative");
    const Picture softened = r.stages.at(Stage::softened).emission;
    expect_pictures_close(softened, test::fast_blurred(thresholded, 8.4f, TextureDesc::rgba16float), 1e-5f, "soften");
    const Picture brightened = r.stages.at(Stage::brightened).emission;
    expect_pictures_close(brightened, brightness_reference(softened, 0.55f), 1e-3f, "brightness pass");
    const Picture emission = r.stages.at(Stage::emission).emission;
    expect_pictures_close(emission, weaken_reference(brightened, inverse), 1e-3f, "inverse blend");

    // The glow mask is written back into the resampled texture, so it is read from that field.
    const Picture masked = r.stages.at(Stage::masked).resampled;
    expect_pictures_close(masked, edge_mask_reference(emission, edge), 1e-6f, "glow mask");
    const Picture diffused = r.stages.at(Stage::diffused).diffusion;
    // Diffusion blurs the masked light at half precision.
    expect_pictures_close(diffused, test::fast_blurred(masked, 25.2f, TextureDesc::rgba16float), 1e-5f, "diffusion");

    // The final pass works at full frame size from the source and the reduced diffusion and
    // emission textures.
    expect_pictures_close(r.output, glow_blend_reference(source, diffused, emission, o), 2e-5f, "glow blend");
}

TEST(FilmBloomKernel, GlowBlendMatchesAcrossSettings) {
    struct Case {
        const char* what;
        void (*apply)(states::Bloom&);
    };
    const Case cases[] = {
        {"defaults", [](states::Bloom&) {}},
        {"mask view", [](states::Bloom& o) { o.mask_view.mode = true; }},
        {"saturation 0", [](states::Bloom& o) { o.saturation.value = 0; }},
        {"lights mask level 0", [](states::Bloom& o) { o.lights_mask_level.value = 0; }},
        {"impact 100, brightness 100", [](states::Bloom& o) {
             o.impact.value = 100;
             o.bloom.brightness_amplify.value = 100;
         }},
        {"thresholds 0, falloff 100", [](states::Bloom& o) {
             o.bloom.thresholds.value = 0;
             o.falloff.value = 100;
         }},
    };
    const Picture source = test::bright_disc(W, H, 4);
    for (const Case& c : cases) {
        State state = small_state();
        c.apply(state.bloom_options);
        const Outcome r = run(state, source);
        // Each setting is checked against a reference fed with the kernel's own diffusion and
        // emission, so only the glow blend is compared here.
        expect_pictures_close(r.output,
                     glow_blend_reference(source, r.stages.at(Stage::diffused).diffusion,
                                          r.stages.at(Stage::emission).emission, state.bloom_options),
                     2e-5f, c.what);
    }
}

TEST(FilmBloomKernel, FramesBelowBasicSizeWorkAtTheirOwnSize) {
    State state;  // basic_size 1080
    state.bloom_options.enabled = true;
    const Picture source = test::bright_disc(W, H, 6);
    const Outcome r = run(state, source);
    const Dump& d = r.stages.at(Stage::resampled);
    // The frame is smaller than the basic size, so the work textures keep the frame's size and the
    // box average still runs.
    EXPECT_EQ(d.resampled.width, W);
    EXPECT_EQ(d.resampled.height, H);
    expect_pictures_close(d.resampled, box_resample(source, W, H), 1e-6f, "box average at equal size");
    expect_pictures_close(r.output,
                 glow_blend_reference(source, r.stages.at(Stage::diffused).diffusion,
                                      r.stages.at(Stage::emission).emission, state.bloom_options),
                 2e-5f, "glow blend at equal size");
}

// --- the look --------------------------------------------------------------------------------------

TEST(FilmBloomKernel, BrightAreasGlowOverTheirSurroundings) {
    const Picture source = test::bright_disc(W, H, 2);
    const Picture out = run_output(small_state(), source);
    // Round the disc (centre 18.8, 14.85, radius 7.3) the dark ground gets lighter; far corners less.
    float near_glow = 0.0f;
    // Columns 27 to 30 lie just right of the disc, on its middle row.
    for (int x = 27; x <= 30; ++x) near_glow = std::max(near_glow, out.at(x, 15)[0] - source.at(x, 15)[0]);
    EXPECT_GT(near_glow, 0.01f);
    // Glow only adds: no colour channel may end below the source.
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        if (i % 4 != 3) ASSERT_GE(out.pixels[i], source.pixels[i] - 1e-6f) << i / 4;
}

TEST(FilmBloomKernel, AWhiteFrameGetsNoBloom) {
    const Picture white(W, H, Rgba{1, 1, 1, 1});
    for (const float level : {100.0f, 0.0f}) {
        State state = small_state();
        state.bloom_options.lights_mask_level.value = level;
        const Outcome r = run(state, white);
        // The output must equal the white source exactly at both extremes of the lights mask
        // level.
        EXPECT_EQ(r.output.pixels, white.pixels) << level;
        // The negative of a white picture is black, so nothing is emitted.
        const Picture& emission = r.stages.at(Stage::emission).emission;
        for (std::size_t i = 0; i < emission.pixels.size(); ++i)
            if (i % 4 != 3) ASSERT_EQ(emission.pixels[i], 0.0f) << i / 4;
    }
}

TEST(FilmBloomKernel, ImpactZeroGivesTheSourceAndInMaskViewBlack) {
    const Picture source = test::bright_disc(W, H, 8);
    State state = small_state();
    state.bloom_options.impact.value = 0;
    // With impact 0 the added amount is 0, so the output equals the source exactly.
    EXPECT_EQ(run_output(state, source).pixels, source.pixels);

    state.bloom_options.mask_view.mode = true;
    const Picture black = run_output(state, source);
    for (std::size_t i = 0; i < black.pixels.size(); ++i)
        ASSERT_EQ(black.pixels[i], i % 4 == 3 ? source.pixels[i] : 0.0f) << i;
}

TEST(FilmBloomKernel, MaskViewShowsTheGlowAloneAndSaturationZeroMakesItGrey) {
    const Picture source = test::bright_disc(W, H, 10);
    State state = small_state();
    state.bloom_options.lights_mask_level.value = 0;  // the glow is not held back anywhere
    const Picture normal = run_output(state, source);
    state.bloom_options.mask_view.mode = true;
    const Picture view = run_output(state, source);
    Picture expected = view;
    for (std::size_t i = 0; i < expected.pixels.size(); ++i)
        expected.pixels[i] = i % 4 == 3 ? source.pixels[i] : std::clamp(normal.pixels[i] - source.pixels[i], 0.0f, 1.0f);
    expect_pictures_close(view, expected, 1e-6f, "mask view");

    state.bloom_options.saturation.value = 0;
    const Picture grey = run_output(state, source);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Rgba c = grey.at(x, y), v = view.at(x, y);
            ASSERT_NEAR(c[0], c[1], 1e-6f);
            ASSERT_NEAR(c[1], c[2], 1e-6f);
            // The grey at saturation 0 equals the luma of the coloured mask view.
            ASSERT_NEAR(c[0], test::lum(v), 1e-5f);
        }
}

TEST(FilmBloomKernel, AlphaIsKept) {
    const Picture source = test::bright_disc(W, H, 12);
    for (const bool mask_view : {false, true}) {
        State state = small_state();
        state.bloom_options.mask_view.mode = mask_view;
        const Picture out = run_output(state, source);
        // Alpha comes from the source with and without mask view.
        for (std::size_t i = 3; i < out.pixels.size(); i += 4) ASSERT_EQ(out.pixels[i], source.pixels[i]) << i / 4;
    }
}

TEST(FilmBloomKernel, OverscanMaskScalesTheGlowUnlessItIsALine) {
    const Picture source = test::bright_disc(W, H, 13);
    const State state = small_state();
    const Picture plain = run_output(state, source);
    // A mask of zeros removes all glow, leaving the source unchanged.
    EXPECT_EQ(run_output(state, source, test::upload(Picture(5, 4, Rgba{0, 0, 0, 0}))).pixels, source.pixels);

    // The mask's size differs from the frame's; it is sampled across the whole frame.
    const Picture half = run_output(state, source, test::upload(Picture(7, 3, Rgba{0.5f, 0.5f, 0.5f, 0.5f})));
    float added = 0.0f;
    for (std::size_t i = 0; i < half.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        // Where the whole glow passes, half of it does with the half mask.
        const float full = plain.pixels[i] - source.pixels[i];
        // Only pixels with a small positive glow are compared, away from the clamps.
        if (full > 0.0f && full < 0.5f) EXPECT_NEAR(half.pixels[i] - source.pixels[i], 0.5f * full, 1e-5f) << i / 4;
        added = std::max(added, full);
    }
    // Makes sure the run produced some glow to compare.
    EXPECT_GT(added, 0.01f);

    // Masks 1 pixel wide or high are ignored, so the output matches the run without a mask.
    for (const auto& size : {std::pair<int, int>{1, 9}, std::pair<int, int>{9, 1}})
        EXPECT_EQ(run_output(state, source, test::upload(Picture(size.first, size.second, Rgba{0, 0, 0, 0}))).pixels,
                  plain.pixels)
            << size.first << "x" << size.second;
}

TEST(FilmBloomKernel, AStandInOverscanMaskIsMadeOnceAndKept) {
    auto source = test::upload(test::bright_disc(W, H));
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    FilmBloomKernel kernel(test::shared_env().queue, small_state(), source, destination, true);
    // No mask exists before the first call to process.
    EXPECT_FALSE(kernel.get_overscan_mask());
    kernel.process();
    const auto stand_in = kernel.get_overscan_mask();
    ASSERT_TRUE(stand_in);
    // process makes a 1 x 1 mask in the source's pixel format, which the width and height rule
    // ignores, and keeps the same object on later calls.
    EXPECT_EQ(stand_in->get_width(), 1u);
    EXPECT_EQ(stand_in->get_height(), 1u);
    EXPECT_EQ(stand_in->get_pixel_format(), source->get_pixel_format());
    kernel.process();
    EXPECT_EQ(kernel.get_overscan_mask(), stand_in);
    // The OverscanMask base still reports no mask of its own.
    EXPECT_FALSE(static_cast<OverscanMask&>(kernel).get_mask());
}

TEST(FilmBloomKernel, TheDestinationGivenAtConstructionIsWritten) {
    const Picture source = test::bright_disc(W, H, 14);
    const Picture marker(W, H, Rgba{-7, -7, -7, -7});
    auto destination = test::upload(marker);
    FilmBloomKernel kernel(test::shared_env().queue, small_state(), test::upload(source), destination, true);
    EXPECT_EQ(kernel.get_destination(), destination);
    kernel.process();
    // Zero tolerance: writing into the constructor's destination gives exactly what a fresh kernel
    // gives.
    expect_pictures_close(test::download(destination), run_output(small_state(), source), 0.0f, "constructor destination");
}

TEST(FilmBloomKernel, WithoutASourceItThrowsAndWritesNothing) {
    const Picture marker(W, H, Rgba{0.125f, 0.25f, 0.5f, 1.0f});
    auto destination = test::upload(marker);
    FilmBloomKernel kernel(test::shared_env().queue, small_state(), nullptr, destination, true);
    try {
        kernel.process();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // The first pass, the box average, fails without a source, and the error names that pass.
        EXPECT_STREQ(e.what(), "get_encoder_size must be defined for kernel: kernel_box_average");
    }
    // The destination keeps its marker, and no work size is set.
    EXPECT_EQ(test::download(destination).pixels, marker.pixels);
    EXPECT_EQ(kernel.get_work_size().width, 0u);
}

TEST(FilmBloomKernel, WorkDescriptionOfLargeFrames) {
    // Only allocated, never processed.
    struct Case {
        std::uint64_t width, height, work_width, work_height;
        TextureDesc::PixelFormat format;
    };
    // With the default basic size 1080, 3840 x 2160 drops to 1920 x 1080, while frames no larger
    // keep their size.
    for (const Case& c : {Case{1920, 1080, 1920, 1080, TextureDesc::rgba32float},
                          Case{3840, 2160, 1920, 1080, TextureDesc::rgba16float},
                          Case{1280, 720, 1280, 720, TextureDesc::rgba32float}}) {
        TextureDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        desc.pixel_format = c.format;
        auto source = TextureHolder::Make(test::shared_env().queue, desc);
        FilmBloomKernel kernel(test::shared_env().queue, State(), source, nullptr, true);
        const TextureDesc work = kernel.get_work_size();
        EXPECT_EQ(work.width, c.work_width);
        EXPECT_EQ(work.height, c.work_height);
        // The resampled and edge textures keep the source's format.
        EXPECT_EQ(work.pixel_format, c.format);
        // The work textures get no host access.
        EXPECT_EQ(work.mem_flags, MemFlags::host_no_access);
    }
}

TEST(FilmBloomKernel, ThinFramesStillGetAWorkPixel) {
    // 3 x 97 at basic_size 20: the width truncates to 0 and is kept at 1.
    Picture source(3, 97, Rgba{0.2f, 0.2f, 0.2f, 1.0f});
    for (int y = 40; y < 50; ++y)
        for (int x = 0; x < 3; ++x) source.set(x, y, Rgba{1.2f, 1.1f, 1.0f, 1.0f});
    State state = small_state();
    state.bloom_options.basic_size = 20.0f;
    const Outcome r = run(state, source);
    EXPECT_EQ(r.stages.at(Stage::resampled).resampled.width, 1);
    EXPECT_EQ(r.stages.at(Stage::resampled).resampled.height, 20);
    // A one-pixel-wide work texture must still give a finite value everywhere.
    for (float v : r.output.pixels) ASSERT_TRUE(std::isfinite(v));
    expect_pictures_close(r.output,
                 glow_blend_reference(source, r.stages.at(Stage::diffused).diffusion,
                                      r.stages.at(Stage::emission).emission, state.bloom_options),
                 2e-5f, "thin frame");
}

TEST(FilmBloomKernel, ColoursBelowBlackStayFinite) {
    // A negative luma has no fourth root: it counts as 0 instead of turning the frame NaN.
    Picture source = test::bright_disc(W, H, 15);
    for (int y = 0; y < H; ++y)
        for (int x = 30; x < 40; ++x) source.set(x, y, Rgba{-0.4f, -0.2f, -0.3f, 1.0f});
    State state = small_state();
    // Level 100 gives the fourth root of luma its full weight on every pixel.
    state.bloom_options.lights_mask_level.value = 100;
    const Outcome r = run(state, source);
    // Every output value must be finite, and the blend must still match the reference, which also
    // raises negative luma to 0.
    for (float v : r.output.pixels) ASSERT_TRUE(std::isfinite(v));
    expect_pictures_close(r.output,
                 glow_blend_reference(source, r.stages.at(Stage::diffused).diffusion,
                                      r.stages.at(Stage::emission).emission, state.bloom_options),
                 2e-5f, "below black");
}

TEST(FilmBloomKernel, OptionsSetBetweenRunsTakeEffect) {
    const Picture source = test::bright_disc(W, H, 16);
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    FilmBloomKernel kernel(test::shared_env().queue, small_state(), test::upload(source), destination, true);
    kernel.process();
    EXPECT_NE(test::download(destination).pixels, source.pixels);
    State off = small_state();
    off.bloom_options.impact.value = 0;
    // set_options takes effect on the next process call: impact 0 then gives back the source
    // exactly.
    kernel.set_options(off);
    kernel.process();
    EXPECT_EQ(test::download(destination).pixels, source.pixels);
}

} // namespace
} // namespace quenatix
