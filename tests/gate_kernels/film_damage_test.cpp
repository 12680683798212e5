// The damage layers on the device: patch textures from the cache, the passes a layer runs, the
// textures it gathers, freezing, and the film damage kernel's layers over the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "gpu/base/hash.h"
#include "gpu_core/cl_env.h"
#include "overscan/damage_kinds.h"
#include "overscan/kernels/film_damage_kernel.h"
#include "overscan/kernels/patch_cache.h"
#include "overscan/kernels/patch_kernel.h"
#include "overscan/kernels/patch_random.h"
#include "overscan/patch_repository.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

constexpr int W = 27, H = 19;

// Looks the bundle up in the process-wide patch repository by the fnv1a hash of the id; callers
// that need a bundle check the pointer before using it.
std::shared_ptr<const PatchBundle> bundle_of(const std::string& id) { return get_patch_repository().find(fnv1a(id)); }

// A preset whose patches are drawn large on the small test frame.
states::PatchState preset(std::size_t index, float amount) {
    states::PatchState s = damage_presets().at(index);
    // The amount is the number of patches the layer asks for: the first test turns 13 into passes
    // starting at patches 0, 6 and 12.
    s.amount.value = amount;
    s.reference_width = 40;
    return s;
}

// What run_layer reports: the downloaded destination, the number of patches drawn, the passes the
// kernel ran in order, and the texel area of each texture it gathered, in gather order.
struct LayerRun {
    Picture out;
    std::uint32_t drawn;
    std::vector<PatchKernel::Pass> passes;
    std::vector<std::uint64_t> areas;
};

// The destination starts as transparent black, so a texel the kernel never wrote would show as
// zero; the exact-copy checks rely on that.
LayerRun run_layer(const states::PatchState& state, const PatchKernel::Options& options, const Picture& frame) {
    const auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    PatchKernel kernel(test::shared_env().queue, state, bundle_of(state.id), options, test::upload(frame), destination,
                       true);
    // drawn_count, passes and texture_areas describe a run, so they are read only after process().
    kernel.process();
    return {test::download(destination), kernel.drawn_count(), kernel.passes(), kernel.texture_areas()};
}

TEST(PatchKernel, RunsPassesOfSixThenTheRemainderAndCopiesWhenNothingIsDrawn) {
    const Picture frame = test::noise(W, H, 1, 0.0f, 0.6f);
    struct Case {
        float amount;
        std::vector<std::tuple<std::string, int, bool>> passes;  // kernel, first, reads the layer's source
    };
    // Passes hold six patches and a last pass takes the remainder: 13 = 6 + 6 + 1 gives patch06
    // passes at 0 and 6 and a patch01 pass at 12. Twelve gives two full passes and no remainder,
    // and 5 gives one patch05 pass. Zero or negative amounts give no pass. Only the first pass
    // reads the layer's source.
    const Case cases[] = {
        {13, {{"kernel_quenatix_patch06_overlay", 0, true}, {"kernel_quenatix_patch06_overlay", 6, false},
              {"kernel_quenatix_patch01_overlay", 12, false}}},
        {12, {{"kernel_quenatix_patch06_overlay", 0, true}, {"kernel_quenatix_patch06_overlay", 6, false}}},
        {5, {{"kernel_quenatix_patch05_overlay", 0, true}}},
        {0, {}},
        {-3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // Reseeded before each case, so every case starts from the same draw sequence, whatever
        // the cases before it drew.
        impl::seed_patch_random(5);
        const LayerRun run = run_layer(preset(0, c.amount), {}, frame);
        // ASSERT rather than EXPECT, so the loop below never indexes past the passes that actually
        // ran.
        ASSERT_EQ(run.passes.size(), c.passes.size());
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            EXPECT_EQ(run.passes[i].kernel_name, std::get<0>(c.passes[i]));
            EXPECT_EQ(run.passes[i].first, std::get<1>(c.passes[i]));
            EXPECT_EQ(run.passes[i].reads_layer_source, std::get<2>(c.passes[i]));
        }
        // With no pass the destination must still equal the frame bit for bit: the kernel copies
        // rather than leaving the zero-filled texture.
        if (c.passes.empty())
            EXPECT_EQ(run.out.pixels, frame.pixels);
        else
            EXPECT_GT(test::max_difference(run.out, frame).value, 0.0f) << "no patch showed";
    }
}

