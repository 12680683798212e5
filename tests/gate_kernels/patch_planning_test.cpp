// The host side of the damage patches: the patch count, the pass plan, the warp matrix, the random
// records and the frozen-patch cache keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "overscan/kernels/patch_cache.h"
#include "overscan/kernels/patch_kernel.h"
#include "overscan/kernels/patch_random.h"

namespace quenatix {
namespace {

// Only id, amount and amount_factor are set. Every other field keeps the PatchState default unless
// a test overrides it.
states::PatchState layer(float amount, float amount_factor = 1.0f) {
    states::PatchState s;
    s.id = "dust";
    s.amount.value = amount;
    s.amount_factor = amount_factor;
    return s;
}

// The cases pin the count as the floor of amount times factor, clamped to [0, 192]. For example,
// 13 × 0.5 = 6.5 gives 6; NaN, negative and sub-one products give 0; 500 and infinity stop at 192.
// When frozen, the factor is ignored: 13 × 0.5 gives 13 and 4 × NaN gives 4, yet 3e9 still clamps
// to 192.
TEST(PatchCount, FlooredProductNeverNegativeNorBeyondTheLargestAmount) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float amount, factor;
        bool freeze;
        std::uint32_t expected;
    };
    // 128 × 1.5f is exactly 192, so that case shows the upper bound is inclusive.
    const Case cases[] = {
        {13, 1, false, 13},   {13.9f, 1, false, 13}, {13, 0.5f, false, 6}, {13, 0.5f, true, 13},
        {0, 1, false, 0},     {0.99f, 1, false, 0},  {-1, 1, false, 0},    {-0.5f, 1, false, 0},
        {-1e9f, 1, false, 0}, {nan, 1, false, 0},    {4, nan, false, 0},   {4, nan, true, 4},
        {192, 1, false, 192}, {128 * 1.5f, 1, false, 192}, {500, 1, false, 192}, {inf, 1, false, 192},
        {3e9f, 1, true, 192},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT, so the trace names the inputs of a failing case.
        SCOPED_TRACE(testing::Message() << c.amount << " x " << c.factor << (c.freeze ? " frozen" : ""));
        EXPECT_EQ(patch_count(layer(c.amount, c.factor), c.freeze), c.expected);
    }
}

// Passes hold at most six patches, and the kernel name carries that count as two digits. first is
// the index of the pass's first patch: 13 gives 6 at 0, 6 at 6 and 1 at 12. Twelve patches make no
// empty third pass, and zero patches make no pass at all.
TEST(PatchPasses, SixPerPassThenTheRemainder) {
    struct Case {
        std::uint32_t patches;
        std::vector<std::pair<std::string, int>> passes;  // kernel, first patch
    };
    const Case cases[] = {
        {13, {{"kernel_quenatix_patch06_overlay", 0}, {"kernel_quenatix_patch06_overlay", 6},
              {"kernel_quenatix_patch01_overlay", 12}}},
        {12, {{"kernel_quenatix_patch06_overlay", 0}, {"kernel_quenatix_patch06_overlay", 6}}},
        {5, {{"kernel_quenatix_patch05_overlay", 0}}},
        {1, {{"kernel_quenatix_patch01_overlay", 0}}},
        {0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patches);
        const auto plan = plan_patch_passes(c.patches);
        // ASSERT ends this case before the loop would index past a shorter plan.
        ASSERT_EQ(plan.size(), c.passes.size());
        int total = 0;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].kernel_name, c.passes[i].first);
            EXPECT_EQ(plan[i].first, c.passes[i].second);
            // Only the first pass reads the layer's source.
            EXPECT_EQ(plan[i].reads_layer_source, i == 0);
            total += plan[i].count;
        }
        // Together with the expected first offsets, the total shows the passes cover each patch
        // exactly once.
        EXPECT_EQ(total, static_cast<int>(c.patches));
    }
}

