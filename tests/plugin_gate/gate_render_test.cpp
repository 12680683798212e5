// An effect carrying the film damage and gate weave tools renders through the host: the frame chain
// builds both kernels (the bundle's registration installed their makers), and the picture is what the
// chain makes of the instance's state.
#include "overscan/kernels/install_gate_kernels.h"
#include "plugin/chain_reference.h"
#include "plugin/plugin_fixture.h"

namespace quenatix::test {
namespace {

class GateRender : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_GATE_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_gate"; }
};

TEST_F(GateRender, TheGateToolsRenderThroughTheHost) {
    install_gate_kernels();  // for the reference chain of this process
    auto instance = create();
    ASSERT_NE(instance, nullptr);
    const State state = state_of(*instance);
    EXPECT_TRUE(state.film_damage.present);
    EXPECT_TRUE(state.gate_weave.present);

    testhost::FloatImage source{OfxRectI{0, 0, 37, 23}};
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            float* p = source.pixel(x, y);
            p[0] = 0.02f * (x % 7);
            p[1] = 0.03f * (y % 5);
            p[2] = 0.1f;
            p[3] = 1.0f;
        }
    testhost::FloatImage out(source.bounds());
    out.fill(-3, -3, -3, -3);
    testhost::RenderRequest request;
    request.source = source.view();
    request.output = out.view();
    const auto result = instance->render(request);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->status, kOfxStatOK);
    EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
    EXPECT_LE(max_difference(out, chain_reference(state_of(*instance), source), source.bounds(), source.bounds()),
              1e-5f);
}

} // namespace
} // namespace quenatix::test
