// The separable convolution (GaussianBlur, OpticalResolution, UnaryKernel) against OpenCV filters and
// CPU compositions of split, filter and join.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <stdexcept>

#include "gpu/unary_kernel.h"
#include "reference.h"

namespace quenatix {
namespace {

using test::Picture;

// Blurs src on the GPU into an uploaded copy of destination and returns it, at accuracy 0.001. The
// destination keeps its own content on upload, so a test can see whether any of it shows through
// in channels that are not blurred.
Picture gaussian_on_gpu(const Picture& src, const Picture& destination, const std::array<float, 4>& radius,
                        QNTX_EdgeMode mode = QNTX_ADDRESS_CLAMP,
                        const ChannelsInput::Options& options = ChannelsInput::Options()) {
    const auto out = test::upload(destination);
    GaussianBlur(test::shared_env().queue, test::upload(src), out, radius, options, mode, 0.001f, true).process();
    return test::download(out);
}

// Asks GaussianBlur::weights for channel 0 of options that carry only this radius, at the same
// accuracy as gaussian_on_gpu, so the taps match what the GPU uses. The value it returns is the
// resolution scale, stored only when scale is given.
std::vector<float> taps_of(float radius, float* scale = nullptr) {
    std::vector<float> taps;
    const float s = GaussianBlur::weights(0, taps, GaussianBlurOptions{{radius, 0, 0, 0}, 0.001f});
    if (scale) *scale = s;
    return taps;
}

// A separable filter with the same taps in both directions, by OpenCV.
cv::Mat separable(const cv::Mat& m, const std::vector<float>& taps, int border) {
    cv::Mat out;
    // The Mat wraps the tap data without a copy; the const_cast only satisfies the constructor,
    // which sepFilter2D then just reads.
    const cv::Mat kernel(static_cast<int>(taps.size()), 1, CV_32F, const_cast<float*>(taps.data()));
    // Anchor (-1, -1) puts the kernel centre at index size / 2, the same centre offset that the
    // other references use for tap i, namely i - size / 2.
    cv::sepFilter2D(m, out, CV_32F, kernel, kernel, cv::Point(-1, -1), 0, border);
    return out;
}

// The mirror of the convolution: -k at the start, 2n - 1 - k at the end, once more -k, then clamped.
int mirror(int k, int n) {
    // The two ends reflect differently: k = -1 gives 1, so column 0 is not repeated, but with n =
    // 5 k = 5 gives 4, so the last column is repeated. Because of this, a replicated or reflected
    // OpenCV border would not match.
    if (k < 0) k = -k;
    // A second reflection catches a window wider than the line. With n = 5 and k = 12: 12 gives 9
    // - 12 = -3, then 3. The clamp keeps anything still outside: k = -20 gives 20, then -11, then
    // 11, then 4.
    if (k >= n) k = 2 * n - 1 - k;
    if (k < 0) k = -k;
    return std::clamp(k, 0, n - 1);
}

cv::Mat mirrored_separable(const cv::Mat& m, const std::vector<float>& taps) {
    // Tap i reads the texel at offset i - half. With 5 taps the offsets are -2 .. 2.
    const int half = static_cast<int>(taps.size()) / 2;
    cv::Mat rows(m.size(), CV_32F), out(m.size(), CV_32F);
    // First pass along x into rows, second pass along y over rows. Every read goes through mirror,
    // so it never leaves its own line.
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            float v = 0;
            for (std::size_t i = 0; i < taps.size(); ++i) v += taps[i] * m.at<float>(y, mirror(x + static_cast<int>(i) - half, m.cols));
            rows.at<float>(y, x) = v;
        }
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            float v = 0;
            for (std::size_t i = 0; i < taps.size(); ++i) v += taps[i] * rows.at<float>(mirror(y + static_cast<int>(i) - half, m.rows), x);
            out.at<float>(y, x) = v;
        }
    return out;
}