// The projective map of (X, Y) by a matrix stored column by column.
std::pair<double, double> project(const std::array<float, 9>& m, double x, double y) {
    // d is the homogeneous coordinate: elements 2, 5 and 8 form the third row in column-major
    // storage.
    const double d = m[2] * x + m[5] * y + m[8];
    return {(m[0] * x + m[3] * y + m[6]) / d, (m[1] * x + m[4] * y + m[7]) / d};
}

// The corners (0,1), (1,1), (1,0) and (0,0) must land on the corners moved by the offsets. Offsets
// on the right or top are subtracted from 1, so positive offsets pull each corner inward. With the
// flag off, any offsets must give the identity, and the zero offsets also check the identity with
// the flag on.
TEST(WarpMatrix, TakesTheUnitSquareOntoTheOffsetCornersAndIsTheIdentityWhenOff) {
    const std::array<std::array<float, 8>, 3> offsets = {{
        {-0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f},
        {0.1f, -0.3f, 0.05f, -0.4f, 0.2f, 0.0f, -0.1f, 0.3f},
        {0, 0, 0, 0, 0, 0, 0, 0},
    }};
    for (const auto& w : offsets) {
        const std::array<float, 9> m = make_warp_matrix(w, true);
        const double from[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        const double to[4][2] = {{w[0], 1 - w[1]}, {1 - w[2], 1 - w[3]}, {1 - w[4], w[5]}, {w[6], w[7]}};
        for (int k = 0; k < 4; ++k) {
            const auto [x, y] = project(m, from[k][0], from[k][1]);
            EXPECT_NEAR(x, to[k][0], 1e-5) << "corner " << k;
            EXPECT_NEAR(y, to[k][1], 1e-5) << "corner " << k;
        }
        const std::array<float, 9> off = make_warp_matrix(w, false);
        const std::array<float, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(off[i], identity[i], 1e-6) << i;
    }
    // Column by column: the translation of a shifted square, by (-0.25, 0.25), sits in elements 6 and 7.
    const std::array<float, 9> shifted =
        make_warp_matrix({-0.25f, -0.25f, 0.25f, -0.25f, 0.25f, 0.25f, -0.25f, 0.25f}, true);
    // Traced through to, (0,0) maps to (-0.25, 0.25) and (1,1) to (0.75, 1.25). The map is
    // therefore a pure translation, stored in elements 6 and 7.
    EXPECT_NEAR(shifted[6], -0.25f, 1e-6);
    EXPECT_NEAR(shifted[7], 0.25f, 1e-6);
}

TEST(PatchRecords, NegativeBalanceDrawsTheFirstPatchesNegativeAndFlagsFollowTheLayer) {
    // Fixes the seed so the inverse draws of the cases below repeat from run to run.
    impl::seed_patch_random(7);
    struct Case {
        float negative_balance, amount;
        std::vector<std::uint32_t> inverse;
    };
    // The counter is decremented before the test: c negative patches are counted, c - 1 drawn.
    const Case cases[] = {
        {100, 4, {1, 1, 1, 0}},
        {50, 4, {1, 0, 0, 0}},
        {0, 4, {0, 0, 0, 0}},
        {-100, 4, {0, 0, 0, 0}},
    };
    // Each case uses a fresh impl, so the counter starts again. With 4 patches, balance 100 draws
    // three inverse patches and balance 50 draws one, while 0 and -100 draw none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.negative_balance);
        states::PatchState s = layer(c.amount);
        s.negative_balance.value = c.negative_balance;
        impl::PatchKernelImpl impl;
        impl.set_state(s);
        for (std::uint32_t expected : c.inverse) EXPECT_EQ(impl.make_patch_params().inverse, expected);
    }

    // Ranges of the draws, and the transforms that a layer's flags switch off.
    states::PatchState fixed = layer(4);
    // With every transform flag off, each draw must keep scale 1, angle 0 and the identity warp.
    fixed.transform_flags = {false, false, false, false};
    states::PatchState free = layer(4);
    free.scale.value = 50;  // mapped 1
    // The opacity slider 50 gives draws in [0.35, 0.5), that is 0.5 times a factor in [0.7, 1).
    free.opacity.value = 50;
    impl::PatchKernelImpl a, b;
    a.state = fixed;
    b.state = free;
    // 200 draws sample each range many times. ASSERT stops at the first draw out of range instead
    // of repeating the failure 200 times.
    for (int i = 0; i < 200; ++i) {
        const patch_params_t p = a.make_patch_params();
        EXPECT_EQ(p.scale[0], 1.0f);
        EXPECT_EQ(p.scale[1], 1.0f);
        EXPECT_EQ(p.angle, 0.0f);
        const std::array<float, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k) ASSERT_NEAR(p.warp[k], identity[k], 1e-6);
        const patch_params_t q = b.make_patch_params();
        ASSERT_GE(q.position[0], 0.0f);
        ASSERT_LT(q.position[0], 1.0f);
        ASSERT_GE(q.opacity, 0.7f * 0.5f);
        ASSERT_LT(q.opacity, 0.5f);
        ASSERT_GE(q.scale[0], 0.4f);
        ASSERT_LT(q.scale[0], 1.0f);
        // The draw leaves overlay and mask_mode at 0, viewport_scale at 0 (set only by
        // fit_patch_params), and chromaticity at 1.
        ASSERT_EQ(q.overlay, 0u);
        ASSERT_EQ(q.mask_mode, 0u);
        ASSERT_EQ(q.viewport_scale, 0.0f);
        ASSERT_EQ(q.chromaticity, 1.0f);
    }
}