TEST(PatchKernel, TheJitteredCountStaysWithinTenBelowTheCount) {
    const Picture frame(W, H, Rgba{0.2f, 0.2f, 0.2f, 1});
    PatchKernel::Options options;
    options.amount_jitter = true;
    struct Case {
        float amount;
        std::uint32_t low, high;
    };
    // low is the amount minus ten, clamped at zero: 13 allows 3 to 13 patches, and 4 allows 0 to
    // 4.
    for (const Case& c : {Case{13, 3, 13}, Case{4, 0, 4}}) {
        std::set<std::uint32_t> seen;
        // No reseeding inside the loop, so the 25 runs draw different counts; seen collects the
        // distinct ones to prove the jitter moves.
        for (int i = 0; i < 25; ++i) {
            const LayerRun run = run_layer(preset(0, c.amount), options, frame);
            EXPECT_GE(run.drawn, c.low);
            EXPECT_LE(run.drawn, c.high);
            seen.insert(run.drawn);
            // A jitter all the way down to zero draws nothing and must give the same exact copy as
            // amount 0.
            if (run.drawn == 0) EXPECT_EQ(run.out.pixels, frame.pixels);
        }
        EXPECT_GT(seen.size(), 1u) << "the count never varied";
    }
    // Frozen layers are not jittered.
    options.freeze = true;
    // Jitter is still requested here, yet all 13 patches are drawn.
    EXPECT_EQ(run_layer(preset(0, 13), options, frame).drawn, 13u);
}

TEST(PatchKernel, SizeBalanceChoosesTheAreaGroups) {
    const auto dust = bundle_of("dust");
    ASSERT_TRUE(dust);
    // The asserts pin the bundle to four size groups, the first two being 16 x 16 and 32 x 32
    // texels; the expectations below are written in terms of these entries.
    const std::vector<std::uint64_t> areas = dust->get_areas();
    ASSERT_EQ(areas.size(), 4u);
    ASSERT_EQ(areas[0], 16u * 16u);
    ASSERT_EQ(areas[1], 32u * 32u);
    const Picture frame(W, H, Rgba{0.2f, 0.2f, 0.2f, 1});

    // Dust at its defaults (amount 4, size balance 50): weights 1, 0.5, 0, 0 give two textures of the
    // smallest group and one of the next; the fourth patch reuses the first texture.
    states::PatchState defaults = preset(0, 4);
    defaults.size_balance.value = 50;
    // There are four patches but only three entries, because areas lists gathered textures, not
    // patches.
    EXPECT_EQ(run_layer(defaults, {}, frame).areas, (std::vector<std::uint64_t>{areas[0], areas[0], areas[1]}));

    states::PatchState smallest = preset(0, 6);
    smallest.size_balance.value = 0;
    // Balance 0 puts all the weight on the smallest group, so each of the six patches gets its own
    // texture of areas[0].
    EXPECT_EQ(run_layer(smallest, {}, frame).areas, std::vector<std::uint64_t>(6, areas[0]));

    states::PatchState even = preset(0, 8);
    even.size_balance.value = 100;
    // Counting by area checks the even spread at balance 100 without depending on gather order:
    // eight patches over four groups gives two textures each.
    std::map<std::uint64_t, int> per_area;
    for (std::uint64_t a : run_layer(even, {}, frame).areas) ++per_area[a];
    for (std::uint64_t a : areas) EXPECT_EQ(per_area[a], 2) << "area " << a;
}

