// The fast blur against a CPU run of its two line passes, against OpenCV's Gaussian, and its
// reduced-size path.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <stdexcept>

#include "gpu/fast_blur.h"
#include "reference.h"

namespace quenatix {
namespace {

using test::Picture;

std::vector<float> read_floats(const std::shared_ptr<MemoryHolder>& buffer) {
    std::vector<float> values(buffer->get_length() / sizeof(float));
    EXPECT_FALSE(buffer->get_contents(values.data(), buffer->get_length()));
    return values;
}

Picture blur_on_gpu(const Picture& src, int w, int h, float radius, int kind, CommandEncoder::Size* work = nullptr) {
    const auto destination = test::upload(Picture(w, h, -1.0f));
    FastBlur blur(test::shared_env().queue, test::upload(src), destination, radius, kind, true);
    blur.process();
    if (work) *work = blur.get_last_work_size();
    return test::download(destination);
}

// Soft shapes: discs and bars over a gradient, smooth enough that a reduced copy keeps them.
Picture shapes(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
            const float disc = std::hypot(u - 0.3f, v - 0.4f) < 0.15f ? 1.0f : 0.0f;
            const float bar = (x / 97) % 2 == 0 ? 0.8f : 0.1f;
            p(x, y, 0) = disc;
            p(x, y, 1) = bar;
            p(x, y, 2) = 0.5f * u + 0.5f * v;
            p(x, y, 3) = 1.0f - disc * 0.5f;
        }
    return p;
}

TEST(FastBlur, FullScaleMatchesTheTwoLinePasses) {
    struct Case {
        float radius;
        int kind;
    };
    // 161 is wider than a work group of 128 texels, so that the row pass runs in runs of texels (a
    // launch narrower than the picture), as on full frames.
    for (const auto& size : {std::pair<int, int>{97, 61}, std::pair<int, int>{161, 37}}) {
        const Picture src = test::noise_picture(size.first, size.second, 5);
        for (const Case& c : {Case{1.3f, fast_blur_gaussian}, Case{2.0f, fast_blur_gaussian},
                              Case{10.0f, fast_blur_gaussian}, Case{1.3f, fast_blur_quadratic},
                              Case{7.0f, fast_blur_quadratic}}) {
            SCOPED_TRACE(::testing::Message() << size.first << "x" << size.second << " radius " << c.radius
                                              << " kind " << c.kind);
            const FastBlurTaps taps = fast_blur_taps(c.radius, c.kind);
            ASSERT_EQ(taps.scale, 1.0f);
            const Picture rows = test::to_half(test::convolve2_line(src, taps.weights, taps.offsets, 1, 0));
            const Picture expected = test::convolve2_line(rows, taps.weights, taps.offsets, 0, 1);
            CommandEncoder::Size work;
            const Picture out = blur_on_gpu(src, size.first, size.second, c.radius, c.kind, &work);
            EXPECT_EQ(work.width, static_cast<std::uint64_t>(size.first));
            EXPECT_EQ(work.height, static_cast<std::uint64_t>(size.second));
            // The runs of the row pass mix the two rows of a read first and then along the row (the
            // reference the other way round): the half-float row texture may round to the neighbouring
            // half (5e-4 below 1) there.
            const float tolerance = size.first > 128 ? 6e-4f : 1e-4f;
            for (int ch = 0; ch < 4; ++ch)
                EXPECT_LE(test::max_difference(out, expected, ch), tolerance) << "channel " << ch;
        }
    }
}

TEST(FastBlur, ConstantPicturesStayConstantAtEveryScale) {
    struct Case {
        int w, h;
        float radius;
    };
    // 13 x 9 at radius 100 reduces by 8 to a single work texel.
    for (const Case& c : {Case{97, 61, 2.0f}, Case{97, 61, 30.0f}, Case{97, 61, 100.0f}, Case{13, 9, 100.0f}}) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " radius " << c.radius);
        const Picture out = blur_on_gpu(Picture(c.w, c.h, 0.375f), c.w, c.h, c.radius, fast_blur_gaussian);
        for (float v : out.px) ASSERT_NEAR(v, 0.375f, 1e-3f);
    }
}

TEST(FastBlur, ImpulseSumsToOneAndMovesATenthOfATexelPerPass) {
    Picture src(97, 61);
    src(48, 30, 0) = 1.0f;
    const Picture out = blur_on_gpu(src, 97, 61, 10.0f, fast_blur_gaussian);
    double total = 0, mx = 0, my = 0;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            total += out(x, y, 0);
            mx += x * out(x, y, 0);
            my += y * out(x, y, 0);
        }
    EXPECT_NEAR(total, 1.0, 2e-3);
    // Every bilinear read of the library samples a tenth of a texel early on both axes, so each of
    // the two passes moves the picture by (0.1, 0.1).
    EXPECT_NEAR(mx / total, 48.2, 0.01);
    EXPECT_NEAR(my / total, 30.2, 0.01);
}

