// The halation-bloom mixer: the joining pass's truth table on fixed layers, the layers it renders with
// its inner kernels, the mask views it forces and saves, and that nothing of a call outlives it.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bloom_support.h"
#include "processor/kernels/bloom.h"
#include "processor/kernels/halation.h"
#include "processor/kernels/halation_bloom_mixer.h"

namespace quenatix {
namespace {

using test::expect_pictures_close;
using test::Picture;
using test::Rgba;

// Tests the halation-bloom mixer against a CPU truth table. The joining kernel is first tested
// alone on random layers. The whole mixer is then tested: its inner halation and bloom kernels
// render half-float layers, and a layer observer captures them for comparison with each kernel run
// alone. The mixer's getters keep the record's mask views, while its stored options force halation
// view off and bloom view on, so the halation layer holds source plus glow and the bloom layer the
// glow alone. Further tests cover the pass-through with both tools off, the viewport and overscan
// mask reaching both kernels, every layer and kernel being freed after each call, and the errors
// without a source.
constexpr int W = 37, H = 27;

struct Flags {
    bool halation, bloom, halation_view, bloom_view;
};

// Used as trace and failure text, so a failing combination names itself.
std::string describe(const Flags& f) {
    return std::string("halation ") + (f.halation ? "on" : "off") + ", bloom " + (f.bloom ? "on" : "off") +
           ", halation view " + (f.halation_view ? "on" : "off") + ", bloom view " + (f.bloom_view ? "on" : "off");
}

// The output by the table of enabled tools and mask views, H the halation layer (source plus glow), B
// the bloom layer (glow alone); differences unclamped, alpha the source's.
Picture table_reference(const Picture& in, const Picture& h, const Picture& b, const Flags& f) {
    // Copying the input first keeps the source alpha, since the loop skips every fourth float.
    Picture out = in;
    for (std::size_t i = 0; i < in.pixels.size(); ++i) {
        if (i % 4 == 3) continue;
        const float s = in.pixels[i], hl = h.pixels[i], bl = b.pixels[i];
        float v = s;
        // With both tools on, both views show the larger of the halation difference and the bloom
        // glow. One view shows its own layer alone. No view adds the two layers without the
        // source, because H already holds it.
        if (f.halation && f.bloom) {
            if (f.halation_view && f.bloom_view)
                v = std::max(hl - s, bl);
            else if (f.bloom_view)
                v = bl;
            else if (f.halation_view)
                v = hl - s;
            else
                v = hl + bl;
        } else if (f.halation) {
            v = f.halation_view ? hl - s : hl;
        } else if (f.bloom) {
            // Bloom alone adds its glow to the source, because B holds the glow without it.
            v = f.bloom_view ? bl : bl + s;
        }
        out.pixels[i] = v;
    }
    return out;
}

std::vector<Flags> every_combination() {
    std::vector<Flags> all;
    // Bit 0 is halation, bit 1 bloom, bit 2 the halation view and bit 3 the bloom view, so m from
    // 0 to 15 covers all 16 combinations.
    for (int m = 0; m < 16; ++m) all.push_back({(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0});
    return all;
}

TEST(HalationBloomMixerPass, TruthTableOnFixedLayers) {
    // Layers darker than the source in places, so that the differences go below 0 and stay there.
    const Picture in = test::noise(W, H, 1, 0.0f, 1.0f);
    const Picture h = test::noise(W, H, 2, -0.2f, 1.5f);
    const Picture b = test::noise(W, H, 3, -0.1f, 0.8f);
    auto in_texture = test::upload(in), h_texture = test::upload(h), b_texture = test::upload(b);
    for (const Flags& f : every_combination()) {
        // A fill of -9 makes any pixel the pass leaves unwritten stand out.
        auto destination = test::upload(Picture(W, H, Rgba{-9, -9, -9, -9}));
        Kernel pass(test::shared_env().queue, "kernel_halation_bloom_mixer", in_texture, destination, true);
        // The hook binds the bloom and halation layers and the four flags at slots 2 to 7, and
        // returns the destination's size.
        pass.encoder_hook = [&](CommandEncoder& encoder) {
            encoder.set_texture(b_texture, 2);
            encoder.set_texture(h_texture, 3);
            encoder.set_bool(f.bloom, 4);
            encoder.set_bool(f.halation, 5);
            encoder.set_bool(f.bloom_view, 6);
            encoder.set_bool(f.halation_view, 7);
            return texture_size(destination);
        };
        pass.process();
        // The tolerance is 0: the pass must match the table exactly, including differences below
        // 0.
        expect_pictures_close(test::download(destination), table_reference(in, h, b, f), 0.0f, describe(f));
    }
}

State mixer_state(const Flags& f) {
    State s;
    s.halation_options.enabled = f.halation;
    s.halation_options.mask_view.mode = f.halation_view;
    // Basic sizes of 18, below the frame's 27 rows, give both tools a reduced work size.
    s.halation_options.basic_size = 18.0f;
    s.bloom_options.enabled = f.bloom;
    s.bloom_options.mask_view.mode = f.bloom_view;
    s.bloom_options.basic_size = 18.0f;
    return s;
}

TEST(HalationBloomMixer, UpdateSavesTheMaskViewsAndForcesTheLayers) {
    for (const Flags& f : every_combination()) {
        SCOPED_TRACE(describe(f));
        HalationBloomMixer mixer(test::shared_env().queue, State(), nullptr, nullptr);
        // A mixer built from the default State reports the bloom view as off while its stored
        // options already have it on: the getters hold the saved views, the options the forced
        // ones.
        EXPECT_FALSE(mixer.get_bloom_mask_view());
        EXPECT_TRUE(mixer.get_options().bloom_options.mask_view.mode);
        // update saves the record's views and forces the options again whatever the record asked;
        // the enabled flags and the basic size pass through unchanged.
        mixer.update(mixer_state(f));
        EXPECT_EQ(mixer.get_halation_mask_view(), f.halation_view);
        EXPECT_EQ(mixer.get_bloom_mask_view(), f.bloom_view);
        EXPECT_FALSE(mixer.get_options().halation_options.mask_view.mode);
        EXPECT_TRUE(mixer.get_options().bloom_options.mask_view.mode);
        EXPECT_EQ(mixer.get_options().halation_options.enabled, f.halation);
        EXPECT_EQ(mixer.get_options().bloom_options.enabled, f.bloom);
        EXPECT_EQ(mixer.get_options().bloom_options.basic_size, 18.0f);
    }
}

// The halation kernel alone (mask view off) and the bloom kernel alone (mask view on), into half floats.
Picture layer_alone(const State& state, const Picture& source, bool bloom) {
    TextureDesc desc = test::upload(source)->get_desc();
    desc.pixel_format = TextureDesc::rgba16float;
    auto destination = TextureHolder::Make(test::shared_env().queue, desc);
    // This is the same forcing the mixer applies, so its layers can be compared with tolerance 0.
    State s = state;
    s.halation_options.mask_view.mode = false;
    s.bloom_options.mask_view.mode = true;
    if (bloom)
        FilmBloomKernel(test::shared_env().queue, s, test::upload(source), destination, true).process();
    else
        HalationKernel(test::shared_env().queue, s, test::upload(source), destination, true).process();
    return test::download(destination);
}

TEST(HalationBloomMixer, JoinsTheLayersOfItsInnerKernels) {
    const Picture source = test::bright_disc(W, H, 21);
    // Both references use halation and bloom on with no views; under the forcing, these are the
    // layers the mixer renders for every combination.
    const Picture halation_alone = layer_alone(mixer_state({true, true, false, false}), source, false);
    const Picture bloom_alone = layer_alone(mixer_state({true, true, false, false}), source, true);
    for (const Flags& f : every_combination()) {
        SCOPED_TRACE(describe(f));
        HalationBloomMixer mixer(test::shared_env().queue, mixer_state(f), nullptr, nullptr, true);
        // A disabled tool leaves its layer at zero here, and the table never reads it in that
        // case.
        Picture h(W, H, Rgba{0, 0, 0, 0}), b(W, H, Rgba{0, 0, 0, 0});
        mixer.set_layer_observer([&](const HalationBloomMixer::Layers& layers) {
            // A kernel exists only for an enabled tool, but both layer textures exist, as half
            // floats, in every combination.
            ASSERT_EQ(static_cast<bool>(layers.halation_kernel), f.halation);
            ASSERT_EQ(static_cast<bool>(layers.bloom_kernel), f.bloom);
            EXPECT_EQ(layers.halation->get_pixel_format(), TextureDesc::rgba16float);
            EXPECT_EQ(layers.bloom->get_pixel_format(), TextureDesc::rgba16float);
            if (f.halation) h = test::download(layers.halation);
            if (f.bloom) b = test::download(layers.bloom);
        });
        auto destination = test::upload(Picture(W, H, Rgba{-9, -9, -9, -9}));
        mixer.process_textures(test::upload(source), destination);
        if (f.halation) expect_pictures_close(h, halation_alone, 0.0f, "halation layer");
        if (f.bloom) expect_pictures_close(b, bloom_alone, 0.0f, "bloom layer");
        // The joined output is checked against the table built on the captured layers.
        expect_pictures_close(test::download(destination), table_reference(source, h, b, f), 1e-6f, "joined");
    }
}

TEST(HalationBloomMixer, BothToolsOffPassTheSourceThrough) {
    const Picture source = test::bright_disc(W, H, 22);
    HalationBloomMixer mixer(test::shared_env().queue, mixer_state({false, false, true, true}), nullptr, nullptr, true);
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    mixer.process_textures(test::upload(source), destination);
    // Exact equality: with both tools off the views have no effect and the source passes through
    // unchanged.
    EXPECT_EQ(test::download(destination).pixels, source.pixels);
}

TEST(HalationBloomMixer, ViewportAndOverscanMaskReachBothInnerKernels) {
    const Picture source = test::bright_disc(W, H, 23);
    auto viewport = std::make_shared<Viewport>();
    // An all-zero 5 x 4 mask, smaller than the frame.
    auto mask = test::upload(Picture(5, 4, Rgba{0, 0, 0, 0}));
    HalationBloomMixer mixer(test::shared_env().queue, mixer_state({true, true, false, false}), nullptr, nullptr, true);
    mixer.set_viewport(viewport);
    mixer.set_overscan_mask(mask);
    int calls = 0;
    mixer.set_layer_observer([&](const HalationBloomMixer::Layers& layers) {
        ++calls;
        EXPECT_EQ(layers.halation_kernel->get_viewport(), viewport);
        EXPECT_EQ(layers.bloom_kernel->get_viewport(), viewport);
        EXPECT_EQ(layers.halation_kernel->get_overscan_mask(), mask);
        EXPECT_EQ(layers.bloom_kernel->get_overscan_mask(), mask);
    });
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    mixer.process_textures(test::upload(source), destination);
    // The observer runs once per processed call.
    EXPECT_EQ(calls, 1);
    // A zero mask holds both glows back: the output is the source (as the half-float layer holds it).
    Picture expected = test::round_to_half(source);
    // The colours carry the half-float rounding of the halation layer, which holds the source;
    // alpha must equal the source's exactly.
    for (std::size_t i = 3; i < expected.pixels.size(); i += 4) expected.pixels[i] = source.pixels[i];
    expect_pictures_close(test::download(destination), expected, 0.0f, "zero overscan mask");
}

// Every call makes new inner kernels and layers; none of them may outlive it, whether it ends
// normally or by an exception.
TEST(HalationBloomMixer, NothingOfACallOutlivesIt) {
    const Picture source = test::bright_disc(W, H, 24);
    HalationBloomMixer mixer(test::shared_env().queue, mixer_state({true, true, true, false}), nullptr, nullptr, true);
    // weak_ptr<void> holds any of the four kinds without keeping it alive, so expiry shows each
    // was freed.
    std::vector<std::weak_ptr<void>> made;
    mixer.set_layer_observer([&](const HalationBloomMixer::Layers& layers) {
        made.push_back(layers.halation);
        made.push_back(layers.bloom);
        made.push_back(layers.halation_kernel);
        made.push_back(layers.bloom_kernel);
    });
    auto input = test::upload(source);
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    for (int call = 0; call < 3; ++call) {
        mixer.process_textures(input, destination);
        EXPECT_FALSE(mixer.get_halation_layer());
        EXPECT_FALSE(mixer.get_bloom_layer());
    }
    // Three calls times four objects.
    ASSERT_EQ(made.size(), 12u);
    for (std::size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(made[i].expired()) << i;

    // A failing call (no source with halation on) leaves nothing behind either.
    mixer.set_source(nullptr);
    // Halation is on in this state, so a null source makes the call throw.
    EXPECT_THROW(mixer.process(), std::runtime_error);
    EXPECT_FALSE(mixer.get_halation_layer());
    EXPECT_FALSE(mixer.get_bloom_layer());
}

TEST(HalationBloomMixer, WithoutASourceTheEnabledKernelFails) {
    auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    struct Case {
        Flags flags;
        const char* message;  // empty: any runtime error
    };
    const Case cases[] = {
        {{true, false, false, false}, "get_encoder_size must be defined for kernel: kernel_bilinear"},
        {{false, true, false, false}, "get_encoder_size must be defined for kernel: kernel_box_average"},
        {{false, false, false, false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.flags));
        // The source is null and only the destination is given; each expected message names the
        // inner kernel that fails for that tool.
        HalationBloomMixer mixer(test::shared_env().queue, mixer_state(c.flags), nullptr, destination, true);
        try {
            mixer.process();
            // Reaching here means process returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            if (*c.message) EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
} // namespace quenatix