// Border mode: the taps at -k and +k count together or not at all; a tap without a partner (the
// first of an even count) counts when it lies inside.
cv::Mat border_pair_pass(const cv::Mat& m, const std::vector<float>& taps, bool rows) {
    // One pass of the pair rule. rows picks x as the direction, and n is the line length in that
    // direction.
    const int size = static_cast<int>(taps.size()), half = size / 2;
    const int n = rows ? m.cols : m.rows;
    cv::Mat out(m.size(), CV_32F);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) {
            const int c = rows ? x : y;
            double v = 0;
            for (int i = 0; i < size; ++i) {
                const int d = i - half;
                // The partner of offset d is offset -d, at index half - d. It exists only while
                // that index is below size. With 4 taps (half 2), d = -2 has no partner, because
                // index 4 is past the end. With 5 taps, every offset has one.
                const bool paired = half - d < size;
                // A tap is dropped when it, or its partner, falls outside the line. The weights
                // are not renormalised, so a flat picture darkens near the edges.
                if (c + d < 0 || c + d >= n || (paired && (c - d < 0 || c - d >= n))) continue;
                v += taps[static_cast<std::size_t>(i)] * (rows ? m.at<float>(y, x + d) : m.at<float>(y + d, x));
            }
            out.at<float>(y, x) = static_cast<float>(v);
        }
    return out;
}

// Rows first, then columns, like the GPU passes.
cv::Mat border_pair_separable(const cv::Mat& m, const std::vector<float>& taps) {
    return border_pair_pass(border_pair_pass(m, taps, true), taps, false);
}

// Each edge mode is compared with its own CPU reference: clamp with OpenCV's replicated border,
// border with the pair rule of border_pair_separable, and wrap with the mirror of
// mirrored_separable.
TEST(GaussianBlur, FullResolutionMatchesOpenCvInEveryEdgeMode) {
    const Picture src = test::noise_picture(97, 61, 31);
    const std::array<float, 4> radius{10.0f, 3.0f, 1.0f, 0.0f};
    struct Mode {
        QNTX_EdgeMode mode;
        // Alpha has radius 0, and the destination is filled with 0.5, so a copy of the source
        // alpha is told apart from untouched destination content.
        int border;  // -1: the mirror reference, -2: the border pairs
    };
    for (const Mode& m : {Mode{QNTX_ADDRESS_CLAMP, cv::BORDER_REPLICATE}, Mode{QNTX_ADDRESS_BORDER, -2},
                          Mode{QNTX_ADDRESS_WRAP, -1}}) {
        SCOPED_TRACE(m.mode);
        const Picture out = gaussian_on_gpu(src, Picture(97, 61, 0.5f), radius, m.mode);
        for (int c = 0; c < 3; ++c) {
            // Each channel is checked against the taps of its own radius.
            const std::vector<float> taps = taps_of(radius[static_cast<std::size_t>(c)]);
            const cv::Mat channel = test::channel_mat(src, c);
            const cv::Mat expected = m.border == -1   ? mirrored_separable(channel, taps)
                                     : m.border == -2 ? border_pair_separable(channel, taps)
                                                      : separable(channel, taps, m.border);
            EXPECT_LE(test::max_difference(out, expected, c), 1e-5f) << "channel " << c;
        }
        // Radius 0: the channel passes unchanged.
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) ASSERT_EQ(out(x, y, 3), src(x, y, 3));
    }
}

// Flat green makes the pair rule visible: with a constant input, each output shows the sum of the
// surviving taps. The three sizes cover lines longer than both windows (13 x 9) and shorter than
// them (5 x 3, 1 x 7).
TEST(UnaryKernel, BorderModeDropsAPairOfTapsWhenEitherFallsOutside) {
    // A flat picture shows the rule directly: near an edge a texel keeps only the taps whose pair
    // lies wholly inside, so the first texel keeps the centre tap alone. Odd and even counts, on
    // lines shorter and longer than the window.
    const auto& env = test::shared_env();
    const std::vector<std::vector<float>> tap_sets = {
        {0.1f, 0.2f, 0.4f, 0.2f, 0.1f},
        {0.05f, 0.1f, 0.15f, 0.4f, 0.15f, 0.1f, 0.05f},
        {0.1f, 0.2f, 0.3f, 0.4f},  // even: offsets -2 .. 1, the tap at -2 has no partner
    };
    struct Size {
        int w, h;
    };
    for (const auto& taps : tap_sets)
        for (const Size size : {Size{13, 9}, Size{5, 3}, Size{1, 7}}) {
            SCOPED_TRACE(::testing::Message() << taps.size() << " taps, " << size.w << " x " << size.h);
            UnaryKernel::Options options;
            // One weight function serves both directions. Channel 3 gets no taps, and the function
            // always returns a scale of 1.
            options.row_weights = options.column_weights = [&](int channel, std::vector<float>& t, const std::any&) {
                if (channel < 3) t = taps;
                return 1.0f;
            };
            // Any user data turns the filter on; without it nothing is enabled (see
            // NothingIsWrittenWithoutUserDataOrSource).
            options.user_data = 1;
            options.edge_mode = QNTX_ADDRESS_BORDER;
            Picture src = test::noise_picture(size.w, size.h, 83);
            for (int y = 0; y < size.h; ++y)
                for (int x = 0; x < size.w; ++x) src(x, y, 1) = 1.0f;  // green flat
            const auto out = test::upload(Picture(size.w, size.h));
            UnaryKernel(env.queue, test::upload(src), out, options, {}, true).process();
            const Picture result = test::download(out);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(test::max_difference(result, border_pair_separable(test::channel_mat(src, c), taps), c), 1e-6f)
                    << "channel " << c;
            // With an odd count, texel (0, 0) keeps only the centre tap in each pass. For 5 taps
            // this is 0.4 * 0.4 = 0.16.
            if (taps.size() % 2 == 1 && size.w > 1 && size.h > 1)
                EXPECT_NEAR(result(0, 0, 1), taps[taps.size() / 2] * taps[taps.size() / 2], 1e-6f);
        }
}

