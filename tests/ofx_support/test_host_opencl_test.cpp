// Rendering through the OpenCL render extension: the test host hands its own queue and OpenCL
// buffers or images to the test bundle, which enqueues its kernel there; the host reads the result
// back into the caller's picture.
#include <gtest/gtest.h>

#include "bundle_fixture.h"

namespace quenatix::test {
namespace {

using testhost::FloatImage;
using testhost::ImageMode;
using testhost::RenderRequest;

// padding is the number of extra floats after each row. When window is empty, the whole output is
// rendered.
struct OpenCLCase {
    const char* name;
    ImageMode mode;
    OfxRectI source;
    OfxRectI output;
    int padding;
    std::optional<OfxRectI> window;
};

class OpenCLRender : public BundleTest, public ::testing::WithParamInterface<OpenCLCase> {};

// Gain 0.75 and offset −0.125 must give the same pixels as the CPU reference. The output is first
// filled with 9, so any pixel outside the window that the OpenCL path touched would show.
// outstanding_images 0 means every image the plug-in fetched was released.
TEST_P(OpenCLRender, MatchesTheCpuReference) {
    const OpenCLCase& c = GetParam();
    auto instance = create();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->set_double("gain", 0.75));
    ASSERT_TRUE(instance->set_double("offset", -0.125));
    FloatImage source(c.source, c.padding);
    paint(source);
    FloatImage output(c.output, c.padding);
    output.fill(9, 9, 9, 9);
    RenderRequest request;
    request.mode = c.mode;
    request.source = source.view();
    request.output = output.view();
    request.window = c.window;
    Result<testhost::RenderResult> result = instance->render(request);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->status, kOfxStatOK);
    expect_gain(source, true, output, c.window.value_or(c.output), 0.75f, -0.125f, 9.0f);
    EXPECT_EQ(instance->outstanding_images(), 0);
    EXPECT_TRUE(host->problems().empty());
}

// The cases cover odd sizes, negative origins, padded rows, a window inside the output, and a
// source smaller than the output, for both buffers and images. Each generated test is named after
// the case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenCLRender,
    ::testing::Values(
        OpenCLCase{"buffers_odd_size", ImageMode::opencl_buffer, {0, 0, 97, 61}, {0, 0, 97, 61}, 0, std::nullopt},
        OpenCLCase{"buffers_padded_window", ImageMode::opencl_buffer, {-5, 3, 60, 40}, {-5, 3, 60, 40}, 5,
                   OfxRectI{0, 10, 33, 31}},
        OpenCLCase{"buffers_source_smaller", ImageMode::opencl_buffer, {8, 8, 20, 16}, {0, 0, 29, 23}, 1,
                   std::nullopt},
        OpenCLCase{"images_odd_size", ImageMode::opencl_image, {0, 0, 97, 61}, {0, 0, 97, 61}, 0, std::nullopt},
        OpenCLCase{"images_offset_window", ImageMode::opencl_image, {-9, -4, 40, 27}, {-9, -4, 40, 27}, 3,
                   OfxRectI{-2, 0, 19, 25}}),
    [](const ::testing::TestParamInfo<OpenCLCase>& info) { return std::string(info.param.name); });

// With no source, the render fails. The empty rectangle passed to expect_gain means no pixel is
// expected to change, so all must still be 5, and no image may be left fetched.
TEST_F(BundleTest, AFailedOpenCLRenderLeavesTheOutputAloneAndNoImageBehind) {
    auto instance = create();
    ASSERT_TRUE(instance);
    FloatImage output({0, 0, 6, 5});
    output.fill(5, 5, 5, 5);
    RenderRequest request;
    request.mode = ImageMode::opencl_image;
    request.output = output.view();  // no source: the test plug-in refuses to run its kernel
    Result<testhost::RenderResult> result = instance->render(request);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, kOfxStatFailed);
    expect_gain(output, false, output, OfxRectI{0, 0, 0, 0}, 1.0f, 0.0f, 5.0f);
    EXPECT_EQ(instance->outstanding_images(), 0);
    EXPECT_TRUE(host->problems().empty());
}

class HostWithoutOpenCL : public BundleTest {
protected:
    // The host is built with OpenCL turned off, so it does not offer the OpenCL render path.
    testhost::HostOptions host_options() override {
        testhost::HostOptions options;
        options.opencl = false;
        return options;
    }
};

TEST_F(HostWithoutOpenCL, RefusesOpenCLRenders) {
    auto instance = create();
    ASSERT_TRUE(instance);
    FloatImage picture({0, 0, 4, 4});
    RenderRequest request;
    request.source = picture.view();
    request.output = picture.view();
    // Both OpenCL modes are refused by the host itself, so render returns an error rather than a
    // status. The same request in host memory still succeeds.
    for (ImageMode mode : {ImageMode::opencl_buffer, ImageMode::opencl_image}) {
        request.mode = mode;
        EXPECT_FALSE(instance->render(request));
    }
    request.mode = ImageMode::host_memory;
    EXPECT_TRUE(instance->render(request));
}

} // namespace
} // namespace quenatix::test