// A layer without any patch texture draws the placeholder, whose zeros leave the picture alone.
TEST(PatchKernel, ThePlaceholderOfALayerWithoutTexturesLeavesThePicture) {
    const Picture frame = test::noise(W, H, 6, 0.0f, 1.0f);
    // The impl is built bare and shared with the pass, so the test can inspect what the pass left
    // in it after process().
    auto impl = std::make_shared<impl::PatchKernelImpl>();
    impl->set_state(preset(0, 6));  // no bundle: no textures
    const auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    // A single patch06 pass run directly, without a PatchKernel; with no bundle set there is
    // nothing to gather.
    impl::PatchNxKernel pass(test::shared_env().queue, "kernel_quenatix_patch06_overlay", 0, 6, impl,
                             test::upload(frame), destination, true);
    EXPECT_TRUE(impl->textures.empty());
    pass.process();
    // After the run the placeholder flag is set, and one params buffer exists for each of the
    // pass's six patch slots.
    EXPECT_TRUE(impl->placeholder);
    EXPECT_EQ(impl->params_buffers.size(), 6u);
    EXPECT_EQ(test::download(destination).pixels, frame.pixels);
}

TEST(PatchCache, OneTexturePerImageAndQueueUntilCleared) {
    const auto dust = bundle_of("dust");
    // Two different images of the bundle, taken from its first two size groups.
    const auto& image = dust->get(dust->get_areas()[0], 0);
    const auto& other = dust->get(dust->get_areas()[1], 0);
    impl::patch_cache cache;
    const void* queue = test::shared_env().queue;
    // Entries are keyed on the queue, the image and the third argument together; the next three
    // checks vary each part of the key in turn.
    const auto first = cache.get(queue, image, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_width(), image->width);
    // The same key returns the very same shared handle instead of decoding again.
    EXPECT_EQ(cache.get(queue, image, 0), first);
    EXPECT_NE(cache.get(queue, image, 1), first);
    EXPECT_NE(cache.get(queue, other, 0), first);

    // Another queue (and context) gets its own texture.
    static const test::ClEnv second = test::make_cl_env();
    const auto elsewhere = cache.get(second.queue, image, 0);
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, first);

    // clear drops every stored texture, but handles already given out keep theirs alive.
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    const auto again = cache.get(queue, image, 0);
    // After clear the same key decodes afresh and returns a new handle.
    EXPECT_NE(again, first);
    // The earlier handle still holds the decoded image.
    EXPECT_EQ(test::download(first).pixels, test::download(again).pixels);

    // Nothing to decode: no texture, nothing stored.
    auto empty = std::make_shared<states::PatchImage>();
    // An empty image, a null pointer and undecodable data each give a null result.
    EXPECT_FALSE(cache.get(queue, empty, 0));
    EXPECT_FALSE(cache.get(queue, nullptr, 0));
    auto broken = std::make_shared<states::PatchImage>();
    broken->data = {1, 2, 3, 4};
    EXPECT_FALSE(cache.get(queue, broken, 0));
    // Only the texture stored after clear remains; none of the failed lookups added an entry.
    EXPECT_EQ(cache.size(), 1u);
}

// The default layers with reference width 40, written back into damage_types so tests can edit the
// records directly; jitter is off, so patch counts follow the amounts exactly.
State damage_state() {
    State s;
    s.film_damage.present = true;
    s.film_damage.enabled = true;
    s.film_damage.amount_jitter = false;
    std::vector<states::PatchState> layers = s.film_damage.get_damage_types();
    s.film_damage.damage_types.clear();
    for (states::PatchState layer : layers) {
        layer.reference_width = 40;
        s.film_damage.damage_types.push_back(layer);
    }
    return s;
}

// layers is the kernel's drawn_layers() count, and out is the downloaded destination.
struct DamageRun {
    Picture out;
    int layers;
    std::shared_ptr<TextureHolder> mask_after;  // the kernel's overscan mask after the call
};