// The scalar-radius form blurs in place, with alpha left alone. The array form writes into a
// destination prefilled with -7, so any channel that is not blurred must carry the source value,
// not -7.
TEST(GaussianBlur, InPlaceBlurAndUnblurredChannelsOfAnotherDestination) {
    const auto& env = test::shared_env();
    const Picture src = test::noise_picture(37, 29, 67);
    const std::vector<float> taps = taps_of(3.0f);
    // In place: source and destination are one texture.
    const auto picture = test::upload(src);
    GaussianBlur(env.queue, picture, picture, 3.0f, {}, QNTX_ADDRESS_CLAMP, 0.001f, true).process();
    const Picture in_place = test::download(picture);
    // Into another destination whose previous content must not show through.
    const Picture other = gaussian_on_gpu(src, Picture(37, 29, -7.0f), {3.0f, 0.0f, 3.0f, 0.0f});
    for (int c : {0, 2}) {
        const cv::Mat expected = separable(test::channel_mat(src, c), taps, cv::BORDER_REPLICATE);
        EXPECT_LE(test::max_difference(in_place, expected, c), 1e-5f);
        EXPECT_LE(test::max_difference(other, expected, c), 1e-5f);
    }
    EXPECT_EQ(test::max_difference(in_place, src, 3), 0.0f);
    for (int c : {1, 3}) EXPECT_EQ(test::max_difference(other, src, c), 0.0f);
}

// Radius 10 on every channel in wrap mode, over a 5 x 3 picture. Only the double reflection and
// the clamp in mirror keep these reads inside each line.
TEST(GaussianBlur, MirrorWiderThanThePictureStaysOnItsLine) {
    // 23 taps over lines of 5 and 3 values: mirrored reads that leave the line again are clamped,
    // never taken from a neighbouring row.
    const Picture src = test::noise_picture(5, 3, 41);
    const Picture out = gaussian_on_gpu(src, Picture(5, 3), {10.0f, 10.0f, 10.0f, 10.0f}, QNTX_ADDRESS_WRAP);
    const std::vector<float> taps = taps_of(10.0f);
    for (int c = 0; c < 4; ++c)
        EXPECT_LE(test::max_difference(out, mirrored_separable(test::channel_mat(src, c), taps), c), 1e-5f);
}

// A unit impulse at (48, 30), the exact centre of 97 x 61. The output must sum to 1, keep its
// centre of mass, and mirror around the impulse along both axes out to 11 texels.
TEST(GaussianBlur, ImpulseIsSymmetricCentredAndSumsToOne) {
    for (float radius : {1.0f, 10.0f}) {
        SCOPED_TRACE(radius);
        Picture src(97, 61);
        src(48, 30, 0) = 1.0f;
        const Picture out = gaussian_on_gpu(src, Picture(97, 61), {radius, 0, 0, 0});
        double total = 0, mx = 0, my = 0;
        for (int y = 0; y < out.h; ++y)
            for (int x = 0; x < out.w; ++x) {
                total += out(x, y, 0);
                mx += x * out(x, y, 0);
                my += y * out(x, y, 0);
            }
        // A total of 1 means the taps are normalised and no weight falls off the picture at these
        // radii.
        EXPECT_NEAR(total, 1.0, 1e-5);
        EXPECT_NEAR(mx / total, 48.0, 1e-5);
        EXPECT_NEAR(my / total, 30.0, 1e-5);
        for (int d = 1; d < 12; ++d) {
            EXPECT_NEAR(out(48 - d, 30, 0), out(48 + d, 30, 0), 1e-7f);
            EXPECT_NEAR(out(48, 30 - d, 0), out(48, 30 + d, 0), 1e-7f);
        }
    }
}

