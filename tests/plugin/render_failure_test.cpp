// Renders that must fail, and fail cleanly: the host gets one error message and a failure status,
// the output is left alone and every image fetched is given back. None of them reaches the GPU.
#include "plugin_fixture.h"

namespace quenatix::test {
namespace {

constexpr float kSentinel = -7.0f;

class RenderFailureTest : public ShippedBundleTest {
protected:
    void SetUp() override {
        ShippedBundleTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
        output.fill(kSentinel, kSentinel, kSentinel, kSentinel);
        source.fill(0.5f, 0.25f, 0.125f, 1.0f);
        host->clear_messages();
    }

    // The render's status, after checking the output kept its sentinel and no image was kept.
    OfxStatus render(bool with_source) {
        testhost::RenderRequest request;
        if (with_source) request.source = source.view();
        request.output = output.view();
        const auto result = instance->render(request);
        EXPECT_TRUE(result) << result.error().message();
        EXPECT_EQ(instance->outstanding_images(), 0);
        for (int y = 0; y < output.height(); ++y)
            for (int x = 0; x < output.width(); ++x) EXPECT_EQ(output.pixel(x, y)[0], kSentinel);
        EXPECT_TRUE(host->problems().empty()) << host->problems().front();
        return result ? result->status : kOfxStatErrUnknown;
    }

    void expect_one_error(const std::string& text) {
        ASSERT_EQ(host->messages().size(), 1u);
        const testhost::Message& message = host->messages().front();
        EXPECT_EQ(message.type, kOfxMessageError);
        EXPECT_EQ(message.text, text);
        EXPECT_EQ(message.id, text);
    }

    std::unique_ptr<testhost::Instance> instance;
    testhost::FloatImage source{OfxRectI{0, 0, 9, 7}};
    testhost::FloatImage output{OfxRectI{0, 0, 9, 7}};
};

TEST_F(RenderFailureTest, ShortOutputIsUnsupported) {
    ASSERT_FALSE(instance->set_clip_format("Output", kOfxBitDepthShort, kOfxImageComponentRGBA));
    EXPECT_EQ(render(true), kOfxStatErrUnsupported);
    expect_one_error("kOfxStatErrUnsupported");
}

TEST_F(RenderFailureTest, MissingSourceImageFailsTheRender) {
    EXPECT_EQ(render(false), kOfxStatFailed);
    ASSERT_EQ(host->messages().size(), 1u);
    EXPECT_EQ(host->messages().front().type, kOfxMessageError);
    EXPECT_NE(host->messages().front().text.find("No source image"), std::string::npos);
}

TEST_F(RenderFailureTest, SourceOfAnotherDepthIsRefused) {
    ASSERT_FALSE(instance->set_clip_format("Source", kOfxBitDepthShort, kOfxImageComponentRGBA));
    EXPECT_EQ(render(true), kOfxStatErrValue);
    expect_one_error("kOfxStatErrValue");
}

} // namespace
} // namespace quenatix::test
