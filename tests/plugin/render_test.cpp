// Rendering through the bundle: the output is what the frame chain makes of the same state, in host
// memory and with OpenCL buffers; only the render window of the output is written, whatever its
// bounds and row layout; the thumbnail window sizes are copied through; and renders of two instances
// on four threads give the frames they give one at a time.
#include <cmath>
#include <mutex>
#include <thread>

#include "chain_reference.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

// Each output is filled with this value before a render, so any pixel that still holds -3
// afterwards was never written by the effect.
constexpr float kSentinel = -3.0f;

// A dark ground with a few bright practical lights (values well above 1) and a coloured patch.
void paint_scene(testhost::FloatImage& image) {
    // Each light is {u centre, v centre, value, radius in pixels}; on the 97x61 source the first
    // sits at (0.25*97, 0.3*61) = (24.25, 18.3) with radius 3.
    const OfxRectI& b = image.bounds();
    const float lights[][4] = {{0.25f, 0.3f, 6.0f, 3.0f}, {0.7f, 0.6f, 4.0f, 2.0f}, {0.5f, 0.8f, 8.0f, 1.5f}};
    for (int y = b.y1; y < b.y2; ++y) {
        for (int x = b.x1; x < b.x2; ++x) {
            // u and v run from the image's own corner, so the scene keeps its layout whatever the
            // bounds' origin; dividing by width, not width - 1, keeps u below 1.
            const float u = static_cast<float>(x - b.x1) / static_cast<float>(image.width());
            const float v = static_cast<float>(y - b.y1) / static_cast<float>(image.height());
            float* p = image.pixel(x, y);
            p[0] = 0.03f + 0.04f * u;
            p[1] = 0.025f + 0.03f * v;
            p[2] = 0.04f;
            p[3] = 1.0f;
            // On 97x61 this patch covers x 5 to 19 and y 7 to 18.
            if (u > 0.05f && u < 0.2f && v > 0.1f && v < 0.3f) {
                p[0] = 0.6f;
                p[1] = 0.2f;
                p[2] = 0.35f;
            }
            // Lights are painted after the patch, so a light overwrites the patch where they meet,
            // and a later light overwrites an earlier one; alpha stays 1.
            for (const auto& light : lights) {
                const float dx = (u - light[0]) * static_cast<float>(image.width());
                const float dy = (v - light[1]) * static_cast<float>(image.height());
                if (dx * dx + dy * dy <= light[3] * light[3]) {
                    p[0] = light[2];
                    p[1] = light[2] * 0.9f;
                    p[2] = light[2] * 0.75f;
                }
            }
        }
    }
}

// Each test starts with one fresh instance and the 97x61 painted scene.
class RenderTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
        paint_scene(source);
    }

    // Returns the host's result. When the render call itself fails, it returns status
    // kOfxStatErrUnknown, so the caller's check for kOfxStatOK fails instead of reading an empty
    // result.
    testhost::RenderResult render(testhost::Instance& target, testhost::FloatImage& in, testhost::FloatImage& out,
                                  testhost::ImageMode mode = testhost::ImageMode::host_memory,
                                  std::optional<OfxRectI> window = {}, double time = 0) {
        // Refilling before every render means a pixel left over from an earlier render in the same
        // image cannot pass for a written one.
        out.fill(kSentinel, kSentinel, kSentinel, kSentinel);
        testhost::RenderRequest request;
        request.source = in.view();
        request.output = out.view();
        request.mode = mode;
        request.window = window;
        request.time = time;
        const auto result = target.render(request);
        EXPECT_TRUE(result) << result.error().message();
        // A render that succeeds must post no message to the host.
        EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
        return result ? *result : testhost::RenderResult{kOfxStatErrUnknown};
    }

    std::unique_ptr<testhost::Instance> instance;
    testhost::FloatImage source{OfxRectI{0, 0, 97, 61}};
};

// state_of is read after the render, so the reference is built from the state the render used.
// Halation must be on by default, so the comparison covers the glow as well.
TEST_F(RenderTest, OutputIsTheFrameChainsInBothImageModes) {
    for (const auto mode : {testhost::ImageMode::host_memory, testhost::ImageMode::opencl_buffer}) {
        SCOPED_TRACE(mode == testhost::ImageMode::host_memory ? "host memory" : "OpenCL buffers");
        testhost::FloatImage output(source.bounds());
        ASSERT_EQ(render(*instance, source, output, mode).status, kOfxStatOK);
        const State state = state_of(*instance);
        ASSERT_TRUE(state.halation_options.enabled);
        const std::vector<float> reference = chain_reference(state, source);
        EXPECT_LE(max_difference(output, reference, source.bounds(), source.bounds()), 1e-5f);
    }
}

// Setting the precision choice to "normal" must clear precision_half, and the output must still
// match the chain within the same 1e-5.
TEST_F(RenderTest, FullPrecisionFollowsTheChainToo) {
    ASSERT_TRUE(instance->set_string(options_params::precision, "normal"));
    testhost::FloatImage output(source.bounds());
    ASSERT_EQ(render(*instance, source, output).status, kOfxStatOK);
    const State state = state_of(*instance);
    EXPECT_FALSE(state.input.precision_half);
    EXPECT_LE(max_difference(output, chain_reference(state, source), source.bounds(), source.bounds()), 1e-5f);
}

