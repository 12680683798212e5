// The monitor page through the test host: false colours switched on render (the host's frame equals
// the frame chain run on the state the page wrote, legend included), in host memory and with OpenCL
// buffers.
#include <algorithm>
#include <cmath>

#include "chain_reference.h"
#include "plugin_fixture.h"
#include "state/global_settings.h"

namespace quenatix::test {

namespace {

class MonitorRenderTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_MONITOR_RENDER_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_monitor_render"; }
};

TEST_F(MonitorRenderTest, FalseColoursRenderThroughTheHost) {
    testhost::FloatImage source(OfxRectI{0, 0, 61, 35});
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 61; ++x) {
            float* p = source.pixel(x, y);
            p[0] = p[1] = p[2] = static_cast<float>(x) / 60.0f;
            p[3] = 1.0f;
        }
    // The bundle's load action draws the legend flipped vertically; the reference in this process too.
    set_false_color_mode(false_color_modes::flip_vertical);
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    instance->set_bool("falseColorEnabled", true);
    for (testhost::ImageMode mode : {testhost::ImageMode::host_memory, testhost::ImageMode::opencl_buffer}) {
        testhost::FloatImage output(source.bounds());
        testhost::RenderRequest request;
        request.source = source.view();
        request.output = output.view();
        request.mode = mode;
        const auto result = instance->render(request);
        ASSERT_TRUE(result) << result.error().message();
        EXPECT_EQ(result->status, kOfxStatOK);
        EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
        const State state = state_of(*instance);
        EXPECT_TRUE(state.output.false_colors.present && state.output.false_colors.enabled);
        EXPECT_LE(max_difference(output, chain_reference(state, source), source.bounds(), source.bounds()), 1e-5f);
        // The grey ramp turned into zone colours, some of them far from grey.
        float spread = 0;
        for (int x = 10; x < 61; ++x) {
            const float* p = output.pixel(x, 17);
            spread = std::max(spread, std::max(std::fabs(p[0] - p[1]), std::fabs(p[1] - p[2])));
        }
        EXPECT_GT(spread, 0.2f);
    }
}

} // namespace
} // namespace quenatix::test