// Radii of 17 and more are filtered at a reduced resolution: split down, blurred with the taps,
// then joined back up. The CPU reference rebuilds that same chain.
TEST(GaussianBlur, LargeRadiiBlurAReducedChannelAndJoinItBack) {
    const Picture src = test::noise_picture(97, 61, 37);
    const std::array<float, 4> radius{40.0f, 17.5f, 17.0f, 0.0f};
    const Picture out = gaussian_on_gpu(src, Picture(97, 61, 0.25f), radius);
    for (int c = 0; c < 3; ++c) {
        float scale = 0;
        const std::vector<float> taps = taps_of(radius[static_cast<std::size_t>(c)], &scale);
        // The reduced size truncates. At radius 40 the scale is 0.25 (see
        // SetRadiusKeepsTheAccuracy), so 97 x 61 becomes 24 x 15.
        const int w = static_cast<int>(97 * scale), h = static_cast<int>(61 * scale);
        const cv::Mat blurred = separable(test::split_channel(src, c, w, h), taps, cv::BORDER_REPLICATE);
        EXPECT_LE(test::max_difference(out, test::join_channel(blurred, 97, 61), c), 1e-5f) << "channel " << c;
    }

    // A flat 0.75 must survive split, blur and join on all four channels, alpha included, to
    // within 1e-5.
    const Picture flat = gaussian_on_gpu(Picture(97, 61, 0.75f), Picture(97, 61), {40.0f, 40.0f, 40.0f, 40.0f});
    for (float v : flat.px) ASSERT_NEAR(v, 0.75f, 1e-5f);
}

// Only the last column of channel 0 is lit. The right edge must glow, while the first 8 columns of
// every row stay dark.
TEST(GaussianBlur, HighlightAtTheRightEdgeDoesNotGlowOnTheLeftEdge) {
    // Radius 20 blurs a half-size copy that the join reads back bicubically: reads left of column 0
    // must take column 0 of the same row, not the bright end of the row above.
    Picture src(61, 9, 0.0f);
    for (int y = 0; y < src.h; ++y) src(src.w - 1, y, 0) = 1.0f;
    const Picture out = gaussian_on_gpu(src, Picture(61, 9), {20.0f, 0.0f, 0.0f, 0.0f});
    for (int y = 0; y < out.h; ++y) {
        EXPECT_GT(out(out.w - 1, y, 0), 0.2f) << "row " << y;  // the glow is there
        for (int x = 0; x < 8; ++x) ASSERT_LT(out(x, y, 0), 1e-6f) << x << ", " << y;
    }
}

// Built at radius 10, then switched to 40 through the reference from get_options. The expected
// picture uses the scale and taps of radius 40, so a split at the radius-10 resolution would fail
// the comparison.
TEST(GaussianBlur, RadiusChangedInPlaceSplitsAtTheNewResolution) {
    // Options edited through the modifiable reference take effect at the next process(): the split
    // must use the scale of the taps it is filtered with.
    const Picture src = test::noise_picture(97, 61, 71);
    const auto out = test::upload(Picture(97, 61));
    GaussianBlur blur(test::shared_env().queue, test::upload(src), out, 10.0f, {}, QNTX_ADDRESS_CLAMP, 0.001f, true);
    blur.get_options().user_data = GaussianBlurOptions{{40.0f, 40.0f, 40.0f, 0.0f}, 0.001f};
    blur.process();
    float scale = 0;
    const std::vector<float> taps = taps_of(40.0f, &scale);
    const int w = static_cast<int>(97 * scale), h = static_cast<int>(61 * scale);
    const cv::Mat blurred = separable(test::split_channel(src, 0, w, h), taps, cv::BORDER_REPLICATE);
    EXPECT_LE(test::max_difference(test::download(out), test::join_channel(blurred, 97, 61), 0), 1e-5f);
}

