// Pixels beyond the range of the work textures, rendered through the bundle in both qualities, with
// host memory and with OpenCL buffers: a finite highlight, however bright, comes out like any bright
// pixel (in a half-float work texture it would turn infinite, and the chain takes an infinite pixel
// for a broken one); NaN and the infinities come out black and lay no glow.
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "chain_reference.h"
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

constexpr int kWidth = 31, kHeight = 23;

class BrightPixelsTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
    }

    // A dark ground with a 3 x 3 patch of `value` in red, green and blue round the centre.
    std::vector<float> render(float value, testhost::ImageMode mode) {
        testhost::FloatImage source(OfxRectI{0, 0, kWidth, kHeight});
        source.fill(0.05f, 0.04f, 0.03f, 1.0f);
        for (int y = kHeight / 2 - 1; y <= kHeight / 2 + 1; ++y)
            for (int x = kWidth / 2 - 1; x <= kWidth / 2 + 1; ++x)
                for (int c = 0; c < 3; ++c) source.pixel(x, y)[c] = value;
        testhost::FloatImage output(source.bounds());
        output.fill(-3.0f, -3.0f, -3.0f, -3.0f);
        testhost::RenderRequest request;
        request.source = source.view();
        request.output = output.view();
        request.mode = mode;
        const auto result = instance->render(request);
        EXPECT_TRUE(result && result->status == kOfxStatOK);
        EXPECT_TRUE(host->messages().empty());
        return packed(output);
    }

    std::unique_ptr<testhost::Instance> instance;
};

float largest_difference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float d = std::fabs(a[i] - b[i]);
        worst = std::isnan(d) ? INFINITY : std::max(worst, d);
    }
    return worst;
}

TEST_F(BrightPixelsTest, FiniteHighlightsStayBrightAndBrokenPixelsStayBlackInBothQualities) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {65519.0f, 65520.0f, 1e6f, 1e30f, FLT_MAX, inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    const std::size_t centre = (static_cast<std::size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
    for (const char* quality : {options_params::precision_half, options_params::precision_normal}) {
        ASSERT_TRUE(instance->set_string(options_params::precision, quality));
        for (const auto mode : {testhost::ImageMode::host_memory, testhost::ImageMode::opencl_buffer}) {
            // the largest half float, and a patch of nothing
            const std::vector<float> bright = render(65504.0f, mode);
            const std::vector<float> dark = render(0.0f, mode);
            ASSERT_GT(bright[centre], 0.9f);
            for (float value : values) {
                SCOPED_TRACE(::testing::Message()
                             << quality << (mode == testhost::ImageMode::host_memory ? ", host memory" : ", OpenCL buffers")
                             << ", " << value);
                const std::vector<float> out = render(value, mode);
                if (std::isfinite(value)) {
                    // like the largest half float: the same glow, the patch bright
                    EXPECT_LE(largest_difference(out, bright), 1e-5f);
                    for (int c = 0; c < 3; ++c) EXPECT_GT(out[centre + c], 0.9f) << "channel " << c;
                } else {
                    // black, and no glow round it
                    EXPECT_LE(largest_difference(out, dark), 1e-5f);
                    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[centre + c], 0.0f) << "channel " << c;
                }
            }
        }
    }
}

} // namespace
} // namespace quenatix::test