TEST(PatchRecords, TheSeedSeamRepeatsTheDrawsAndThreadsDrawWithoutRaces) {
    impl::PatchKernelImpl impl;
    impl.state = layer(4);
    impl::seed_patch_random(123);
    std::vector<float> first;
    // Twenty angles drawn after the seed; the same seed must repeat them in order.
    for (int i = 0; i < 20; ++i) first.push_back(impl.make_patch_params().angle);
    impl::seed_patch_random(123);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(impl.make_patch_params().angle, first[i]) << i;

    // Several renders draw at once (the sanitizer build checks the engines are guarded).
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            impl::PatchKernelImpl own;
            own.state = layer(4);
            for (int i = 0; i < 500; ++i) own.make_patch_params();
        });
    for (auto& t : threads) t.join();
}

TEST(FrozenPatchCache, KeysOnKindSlotAndTheThreeShapeSlidersOnly) {
    auto cache = impl::get_patch_params_cache();
    states::PatchState s = layer(4);
    // A distinct kind keeps these keys apart from entries other tests leave in the same cache.
    s.id = "frozen-key-test";
    s.scale.value = 50;
    // The first request for a key stores its index and returns it. Later requests with that key
    // get 3 back, while slot 1 is a new key and keeps its own 9.
    EXPECT_EQ(cache->get_index(3, s, 0), 3u);
    EXPECT_EQ(cache->get_index(9, s, 0), 3u);
    EXPECT_EQ(cache->get_index(9, s, 1), 9u);
    s.scale.value = 51;
    EXPECT_EQ(cache->get_index(5, s, 0), 5u);
    s.scale.value = 50.7f;  // truncated
    // 50.7 truncates to the key of scale 50, so the stored 3 returns rather than 6.
    EXPECT_EQ(cache->get_index(6, s, 0), 3u);

    // Sums of the parts would collide here: scale 100 with balance 0 against scale 0 with balance 1.
    states::PatchState a = s, b = s;
    a.scale.value = 100;
    a.size_balance.value = 0;
    b.scale.value = 0;
    b.size_balance.value = 1;
    // Both are new keys, so each keeps its own index, 11 and 12.
    EXPECT_EQ(cache->get_index(11, a, 0), 11u);
    EXPECT_EQ(cache->get_index(12, b, 0), 12u);

    // Amount, opacity and chromaticity are not part of the key.
    patch_params_t record;
    record.angle = 0.5f;
    // The first record stored under this key, slot 4 included, is what later requests with the
    // same key get back.
    EXPECT_EQ(cache->get_params(record, s, 4).angle, 0.5f);
    states::PatchState other = s;
    other.amount.value = 99;
    other.opacity.value = 10;
    other.chromaticity.value = 3;
    patch_params_t second;
    second.angle = 2.0f;
    EXPECT_EQ(cache->get_params(second, other, 4).angle, 0.5f);
    // negative_balance is the third shape slider, so this is a new key and second's own angle 2.0
    // returns.
    other.negative_balance.value = 40;
    EXPECT_EQ(cache->get_params(second, other, 4).angle, 2.0f);
}