TEST(FastBlur, LargeRadiusRunsOnAReducedCopyCloseToTheGaussian) {
    const Picture src = shapes(1920, 1080);
    // Each bilinear read samples a tenth of a (work) texel early: the two passes move the picture by
    // 0.2 work texels; at scale s the reduction adds 0.1 and the enlargement 0.1 s texels.
    struct Case {
        float radius;
        std::uint64_t work_w, work_h;
        double shift;
    };
    for (const Case& c : {Case{10.0f, 1920, 1080, 0.2}, Case{30.0f, 960, 540, 0.1 + 0.3 * 2}}) {
        SCOPED_TRACE(c.radius);
        CommandEncoder::Size work;
        const Picture out = blur_on_gpu(src, 1920, 1080, c.radius, fast_blur_gaussian, &work);
        EXPECT_EQ(work.width, c.work_w);
        EXPECT_EQ(work.height, c.work_h);
        // The Gaussian it stands for: sigma 2/3 of radius / sqrt 2, at full scale, of the moved picture.
        const double sigma = 2.0 / 3.0 * c.radius / std::sqrt(2.0);
        const int size = 2 * static_cast<int>(std::ceil(4 * sigma)) + 1;
        const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, c.shift, 0, 1, c.shift);
        for (int ch = 0; ch < 4; ++ch) {
            cv::Mat moved, expected;
            cv::warpAffine(test::channel_mat(src, ch), moved, move, cv::Size(src.w, src.h), cv::INTER_LINEAR,
                           cv::BORDER_REPLICATE);
            cv::GaussianBlur(moved, expected, cv::Size(size, size), sigma, sigma, cv::BORDER_REPLICATE);
            EXPECT_LE(test::max_difference(out, expected, ch, size), 0.02f) << "channel " << ch;
        }
    }
}

TEST(FastBlur, SmallPictureAtLargeRadiusKeepsOneWorkTexel) {
    const Picture src = test::noise_picture(5, 3, 9);
    CommandEncoder::Size work;
    const Picture out = blur_on_gpu(src, 5, 3, 100.0f, fast_blur_gaussian, &work);
    EXPECT_EQ(work.width, 1u);
    EXPECT_EQ(work.height, 1u);
    // The one work texel holds the first source texel; enlarged, it covers the picture.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(out(x, y, c), src(0, 0, c), 1e-3f);
}

TEST(FastBlur, RadiusZeroIsAPlainCopyWithoutWorkTextures) {
    const Picture src = test::noise_picture(97, 61, 3);
    for (int w : {97, 53}) {
        const int h = w == 97 ? 61 : 41;
        CommandEncoder::Size work;
        const Picture out = blur_on_gpu(src, w, h, 0.0f, fast_blur_gaussian, &work);
        EXPECT_EQ(work.width, 0u);
        const Picture expected = test::pass_copy(src, w, h);
        for (int c = 0; c < 4; ++c) EXPECT_LE(test::max_difference(out, expected, c), 1e-5f);
    }
}

TEST(FastBlur, SourceOfAnotherSizeIsResizedBeforeBlurring) {
    const Picture src = test::noise_picture(97, 61, 4);
    const FastBlurTaps taps = fast_blur_taps(2.0f, fast_blur_gaussian);
    const Picture resized = test::to_half(test::pass_copy(src, 53, 41));
    const Picture rows = test::to_half(test::convolve2_line(resized, taps.weights, taps.offsets, 1, 0));
    const Picture expected = test::convolve2_line(rows, taps.weights, taps.offsets, 0, 1);
    const Picture out = blur_on_gpu(src, 53, 41, 2.0f, fast_blur_gaussian);
    // The resized copy is half-float too; rounding may differ by an ulp from the reference's.
    for (int c = 0; c < 4; ++c) EXPECT_LE(test::max_difference(out, expected, c), 1e-3f);
}

TEST(FastBlur, InPlaceBlurEqualsABlurIntoAnotherTexture) {
    const Picture src = test::noise_picture(61, 47, 6);
    for (float radius : {2.0f, 30.0f}) {
        SCOPED_TRACE(radius);
        const auto picture = test::upload(src);
        FastBlur(test::shared_env().queue, picture, picture, radius, true).process();
        EXPECT_EQ(test::download(picture).px, blur_on_gpu(src, 61, 47, radius, fast_blur_gaussian).px);
    }
}

TEST(FastBlur, SetRadiusAgainGivesTheTapsOfANewBlur) {
    const auto& env = test::shared_env();
    FastBlur reused(env.queue, nullptr, nullptr, 2.0f, fast_blur_quadratic);
    reused.set_radius(30.0f);
    const FastBlur fresh(env.queue, nullptr, nullptr, 30.0f, fast_blur_quadratic);
    EXPECT_EQ(reused.get_options().samples, fresh.get_options().samples);
    EXPECT_EQ(reused.get_options().scale, 2.0f);
    EXPECT_EQ(read_floats(reused.get_options().weights), read_floats(fresh.get_options().weights));
    EXPECT_EQ(read_floats(reused.get_options().offsets), read_floats(fresh.get_options().offsets));
    for (float r : reused.get_radius()) EXPECT_EQ(r, 30.0f);

    const FastBlurTaps taps = fast_blur_taps(30.0f, fast_blur_quadratic);
    EXPECT_EQ(read_floats(fresh.get_options().weights), taps.weights);
    EXPECT_EQ(read_floats(fresh.get_options().offsets), taps.offsets);
    EXPECT_EQ(FastBlur(env.queue, nullptr, nullptr, 3.0f).get_kind(), fast_blur_gaussian);
}

TEST(FastBlur, ProcessWithoutTexturesIsRefused) {
    FastBlur blur(test::shared_env().queue, nullptr, nullptr, 2.0f);
    EXPECT_THROW(blur.process(), std::runtime_error);
}

} // namespace
} // namespace quenatix