DamageRun run_damage(const State& state, const Picture& frame, const std::shared_ptr<TextureHolder>& mask = nullptr) {
    const auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    FilmDamageKernel kernel(test::shared_env().queue, state, test::upload(frame), destination, true);
    // The mask is set only when one is given; otherwise the kernel runs with whatever it supplies
    // itself.
    if (mask) kernel.set_overscan_mask(mask);
    kernel.process();
    // The mask is read through the OverscanMask base after process(), to see what the kernel still
    // holds once the call is over.
    return {test::download(destination), kernel.drawn_layers(), kernel.OverscanMask::get_mask()};
}

TEST(FilmDamageKernel, LayersAccumulateInTheRecordsOrderWithTheGlobalSlidersApplied) {
    const Picture frame = test::noise(W, H, 2, 0.0f, 0.5f);
    State s = damage_state();
    // Total amount -50 turns each layer's amount of 9 into 4.5, as the replay below applies by
    // hand.
    s.film_damage.total_amount.value = -50;  // halves every amount
    s.film_damage.opacity.value = 50;
    s.film_damage.chromaticity.value = 20;
    // The checks of three drawn layers and of the layer-by-layer replay both assume the three
    // default records.
    ASSERT_EQ(s.film_damage.damage_types.size(), 3u);
    for (auto& layer : s.film_damage.damage_types) layer.amount.value = 9;

    impl::seed_patch_random(99);
    const DamageRun damage = run_damage(s, frame);
    EXPECT_EQ(damage.layers, 3);
    EXPECT_FALSE(damage.mask_after) << "the stand-in mask must not outlive the call";

    // The same draws, layer by layer: each reads what the one before wrote.
    impl::seed_patch_random(99);
    Picture expected = frame;
    for (states::PatchState layer : s.film_damage.damage_types) {
        layer.amount.value = 4.5f;
        layer.opacity.value *= 0.5f;
        layer.chromaticity.value *= 0.2f;
        expected = run_layer(layer, {}, expected).out;
    }
    // Exact equality, so the sliders must be applied and the layers chained exactly as the kernel
    // does it.
    EXPECT_EQ(damage.out.pixels, expected.pixels);
    EXPECT_GT(test::max_difference(damage.out, frame).value, 0.0f);
}

TEST(FilmDamageKernel, NothingDrawnGivesAnExactCopy) {
    const Picture frame = test::noise(W, H, 3, 0.0f, 0.5f);
    struct Case {
        const char* name;
        void (*edit)(State&);
        int layers;
    };
    // Disabled, empty, all-off and unknown-kind layers are not counted. Layers with amount 0 still
    // count as drawn layers (three), even though they change no texel.
    const Case cases[] = {
        {"tool off", [](State& s) { s.film_damage.enabled = false; }, 0},
        {"no layers", [](State& s) { s.film_damage.damage_types.clear(); }, 0},
        {"every layer off", [](State& s) { for (auto& l : s.film_damage.damage_types) l.enabled = false; }, 0},
        {"unknown kinds", [](State& s) { for (auto& l : s.film_damage.damage_types) l.id = "removed-kind"; }, 0},
        {"no patches", [](State& s) { for (auto& l : s.film_damage.damage_types) l.amount.value = 0; }, 3},
    };
    for (const Case& c : cases) {
        State s = damage_state();
        c.edit(s);
        const DamageRun run = run_damage(s, frame);
        EXPECT_EQ(run.layers, c.layers) << c.name;
        EXPECT_EQ(run.out.pixels, frame.pixels) << c.name;
    }
    // A removed kind is skipped while the others are drawn.
    State s = damage_state();
    // The middle record gets an unknown id while the other two keep theirs.
    s.film_damage.damage_types[1].id = "removed-kind";
    EXPECT_EQ(run_damage(s, frame).layers, 2);
}