TEST(PatchTextureCache, KeysOnWholeTuples) {
    const auto image = [](std::uint64_t bytes, std::uint64_t width, std::uint64_t height) {
        states::PatchImage i;
        i.kind_hash = 77;
        // The data is zeros, so images differ only in byte count, width and height.
        i.data.assign(bytes, 0);
        i.width = width;
        i.height = height;
        return i;
    };
    using impl::patch_cache;
    // Pairs whose weighted sums agree.
    EXPECT_NE(patch_cache::key(nullptr, image(8, 2, 100), 0), patch_cache::key(nullptr, image(8, 3, 0), 0));
    EXPECT_NE(patch_cache::key(nullptr, image(8, 0, 0), 100), patch_cache::key(nullptr, image(8, 0, 1), 0));
    EXPECT_NE(patch_cache::key(nullptr, image(1, 0, 0), 0), patch_cache::key(nullptr, image(0, 100, 0), 0));
    EXPECT_EQ(patch_cache::key(nullptr, image(8, 2, 3), 4), patch_cache::key(nullptr, image(8, 2, 3), 4));
}

TEST(PatchFit, MovesIntoTheViewportAndSizesByTheReferenceWidth) {
    patch_params_t p;
    p.position[0] = 0.5f;
    p.position[1] = 0.25f;
    // A 1920 frame against the 3840 reference width gives viewport_scale 0.5, which also halves
    // both scales.
    fit_patch_params(p, nullptr, 1920, 1080, 3840);
    EXPECT_FLOAT_EQ(p.position[0], 0.5f);
    EXPECT_FLOAT_EQ(p.viewport_scale, 0.5f);
    EXPECT_FLOAT_EQ(p.scale[0], 0.5f);
    EXPECT_FLOAT_EQ(p.scale[1], 0.5f);

    Viewport v;
    v.origin = {0.25f, 0.0f};
    v.extent = {0.5f, 0.5f};
    patch_params_t q;
    q.position[0] = 0.5f;
    q.position[1] = 0.25f;
    // The expected positions are (position - origin) / extent: (0.5 - 0.25) / 0.5 and (0.25 - 0) /
    // 0.5 both give 0.5. The scale doubles to 1 because the window is half the frame wide.
    fit_patch_params(q, &v, 1920, 1080, 3840);
    EXPECT_FLOAT_EQ(q.position[0], 0.5f);
    EXPECT_FLOAT_EQ(q.position[1], 0.5f);
    EXPECT_FLOAT_EQ(q.viewport_scale, 1.0f);
    EXPECT_FLOAT_EQ(q.scale[0], 1.0f);

    // A window without area would divide by zero: the whole frame is used.
    Viewport empty;
    empty.extent = {0.0f, 0.0f};
    patch_params_t r;
    // A 3840 frame against the 3840 reference gives scale 1 once the whole frame stands in for the
    // window.
    fit_patch_params(r, &empty, 3840, 2160, 3840);
    EXPECT_FLOAT_EQ(r.viewport_scale, 1.0f);
    EXPECT_TRUE(std::isfinite(r.position[0]));
}

} // namespace
} // namespace quenatix
