// The overscan page's tool rendered through the test host: the frame is drawn, in host memory and
// with OpenCL buffers, and equals the frame chain of this process on the state the page wrote.
#include "chain_reference.h"
#include "ofx/params/overscan_params.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "plugin_fixture.h"

namespace quenatix::test {

namespace {

namespace names = ofx::overscan_params;

// Loads the overscan test bundle instead of the probe bundle and gives the tests a fixed scene
// plus a render helper that also hands back the state the render's update pass left.
class OverscanRenderTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_OVERSCAN_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_overscan"; }

    // A 45 by 27 picture with no randomness: red runs from 0.05 at x = 0 to 0.95 at x = 44, green
    // from 0.1 at y = 0 to 0.7 at y = 26, and blue is 0.9 where (x + y) % 5 == 0 (for example at
    // (2, 3)) and 0.3 elsewhere. Because two calls give identical pixels, the reference chain can
    // be fed a fresh copy and still match the host's source.
    static testhost::FloatImage scene() {
        testhost::FloatImage image(OfxRectI{0, 0, 45, 27});
        for (int y = 0; y < 27; ++y)
            for (int x = 0; x < 45; ++x) {
                float* p = image.pixel(x, y);
                p[0] = 0.05f + 0.9f * static_cast<float>(x) / 44.0f;
                p[1] = 0.1f + 0.6f * static_cast<float>(y) / 26.0f;
                p[2] = (x + y) % 5 == 0 ? 0.9f : 0.3f;
                p[3] = 1.0f;
            }
        return image;
    }

    // Each call renders a new copy of the scene in the given image mode. It fills the caller's
    // state after the render, so the state holds what that render's update pass wrote.
    testhost::FloatImage render(testhost::Instance& instance, testhost::ImageMode mode, State& state) {
        testhost::FloatImage source = scene();
        testhost::FloatImage output(source.bounds());
        testhost::RenderRequest request;
        request.source = source.view();
        request.output = output.view();
        request.mode = mode;
        const auto result = instance.render(request);
        EXPECT_TRUE(result) << result.error().message();
        // The status is read only when the render returned a value rather than an error.
        if (result) EXPECT_EQ(result->status, kOfxStatOK);
        EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
        state = state_of(instance);
        return output;
    }
};

TEST_F(OverscanRenderTest, TheFrameIsDrawnAsTheChainDrawsIt) {
    // This process's chain needs the gate kernels too.
    install_gate_kernels();
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    State state;
    // The first render uses the defaults with overscan off, and its frame is kept as the baseline
    // for the framed one.
    const testhost::FloatImage before = render(*instance, testhost::ImageMode::host_memory, state);
    EXPECT_FALSE(state.overscan.enabled);

    // One gate image and no strips: nothing random, so the two processes draw the same frame.
    instance->set_bool(names::enabled, true);
    instance->set_string(names::gate_shape, "film_gate_empty");
    instance->set_int(names::perforation, 2);
    const testhost::FloatImage framed = render(*instance, testhost::ImageMode::host_memory, state);
    ASSERT_TRUE(state.overscan.enabled);
    EXPECT_EQ(state.overscan.gate_shape_id, "film_gate_empty");
    EXPECT_EQ(state.overscan.perforation_mode, 2);
    // Some pixel must move by more than 1e-3 from the baseline, which shows the gate was drawn at
    // all.
    EXPECT_GT(max_difference(framed, packed(before), before.bounds(), before.bounds()), 1e-3f);
    // The reference runs this process's chain on the state from the same render and a fresh scene;
    // the two frames agree within 1e-5.
    EXPECT_LE(max_difference(framed, chain_reference(state, scene()), framed.bounds(), framed.bounds()), 1e-5f);

    // The same settings rendered with OpenCL buffers must give the host-memory frame.
    const testhost::FloatImage in_buffers = render(*instance, testhost::ImageMode::opencl_buffer, state);
    EXPECT_LE(max_difference(in_buffers, packed(framed), framed.bounds(), framed.bounds()), 1e-5f);
    // Every image fetched over the three renders has been released back to the host.
    EXPECT_EQ(instance->outstanding_images(), 0);
}

// Two gate formats are tried in turn, with the vignette also on, on a single instance. Each must
// reach the state under its own id, and the host must report no problems.
TEST_F(OverscanRenderTest, EveryFormatWithItsStripsRenders) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    instance->set_bool(names::enabled, true);
    instance->set_bool("vignetteEnabled", true);
    for (const char* id : {"film_gates_super_8mm_133", "film_gates_ultra_panavision_65mm_276"}) {
        SCOPED_TRACE(id);
        instance->set_string(names::gate, id);
        State state;
        render(*instance, testhost::ImageMode::host_memory, state);
        EXPECT_EQ(state.overscan.id, id);
        EXPECT_TRUE(host->problems().empty()) << host->problems().front();
    }
}

} // namespace
} // namespace quenatix::test
