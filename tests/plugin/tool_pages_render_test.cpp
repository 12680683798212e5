// The tool pages whose tools render in this build, through the test host: each page's edit reaches the
// frame (the host's render equals the frame chain run on the state the pages wrote), in host memory
// and with OpenCL buffers.
#include <functional>

#include "chain_reference.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "plugin_fixture.h"

namespace quenatix::test {

namespace {

class ToolRenderTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_TOOL_RENDER_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_tool_render"; }

    // the chain of this process makes the overscan kernel as the bundle's does
    void SetUp() override {
        install_gate_kernels();
        PluginTest::SetUp();
    }

    // A small odd-sized frame with highlights, shadows and colour.
    static testhost::FloatImage scene() {
        testhost::FloatImage image(OfxRectI{0, 0, 37, 29});
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x) {
                float* p = image.pixel(x, y);
                p[0] = 0.05f + 0.9f * static_cast<float>(x) / 36.0f;
                p[1] = 0.1f + 0.6f * static_cast<float>(y) / 28.0f;
                p[2] = (x + y) % 5 == 0 ? 1.4f : 0.3f;
                p[3] = 1.0f;
            }
        return image;
    }

    // Renders the scene; the result is compared with the chain on the state the render used, unless the
    // frame draws random images (the gate images a frame takes are drawn anew in each process).
    testhost::FloatImage render(testhost::Instance& instance, testhost::ImageMode mode, State& state,
                                bool compare_with_chain = true) {
        testhost::FloatImage source = scene();
        testhost::FloatImage output(source.bounds());
        testhost::RenderRequest request;
        request.source = source.view();
        request.output = output.view();
        request.mode = mode;
        const auto result = instance.render(request);
        EXPECT_TRUE(result) << result.error().message();
        if (result) EXPECT_EQ(result->status, kOfxStatOK);
        EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
        state = state_of(instance);
        if (compare_with_chain)
            EXPECT_LE(max_difference(output, chain_reference(state, source), source.bounds(), source.bounds()), 1e-5f);
        return output;
    }
};

struct PageCase {
    const char* page;
    std::function<void(testhost::Instance&)> edit;
    std::function<bool(const State&)> written;
    bool changes_frame;  // the tool has a kernel in the chain
    bool drawn_at_random = false;
};

TEST_F(ToolRenderTest, EachPageRendersThroughTheHost) {
    const std::vector<PageCase> cases = {
        {"vignette",
         [](testhost::Instance& i) {
             i.set_bool("vignetteEnabled", true);
             i.set_double("vignetteExposure", -1.5);
             i.set_doubles("vignettePosition", {0.3, -0.2});
         },
         [](const State& s) { return s.vignette_options.enabled && s.vignette_options.position.coord.x == 0.3f; },
         true},
        {"film compression",
         [](testhost::Instance& i) {
             i.set_bool("filmCompressionGroupEnabled", true);
             i.set_double("compressionLevel", 90);
         },
         [](const State& s) { return s.film_compression.enabled && s.film_compression.impact.value == 90.0f; }, true},
        {"film expand", [](testhost::Instance& i) { i.set_double("blackPoint", 20); },
         [](const State& s) { return s.expand.enabled && s.expand.blacks.value == 20.0f; }, true},
        {"overscan",
         [](testhost::Instance& i) {
             i.set_bool("overscanEnabled", true);
             i.set_double("overscanScale", 40);
         },
         [](const State& s) { return s.overscan.enabled && s.overscan.scale.value == 40.0f; }, true, true},
        {"output", [](testhost::Instance& i) { i.set_double("outputImpact", 30); },
         [](const State& s) { return s.output.opacity.value == 30.0f; }, true},
        // records that no kernel reads: the frame renders as before
        {"blur", [](testhost::Instance& i) { i.set_bool("blurEnabled", true); },
         [](const State& s) { return s.blur.enabled; }, false},
        {"colour chart", [](testhost::Instance& i) { i.set_bool("cc_Enabled", true); },
         [](const State& s) { return s.color_checker.enabled; }, false},
        {"LUT export", [](testhost::Instance& i) { i.set_int("sizeSelector", 1); },
         [](const State& s) { return s.export_options.options.resolution == 1; }, false},
    };
    auto baseline_instance = create();
    ASSERT_NE(baseline_instance, nullptr);
    State state;
    const testhost::FloatImage baseline = render(*baseline_instance, testhost::ImageMode::host_memory, state);
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.page);
        auto instance = create();
        ASSERT_NE(instance, nullptr);
        c.edit(*instance);
        const testhost::FloatImage output =
            render(*instance, testhost::ImageMode::host_memory, state, !c.drawn_at_random);
        EXPECT_TRUE(c.written(state));
        const float moved = max_difference(output, packed(baseline), baseline.bounds(), baseline.bounds());
        if (c.changes_frame)
            EXPECT_GT(moved, 1e-3f);
        else
            EXPECT_LE(moved, 1e-6f);
    }
}

TEST_F(ToolRenderTest, EveryToolOnRendersInHostMemoryAndOpenCLBuffers) {
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    instance->set_bool("vignetteEnabled", true);
    instance->set_bool("filmCompressionGroupEnabled", true);
    instance->set_double("blackPoint", 8);
    instance->set_double("outputImpact", 70);
    instance->set_bool("blurEnabled", true);
    instance->set_bool("cc_Enabled", true);
    State host_state;
    State buffer_state;
    const testhost::FloatImage in_memory = render(*instance, testhost::ImageMode::host_memory, host_state);
    const testhost::FloatImage in_buffers = render(*instance, testhost::ImageMode::opencl_buffer, buffer_state);
    EXPECT_TRUE(host_state.vignette_options.enabled && host_state.film_compression.enabled &&
                host_state.expand.enabled && host_state.blur.enabled && host_state.color_checker.enabled);
    EXPECT_LE(max_difference(in_buffers, packed(in_memory), in_memory.bounds(), in_memory.bounds()), 1e-5f);
    EXPECT_EQ(instance->outstanding_images(), 0);
    EXPECT_TRUE(host->problems().empty()) << host->problems().front();
}

} // namespace
} // namespace quenatix::test
