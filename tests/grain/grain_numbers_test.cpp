// The numbers of film grain and scan grain taken from the grain record: the two slider functions,
// the canvas ratio, the softening radii, the grain texture's size, the kernel arguments, and the
// random engines' seed and serialisation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "processor/kernels/grain.h"

namespace quenatix {
namespace {

TEST(GrainNumbers, SliderFunctions) {
    struct Case {
        states::RangedValue value;
        float normalized;
        float curve;
    };
    const Case cases[] = {
        {{20, 0, 100}, 0.2f, 0.68f * 0.2f + 0.12f * 0.04f + 0.2f},
        {{0, 0, 100}, 0.0f, 0.2f},
        {{100, 0, 100}, 1.0f, 1.0f},
        {{75, 0, 100}, 0.75f, 0.68f * 0.75f + 0.12f * 0.5625f + 0.2f},
        // a minimum other than 0 is added back
        {{3, 1, 5}, 1.5f, 0.68f * 1.5f + 0.12f * 2.25f + 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value);
        EXPECT_FLOAT_EQ(grain::range_normalized(c.value), c.normalized);
        EXPECT_FLOAT_EQ(grain::range_grain_curve(c.value), c.curve);
    }
    // The scale option's minimum is 1: its default normalises to 1.
    EXPECT_FLOAT_EQ(grain::range_normalized(states::Grain().scale), 1.0f);
}

TEST(GrainNumbers, ResolutionRangeRunsBackwards) {
    struct Case {
        float slider;
        float mapped;
    };
    for (const Case& c : {Case{100, 0.1f}, Case{0, 16.0f}, Case{75, 4.075f}, Case{50, 8.05f}}) {
        states::Grain g;
        g.resolution_factor.value = c.slider;
        EXPECT_NEAR(states::map_ranged_value(g.resolution_factor), c.mapped, 1e-5f) << c.slider;
    }
}

TEST(GrainNumbers, DefaultRecordOnAHdFrame) {
    const states::Grain g;
    const float r = grain::canvas_ratio(g.canvas_size, 1920, 1080, nullptr);
    EXPECT_NEAR(r, 2.8703704f, 1e-6f);
    const grain::Extent size = grain::grain_texture_size(1920, 1080, r, {16384, 16384});
    EXPECT_EQ(size.width, 5511u);
    EXPECT_EQ(size.height, 3100u);
    EXPECT_NEAR(grain::film_softening_radius(g, r), 4.075f / 2.8703704f * 1.6f * 0.202f, 1e-5f);
    EXPECT_NEAR(grain::film_softening_radius(g, r), 0.4588f, 1e-4f);
    // Scan grain takes its ratio without a viewport: the same on this frame.
    EXPECT_NEAR(grain::scan_softening_radius(g, r), 0.9048f, 1e-4f);

    const grain::ScanArguments a = grain::scan_arguments(g, grain::noise_settings(g), 1920, 1080);
    EXPECT_FLOAT_EQ(a.scale, 2.4f);
    EXPECT_NEAR(a.amount, 0.1704f, 1e-6f);
    EXPECT_NEAR(a.shadows, 0.68f * 0.5f + 0.12f * 0.25f + 0.2f, 1e-6f);
    EXPECT_NEAR(a.midtones, 0.68f * 0.75f + 0.12f * 0.5625f + 0.2f, 1e-6f);
    EXPECT_NEAR(a.highlights, a.shadows, 1e-6f);
    EXPECT_FLOAT_EQ(a.cluster_size, 1.6f);
    EXPECT_EQ(a.colored, 1u);
    EXPECT_FLOAT_EQ(a.color, 0.5f);
    EXPECT_FLOAT_EQ(a.rotation, 1.0f);

    const grain::OverlayArguments o = grain::overlay_arguments(g);
    EXPECT_FLOAT_EQ(o.scale, 1.0f);  // slider 1 of 1..48 onto 1..2.5
    EXPECT_NEAR(o.amount, 0.3408f, 1e-6f);
}

TEST(GrainNumbers, SofteningByResolutionTypeAndAmount) {
    struct Case {
        std::int32_t type;
        float amount;
        float k;
    };
    for (const Case& c : {Case{grain_resolution_optical, 20, 1.6f}, Case{grain_resolution_fast, 20, 1.2f},
                          Case{grain_resolution_fast, 0, 1.2f}, Case{grain_resolution_optical, 100, 1.6f}}) {
        states::Grain g;
        g.resolution_type = c.type;
        g.amount.value = c.amount;
        const float f = c.amount / 100.0f;
        EXPECT_NEAR(grain::film_softening_radius(g, 2.0f), 4.075f / 2.0f * c.k * (0.3f * f * f + 0.7f * f + 0.05f),
                    1e-5f)
            << c.type << " " << c.amount;
    }
}

TEST(GrainNumbers, CanvasRatioWeighsTheViewportsExtent) {
    // r = max(a * canvas width / W, b * canvas height / H), (a, b) the record's second pair: its extent.
    const auto reference = [](const states::CanvasSize& canvas, double w, double h, double a, double b) {
        return std::max(a * canvas.width / w, b * canvas.height / h);
    };
    // Origin, extent and the two sizes all differ, so reading any other pair gives another ratio.
    const auto record = [](Viewport::Pair origin, Viewport::Pair extent) {
        Viewport v;
        v.origin = origin;
        v.extent = extent;
        v.size = {3.0f, 2.0f};
        v.second_size = {2.0f, 0.5f};
        return v;
    };
    struct Case {
        const char* what;
        Viewport viewport;
        std::uint64_t w, h;
        double a, b;  // the weights the ratio must take
    };
    const Case cases[] = {
        {"the width rules", record({0.25f, 0.125f}, {0.75f, 0.5f}), 1920, 1080, 0.75, 0.5},
        {"the height rules", record({0.9f, 0.3f}, {0.3f, 0.9f}), 1920, 1080, 0.3, 0.9},
        {"odd frame", record({0.05f, 0.6f}, {0.6f, 0.35f}), 37, 23, 0.6, 0.35},
        // A default record is the whole picture.
        {"default record", Viewport{}, 1920, 1080, 1.0, 1.0},
        // An empty extent would make the ratio 0 and the softening radius endless.
        {"empty extent", record({0.25f, 0.125f}, {0.0f, 0.0f}), 1920, 1080, 1.0, 1.0},
    };
    const states::CanvasSize canvas;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double expected = reference(canvas, c.w, c.h, c.a, c.b);
        EXPECT_NEAR(grain::canvas_ratio(canvas, c.w, c.h, &c.viewport), expected, 1e-6 * expected);
        if (c.a == 1.0 && c.b == 1.0) continue;
        // The other pairs give ratios far from it: the case tells the extent apart.
        for (const Viewport::Pair& other : {c.viewport.origin, c.viewport.size, c.viewport.second_size})
            EXPECT_GT(std::fabs(reference(canvas, c.w, c.h, other.x, other.y) - expected), 0.01 * expected);
    }
    EXPECT_NEAR(grain::canvas_ratio(canvas, 1920, 1080, nullptr), 2.8703704f, 1e-6f);
    // A thin frame: the canvas is 5200 times as wide.
    EXPECT_NEAR(grain::canvas_ratio(canvas, 1, 1080, nullptr), 5200.0f, 1e-3f);
}

TEST(GrainNumbers, GrainTextureStaysWithinTheDevicesLargestImage) {
    struct Case {
        std::uint64_t w, h;
        float r;
        grain::Extent largest, expected;
    };
    const Case cases[] = {
        {1920, 1080, 2.8703704f, {4096, 4096}, {4096, 3100}},
        {1, 1080, 5200.0f, {16384, 16384}, {5200, 16384}},
        {1080, 1, 5200.0f, {16384, 16384}, {16384, 5200}},
        {9, 7, 0.01f, {16384, 16384}, {1, 1}},  // never empty
    };
    for (const Case& c : cases) {
        const grain::Extent e = grain::grain_texture_size(c.w, c.h, c.r, c.largest);
        EXPECT_EQ(e.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(e.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(GrainNumbers, AGrainTextureBeyondTheDevicesLargestAllocationIsRefusedByName) {
    TextureDesc desc;
    desc.pixel_format = TextureDesc::rgba16float;
    struct Case {
        std::uint64_t w, h, limit;
        bool refused;
    };
    const Case cases[] = {
        {5511, 3100, 8ull << 30, false},
        {16384, 16384, 8ull << 30, false},  // 2 GiB in half floats
        {16384, 16384, 1ull << 30, true},
        {16384, 16384, 0, false},  // limit unknown
    };
    for (const Case& c : cases) {
        desc.width = c.w;
        desc.height = c.h;
        if (!c.refused) {
            EXPECT_NO_THROW(grain::check_grain_texture(desc, c.limit));
            continue;
        }
        try {
            grain::check_grain_texture(desc, c.limit);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("grain texture of 16384x16384 (2147483648 bytes)"), std::string::npos) << text;
            EXPECT_NE(text.find("1073741824"), std::string::npos) << text;
        }
    }
}

TEST(GrainNumbers, NoiseSettingsFromTheRecord) {
    states::Grain g;
    g.scale.value = 30;
    g.cluster_size = 2.5f;
    g.rotation = 0.25f;
    g.color.value = 40;
    grain::NoiseSettings s = grain::noise_settings(g);
    EXPECT_EQ(s.is_clustered, 1u);
    EXPECT_EQ(s.colored, 1u);
    EXPECT_FLOAT_EQ(s.scale, 1.4f);  // the raw slider, clamped
    EXPECT_FLOAT_EQ(s.cluster_size, 2.5f);
    EXPECT_FLOAT_EQ(s.rotation, 0.25f);
    EXPECT_FLOAT_EQ(s.color, 0.4f);
    EXPECT_FALSE(s.eight_bit);
    // Without colour each channel gets its own noise.
    g.is_colored = false;
    EXPECT_FLOAT_EQ(grain::noise_settings(g).color, 1.0f);
    g.scale.value = 0.1f;
    EXPECT_FLOAT_EQ(grain::noise_settings(g).scale, 0.5f);
}

std::vector<float> draws(grain::RandomEngine engine, int count) {
    std::vector<float> out;
    for (int i = 0; i < count; ++i) out.push_back(grain::next_timer(engine));
    return out;
}

TEST(GrainNumbers, SeededEnginesRepeatTheirSequence) {
    grain::seed_random_engines(1234);
    const auto film = draws(grain::RandomEngine::film_grain, 50);
    const auto scan = draws(grain::RandomEngine::scan_grain, 50);
    grain::seed_random_engines(1234);
    EXPECT_EQ(draws(grain::RandomEngine::film_grain, 50), film);
    EXPECT_EQ(draws(grain::RandomEngine::scan_grain, 50), scan);
    // Two engines of one seed give the same numbers, each its own position.
    EXPECT_EQ(film, scan);
    for (float v : film) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
    // Successive bindings get new numbers.
    EXPECT_NE(film[0], film[1]);
    grain::seed_random_engines(99);
    EXPECT_NE(draws(grain::RandomEngine::film_grain, 50), film);
}

TEST(GrainNumbers, DrawsFromSeveralThreadsAreOneSequence) {
    const int threads = 4, each = 2000;
    grain::seed_random_engines(7);
    auto expected = draws(grain::RandomEngine::scan_grain, threads * each);
    grain::seed_random_engines(7);
    std::vector<std::vector<float>> got(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { got[t] = draws(grain::RandomEngine::scan_grain, each); });
    for (auto& w : workers) w.join();
    std::vector<float> all;
    for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
    // Serialised draws hand out each number of the sequence exactly once.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

} // namespace
} // namespace quenatix