// With halation switched off, the output must equal the chain run on a state that has no halation
// record at all; present is cleared for that reason.
TEST_F(RenderTest, HalationOffLeavesThePictureToWhiteBalance) {
    testhost::FloatImage with_glow(source.bounds());
    ASSERT_EQ(render(*instance, source, with_glow).status, kOfxStatOK);
    ASSERT_TRUE(instance->set_bool(halation_params::enabled, false));
    testhost::FloatImage without(source.bounds());
    ASSERT_EQ(render(*instance, source, without).status, kOfxStatOK);
    // what the chain makes of the picture with no halation record at all
    State plain = state_of(*instance);
    EXPECT_FALSE(plain.halation_options.enabled);
    plain.halation_options.present = false;
    EXPECT_LE(max_difference(without, chain_reference(plain, source), source.bounds(), source.bounds()), 1e-5f);
    // the glow lies round the lights: the difference on the dark ground near a light is far above
    // the one in a corner away from every light
    auto largest_change = [&](const OfxRectI& area) {
        float change = 0.0f;
        for (int y = area.y1; y < area.y2; ++y)
            for (int x = area.x1; x < area.x2; ++x) {
                // The centre is the first light's, at (24.25, 18.3). Pixels within 4 of it, one
                // beyond the light's radius of 3, are skipped because they hold the light itself.
                const float dx = static_cast<float>(x) - 24.25f, dy = static_cast<float>(y) - 18.3f;
                if (dx * dx + dy * dy <= 16.0f) continue;  // the light itself
                change = std::max(change, std::fabs(with_glow.pixel(x, y)[0] - without.pixel(x, y)[0]));
            }
        return change;
    };
    // The near area surrounds the first light. The far area is the top-right corner, away from all
    // three lights, which lie near (24, 18), (68, 37) and (49, 49).
    const float near = largest_change(OfxRectI{14, 8, 36, 30});
    const float far = largest_change(OfxRectI{88, 0, 97, 6});
    EXPECT_GT(near, 5e-3f);
    EXPECT_GT(near, 4.0f * far);
}