// Log space means the blur runs on log2 of the values, and the join takes exp2 back. The reference
// does the same on the CPU.
TEST(GaussianBlur, LogSpaceBlurTakesTheChannelThereAndBack) {
    Picture src = test::noise_picture(41, 29, 43);
    // The offset moves the values away from zero before log2 is taken in the reference.
    for (float& v : src.px) v = 0.02f + v;
    ChannelsInput::Options options;
    options.type = QNTX_log_linear;
    options.direction = QNTX_Inverse;  // the split takes log2, the join exp2
    options.slope = math::float4{1.0f, 1.0f, 1.0f, 1.0f};
    options.offset = math::float4{0.0f, 0.0f, 0.0f, 0.0f};
    options.transform = {1, 1, 1, 1};
    const Picture out = gaussian_on_gpu(src, Picture(41, 29), {4.0f, 4.0f, 4.0f, 0.0f}, QNTX_ADDRESS_CLAMP, options);
    const std::vector<float> taps = taps_of(4.0f);
    for (int c = 0; c < 3; ++c) {
        cv::Mat logs = test::channel_mat(src, c);
        for (auto it = logs.begin<float>(); it != logs.end<float>(); ++it) *it = std::log2(*it);
        cv::Mat expected = separable(logs, taps, cv::BORDER_REPLICATE);
        for (auto it = expected.begin<float>(); it != expected.end<float>(); ++it) *it = std::exp2(*it);
        // The error is judged relative to the expected value, since exp2 enlarges absolute errors
        // on bright texels.
        float worst = 0;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                worst = std::max(worst, std::abs(out(x, y, c) - expected.at<float>(y, x)) / expected.at<float>(y, x));
        EXPECT_LE(worst, 1e-4f) << "channel " << c;
    }
}

// Null textures are enough to check the configuration. set_radius must keep the accuracy of 1e-6
// given to the constructor, which lengthens the window.
TEST(GaussianBlur, SetRadiusKeepsTheAccuracy) {
    const auto& env = test::shared_env();
    GaussianBlur blur(env.queue, nullptr, nullptr, {1.0f, 1.0f, 1.0f, 1.0f}, {}, QNTX_ADDRESS_CLAMP, 1e-6f);
    blur.set_radius({17.0f, 40.0f, 0.0f, 10.0f});
    EXPECT_EQ(blur.get_taps(0, false).size(), 47u);  // 39 at the default accuracy
    EXPECT_EQ(blur.get_taps(0, true).size(), 47u);
    // Radius 40 is reduced to a quarter along both axes.
    EXPECT_EQ(blur.get_scale(1).x, 0.25f);
    EXPECT_EQ(blur.get_scale(1).y, 0.25f);
    // A radius of 0 gives no taps and disables its channel.
    EXPECT_TRUE(blur.get_taps(2, false).empty());
    EXPECT_FALSE(blur.is_enabled(2));
    EXPECT_TRUE(blur.is_enabled(3));
    EXPECT_EQ(std::any_cast<GaussianBlurOptions>(blur.get_options().user_data).accuracy, 1e-6f);

    // The scalar-radius constructor yields the same taps as taps_of at the default accuracy.
    const GaussianBlur one(env.queue, nullptr, nullptr, 5.0f);
    EXPECT_FALSE(one.is_enabled(3));  // the one-radius blur leaves alpha alone
    EXPECT_EQ(one.get_taps(0, false), taps_of(5.0f));
}

// The destination is prefilled with -1, so the alpha check tells a copied alpha from an untouched
// one.
TEST(OpticalResolution, QuadraticTapsAndAnAlphaThatSurvives) {
    const auto& env = test::shared_env();
    const Picture src = test::noise_picture(97, 61, 47);
    const auto out = test::upload(Picture(97, 61, -1.0f));
    OpticalResolution blur(env.queue, 1.5f);
    blur.process_textures(test::upload(src), out);
    const Picture result = test::download(out);
    std::vector<float> taps;
    // The CPU taps come from the same quadratic_weights function that OpticalResolution is
    // expected to use.
    quadratic_weights(1.5f, taps);
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(test::max_difference(result, separable(test::channel_mat(src, c), taps, cv::BORDER_REPLICATE), c), 1e-5f);
    // Alpha has the single unit tap: a copy.
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) ASSERT_EQ(result(x, y, 3), src(x, y, 3));
}