TEST(FilmDamageKernel, TheOverscanMaskKeepsPatchesOffAndStaysWithTheKernel) {
    const Picture frame = test::noise(W, H, 4, 0.0f, 0.5f);
    State s = damage_state();
    for (auto& layer : s.film_damage.damage_types) layer.amount.value = 12;
    // An all-zero mask of frame size, given to the kernel through set_overscan_mask.
    const auto black = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    const DamageRun masked = run_damage(s, frame, black);
    EXPECT_EQ(masked.layers, 3);
    // Three layers ran, yet the zero mask multiplies every patch away, so the output is the exact
    // frame.
    EXPECT_EQ(masked.out.pixels, frame.pixels);
    // A mask given from outside is still held after the call, unlike the null mask_after of a run
    // without one.
    EXPECT_EQ(masked.mask_after, black);
}

TEST(FilmDamageKernel, FreezeKeepsThePlacementAndOpacityOnlyScalesTheStrength) {
    const Picture frame = test::noise(W, H, 5, 0.0f, 0.5f);
    State s = damage_state();
    s.film_damage.freeze = true;
    s.film_damage.amount_jitter = true;  // ignored while frozen
    for (auto& layer : s.film_damage.damage_types) {
        layer.amount.value = 7;
        layer.scale.value = 61;  // a key of this test's own in the process-wide frozen cache
    }
    // Different seeds give the same pixels, because a frozen layer takes its placement from the
    // frozen cache instead of from new random draws.
    impl::seed_patch_random(1);
    const Picture first = run_damage(s, frame).out;
    impl::seed_patch_random(2);
    const Picture second = run_damage(s, frame).out;
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_GT(test::max_difference(first, frame).value, 0.0f);

    // Opacity 40 should weaken the same marks without moving them; the loop below checks this
    // float by float.
    s.film_damage.opacity.value = 40;
    const Picture weaker = run_damage(s, frame).out;
    int changed = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const float strong = std::fabs(first.pixels[i] - frame.pixels[i]);
        const float weak = std::fabs(weaker.pixels[i] - frame.pixels[i]);
        // Same places: nothing new appears, and no clear mark vanishes (a faint one may round away).
        ASSERT_TRUE(weak == 0.0f || strong > 0.0f) << "placement moved at float " << i;
        ASSERT_TRUE(strong < 1e-3f || weak > 0.0f) << "placement moved at float " << i;
        // No float may move further from the frame than at full strength; 1e-6 allows for
        // rounding.
        ASSERT_LE(weak, strong + 1e-6f) << "float " << i;
        if (strong > 0) ++changed;
    }
    EXPECT_GT(changed, 0);

    // Another shape slider gives another frozen placement.
    for (auto& layer : s.film_damage.damage_types) layer.scale.value = 62;
    // Opacity is set to 100 so the only change from the frozen run is the scale slider.
    s.film_damage.opacity.value = 100;
    EXPECT_NE(run_damage(s, frame).out.pixels, first.pixels);
}

TEST(FilmDamageKernel, TwoThreadsDrawDamageAtOnce) {
    State s = damage_state();
    for (auto& layer : s.film_damage.damage_types) layer.amount.value = 8;
    // Jitter varies the patch counts, but not how many layers are drawn.
    s.film_damage.amount_jitter = true;
    std::vector<std::thread> threads;
    std::vector<int> layers(2, 0);
    // Both threads share s only for reading, and each writes only its own entry of layers, so the
    // threads share nothing they write.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            const Picture frame = test::noise(W, H, 10 + t, 0.0f, 0.5f);
            for (int i = 0; i < 4; ++i) layers[t] += run_damage(s, frame).layers;
        });
    for (auto& thread : threads) thread.join();
    // Three layers per call over four calls gives 12 for each thread.
    EXPECT_EQ(layers, (std::vector<int>{12, 12}));
}

} // namespace
} // namespace quenatix