// Only the exact sizes 200x180 and 550x500 are passed through unchanged. One more row, 200x181, is
// processed, and its output then differs from the input by more than 0.05.
TEST_F(RenderTest, ThumbnailWindowsAreCopiedThrough) {
    struct Case {
        int width;
        int height;
        bool copied;
    };
    for (const Case& c : {Case{200, 180, true}, Case{550, 500, true}, Case{200, 181, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        testhost::FloatImage big(OfxRectI{0, 0, c.width, c.height});
        paint_scene(big);
        testhost::FloatImage output(big.bounds());
        ASSERT_EQ(render(*instance, big, output).status, kOfxStatOK);
        // half precision on the way through
        const float copy_error = max_difference(output, packed(big), big.bounds(), big.bounds());
        if (c.copied)
            EXPECT_LE(copy_error, 8.0f * 1e-3f);
        else
            EXPECT_GT(copy_error, 0.05f);
    }
}

TEST_F(RenderTest, OnlyTheWindowOfTheOutputIsWritten) {
    testhost::FloatImage plain(source.bounds());
    ASSERT_EQ(render(*instance, source, plain).status, kOfxStatOK);
    // expected is indexed below as (y * 97 + x) * 4 + ch. This holds because plain's bounds start
    // at (0, 0) and packed lays out rows from y = 0 with four channels each.
    const std::vector<float> expected = packed(plain);

    struct Case {
        const char* name;
        OfxRectI output_bounds;
        int padding;
        bool top_down;
        OfxRectI window;
        testhost::ImageMode mode;
        int source_padding;
    };
    const testhost::ImageMode host_memory = testhost::ImageMode::host_memory;
    const testhost::ImageMode buffers = testhost::ImageMode::opencl_buffer;
    // padding adds floats to each output row, top_down stores rows in reverse order, and
    // source_padding pads the input rows. Windows that reach past the 97x61 source, such as x from
    // -3 to 100, test what the effect writes where there is no source.
    const std::vector<Case> cases = {
        {"larger output, inner window", {-6, -4, 110, 70}, 0, false, {-3, -2, 100, 50}, host_memory, 0},
        {"padded rows", {0, 0, 97, 61}, 5, false, {10, 5, 90, 55}, host_memory, 3},
        {"top-down rows", {-2, 0, 99, 63}, 2, true, {-2, 0, 99, 63}, host_memory, 0},
        {"smaller output", {20, 10, 60, 40}, 0, false, {20, 10, 60, 40}, host_memory, 0},
        {"buffers, larger output", {-6, -4, 110, 70}, 0, false, {-3, -2, 100, 50}, buffers, 0},
        {"buffers, padded rows", {5, 3, 80, 50}, 7, false, {6, 4, 79, 49}, buffers, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testhost::FloatImage in(source.bounds(), c.source_padding);
        paint_scene(in);
        testhost::FloatImage output(c.output_bounds, c.padding, c.top_down);
        ASSERT_EQ(render(*instance, in, output, c.mode, c.window).status, kOfxStatOK);
        int wrong = 0;
        for (int y = c.output_bounds.y1; y < c.output_bounds.y2; ++y) {
            for (int x = c.output_bounds.x1; x < c.output_bounds.x2; ++x) {
                const bool in_window = x >= c.window.x1 && x < c.window.x2 && y >= c.window.y1 && y < c.window.y2;
                // These are the source's bounds.
                const bool in_source = x >= 0 && x < 97 && y >= 0 && y < 61;
                for (int ch = 0; ch < 4; ++ch) {
                    // The rule traced per pixel: outside the window the sentinel must survive;
                    // inside the window and the source the full-frame render's value is expected;
                    // inside the window but off the source, 0.
                    const float want = !in_window ? kSentinel
                                       : in_source ? expected[(static_cast<std::size_t>(y) * 97 + x) * 4 + ch]
                                                   : 0.0f;
                    // Every wrong value is counted, but only the first three are reported, so one
                    // bad case does not flood the log.
                    if (std::fabs(output.pixel(x, y)[ch] - want) > 1e-5f && ++wrong <= 3)
                        ADD_FAILURE() << "(" << x << ", " << y << ")[" << ch << "] = " << output.pixel(x, y)[ch]
                                      << ", expected " << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// 16400 pixels is wider than the device's largest image, so the texture for the upload cannot be
// made.
TEST_F(RenderTest, TextureMemoryFailuresReturnTheMemoryError) {
    // wider than the device's largest image: the upload texture cannot be made
    testhost::FloatImage wide(OfxRectI{0, 0, 16400, 2});
    wide.fill(0.5f, 0.5f, 0.5f, 1.0f);
    testhost::FloatImage output(wide.bounds());
    testhost::RenderRequest request;
    request.source = wide.view();
    request.output = output.view();
    const auto first = instance->render(request);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->status, kOfxStatErrMemory);
    // The first failure posts a warning followed by an error.
    ASSERT_EQ(host->messages().size(), 2u);
    EXPECT_EQ(host->messages()[0].type, kOfxMessageWarning);
    EXPECT_EQ(host->messages()[1].type, kOfxMessageError);
    // within six seconds of the warning the failure is returned without another message
    host->clear_messages();
    // A second failure within six seconds of the warning returns the same status with no message,
    // and all fetched images are still given back.
    const auto second = instance->render(request);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, kOfxStatErrMemory);
    EXPECT_TRUE(host->messages().empty());
    EXPECT_EQ(instance->outstanding_images(), 0);
}

// The second instance uses a custom profile with power 90 and local diffusion 60, so its frames
// differ from the first's. The inequality is checked below, so a mixed-up instance cannot pass.
TEST_F(RenderTest, TwoInstancesOnFourThreadsRenderAsOneAtATime) {
    auto second = create();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->set_string(halation_params::profile_selector, "custom"));
    ASSERT_TRUE(second->set_double(halation_params::power, 90.0));
    ASSERT_TRUE(second->set_double(halation_params::local_diffusion, 60.0));
    testhost::Instance* instances[2] = {instance.get(), second.get()};
    constexpr int frames = 2;

    std::vector<std::vector<float>> alone(2);
    for (int i = 0; i < 2; ++i) {
        testhost::FloatImage output(source.bounds());
        ASSERT_EQ(render(*instances[i], source, output).status, kOfxStatOK);
        alone[i] = packed(output);
    }
    EXPECT_NE(alone[0], alone[1]);

    // The effect is instance-safe: one render at a time per instance, different instances at once.
    std::mutex locks[2];
    std::vector<std::vector<std::vector<float>>> results(4, std::vector<std::vector<float>>(frames));
    // Thread t writes only results[t] and slots t * frames + f. Both vectors are sized before any
    // thread starts, so they never reallocate and the threads need no lock to share them.
    std::vector<OfxStatus> statuses(4 * frames, kOfxStatErrUnknown);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int f = 0; f < frames; ++f) {
                testhost::FloatImage output(source.bounds());
                testhost::RenderRequest request;
                request.source = source.view();
                request.output = output.view();
                // Threads t and t + 2 share instance t % 2 and its mutex. This keeps one render at
                // a time per instance while the two instances render at the same time.
                std::lock_guard<std::mutex> lock(locks[t % 2]);
                const auto result = instances[t % 2]->render(request);
                statuses[t * frames + f] = result ? result->status : kOfxStatErrUnknown;
                results[t][f] = packed(output);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t)
        for (int f = 0; f < frames; ++f) {
            EXPECT_EQ(statuses[t * frames + f], kOfxStatOK);
            // Equality is exact, not within a tolerance: concurrent renders must give
            // bit-identical frames.
            EXPECT_EQ(results[t][f], alone[t % 2]) << "thread " << t << " frame " << f;
        }
}

} // namespace
} // namespace quenatix::test