// Channel 1 has radius 0 and must stay a plain copy of the source, even with amplify at 2.
// Channels 0, 2 and 3 must come out exactly doubled.
TEST(UnaryKernel, AmplifyScalesEveryFilteredChannel) {
    const auto& env = test::shared_env();
    const Picture src = test::noise_picture(31, 19, 53);
    const auto once = test::upload(Picture(31, 19, 0.5f));
    const auto twice = test::upload(Picture(31, 19, 0.5f));
    GaussianBlur blur(env.queue, test::upload(src), once, {2.0f, 0.0f, 6.0f, 1.0f}, {}, QNTX_ADDRESS_CLAMP, 0.001f, true);
    blur.process();
    // The options are copied, changed and handed back through set_options. The second run reuses
    // the same source, read back with get_source.
    UnaryKernel::Options options = blur.get_options();
    options.amplify = 2.0f;
    blur.set_options(options);
    blur.process_textures(blur.get_source(), twice);
    const Picture a = test::download(once), b = test::download(twice);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            for (int c : {0, 2, 3}) ASSERT_NEAR(b(x, y, c), 2.0f * a(x, y, c), 1e-6f);
            ASSERT_EQ(b(x, y, 1), src(x, y, 1));
        }
}

TEST(UnaryKernel, FilterInOneDirectionOnlyStillReachesThePicture) {
    const auto& env = test::shared_env();
    const Picture src = test::noise_picture(23, 17, 59);
    const std::vector<float> taps{0.25f, 0.5f, 0.25f};
    // Only channel 0 gets taps, so channels 1 to 3 must be copied unchanged.
    const UnaryKernel::WeightFunction three = [&](int channel, std::vector<float>& t, const std::any&) {
        if (channel == 0) t = taps;
        return 1.0f;
    };
    // A 1 x 1 unit kernel stands in for the direction that is not filtered.
    const cv::Mat none = (cv::Mat_<float>(1, 1) << 1.0f);
    const cv::Mat kernel(3, 1, CV_32F, const_cast<float*>(taps.data()));
    for (bool rows : {true, false}) {
        SCOPED_TRACE(rows ? "rows only" : "columns only");
        UnaryKernel::Options options;
        (rows ? options.row_weights : options.column_weights) = three;
        options.user_data = 1;
        const auto out = test::upload(Picture(23, 17, 0.5f));
        UnaryKernel(env.queue, test::upload(src), out, options, {}, true).process();
        cv::Mat expected;
        cv::sepFilter2D(test::channel_mat(src, 0), expected, CV_32F, rows ? kernel : none, rows ? none : kernel,
                        cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        const Picture result = test::download(out);
        EXPECT_LE(test::max_difference(result, expected, 0), 1e-6f);
        for (int c = 1; c < 4; ++c) EXPECT_EQ(test::max_difference(result, src, c), 0.0f);
    }
}

// Four ways of not writing: weight functions without user data, a null source, a null destination
// (which throws at process), and user data of the wrong type (which throws at set_options).
TEST(UnaryKernel, NothingIsWrittenWithoutUserDataOrSource) {
    const auto& env = test::shared_env();
    const Picture before = test::noise_picture(11, 7, 61);
    const auto destination = test::upload(before);
    UnaryKernel::Options options;
    options.row_weights = &GaussianBlur::weights;
    options.column_weights = &GaussianBlur::weights;
    UnaryKernel no_data(env.queue, test::upload(Picture(11, 7)), destination, options, {}, true);
    no_data.process();
    EXPECT_FALSE(no_data.is_enabled(0));
    // A null source must leave the destination exactly as uploaded.
    GaussianBlur no_source(env.queue, nullptr, destination, 3.0f, {}, QNTX_ADDRESS_CLAMP, 0.001f, true);
    no_source.process();
    EXPECT_EQ(test::download(destination).px, before.px);

    GaussianBlur no_destination(env.queue, test::upload(Picture(11, 7)), nullptr, 3.0f);
    EXPECT_THROW(no_destination.process(), std::runtime_error);
    // User data of another type is refused by the weight function.
    options.user_data = DeresolutionOptions{};
    // set_options calls the weight function, and GaussianBlur::weights fails its std::any_cast on
    // DeresolutionOptions.
    EXPECT_THROW(no_data.set_options(options), std::bad_any_cast);
}

} // namespace
} // namespace quenatix
