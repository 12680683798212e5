// The tap builders of the separable blurs and the fast blur, checked against the published tables and
// independent computations (OpenCV's Gaussian kernel, the quadratic formula, a re-expansion of the
// folded fast-blur pairs).
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <any>
#include <cmath>
#include <limits>
#include <numeric>

#include "gpu/channels.h"
#include "gpu/fast_blur.h"
#include "gpu/unary_kernel.h"

namespace quenatix {
namespace {

// The 0.0f start value makes std::accumulate add in float, so the tap sums below are checked in
// single precision.
float sum(const std::vector<float>& v) { return std::accumulate(v.begin(), v.end(), 0.0f); }

// Builds the taps of channel 0 from options whose first radius is `radius` and whose other three
// are 0, and writes the returned scale through `scale`, which must not be null.
std::vector<float> gaussian_blur_taps(float radius, float* scale, float accuracy = 0.001f) {
    std::vector<float> taps;
    *scale = GaussianBlur::weights(0, taps, GaussianBlurOptions{{radius, 0, 0, 0}, accuracy});
    return taps;
}

TEST(GaussianBlurTaps, CountsSigmasAndScalesOfTheListedRadii) {
    struct Case {
        float radius;
        std::size_t count;
        double sigma;
        float scale;
    };
    // A radius above 17 is halved until it is at most 17, the scale keeps the product of the
    // halvings and sigma is half the halved radius: 40 -> 20 -> 10 gives scale 0.25 and sigma 5,
    // and 100 -> 12.5 gives scale 0.125 and sigma 6.25.
    const Case cases[] = {
        {10.0f, 23, 5.0, 1.0f},  {17.0f, 39, 8.5, 1.0f}, {17.5f, 23, 4.375, 0.5f},
        {40.0f, 23, 5.0, 0.25f}, {1.0f, 7, 0.5, 1.0f},   {100.0f, 31, 6.25, 0.125f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        float scale = 0;
        const std::vector<float> taps = gaussian_blur_taps(c.radius, &scale);
        ASSERT_EQ(taps.size(), c.count);
        EXPECT_EQ(scale, c.scale);
        // OpenCV's kernel of the same count and sigma sums to 1, so each tap is compared value by
        // value as well as through the total.
        const cv::Mat expected = cv::getGaussianKernel(static_cast<int>(c.count), c.sigma, CV_64F);
        for (std::size_t i = 0; i < taps.size(); ++i) EXPECT_NEAR(taps[i], expected.at<double>(static_cast<int>(i)), 2e-6);
        EXPECT_NEAR(sum(taps), 1.0f, 1e-5f);
    }
}

TEST(GaussianBlurTaps, NoTapsForZeroOrUnusableRadii) {
    // Zero, negative, NaN and infinite radii all give no taps and leave the scale at 1.
    for (float r : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        float scale = 0;
        EXPECT_TRUE(gaussian_blur_taps(r, &scale).empty()) << r;
        EXPECT_EQ(scale, 1.0f);
    }
    // Without user data there are no taps; data of another type is refused.
    std::vector<float> taps{1.0f};
    EXPECT_EQ(GaussianBlur::weights(0, taps, std::any()), 1.0f);
    EXPECT_TRUE(taps.empty());
    EXPECT_THROW(GaussianBlur::weights(0, taps, std::any(3)), std::bad_any_cast);
    // Channel 4 lies past the four radii of the options.
    EXPECT_THROW(GaussianBlur::weights(4, taps, GaussianBlurOptions{}), std::out_of_range);
}

TEST(GaussianBlurTaps, AccuracyWidensTheWindowAndUnusableValuesFallBack) {
    float scale = 0;
    // sigma 8.5: sqrt(-2 ln 1e-6) * 8.5 = 44.8 -> 46 taps, odd -> 47.
    EXPECT_EQ(gaussian_blur_taps(17.0f, &scale, 1e-6f).size(), 47u);
    // Accuracies outside (0, 1) give the same 23 taps as the default accuracy of 0.001 at radius
    // 10.
    for (float accuracy : {0.0f, -1.0f, 1.0f, 2.0f}) EXPECT_EQ(gaussian_blur_taps(10.0f, &scale, accuracy).size(), 23u);
}

TEST(GaussianWeights, DegenerateArguments) {
    std::vector<float> taps{5.0f};
    // A count of 0 empties the vector, and a sigma of 0 puts the whole weight on the centre tap.
    gaussian_weights(taps, 0, 1.0f);
    EXPECT_TRUE(taps.empty());
    gaussian_weights(taps, 5, 0.0f);
    EXPECT_EQ(taps, (std::vector<float>{0, 0, 1, 0, 0}));
}

TEST(QuadraticWeights, FormulaAndSupport) {
    std::vector<float> taps;
    // At radius 1 the centre piece gives 4/3 at e = 0 and the outer piece 0.125 at e = 1, while e
    // = 2 falls outside the support; normalised by 4/3 + 0.25 these become 0.8421 and 0.0789, so
    // only 3 of the 15 taps are nonzero.
    quadratic_weights(1.0f, taps);
    ASSERT_EQ(taps.size(), 15u);
    EXPECT_NEAR(taps[6], 0.0789f, 1e-4f);
    EXPECT_NEAR(taps[7], 0.8421f, 1e-4f);
    EXPECT_NEAR(taps[8], 0.0789f, 1e-4f);
    EXPECT_EQ(std::count_if(taps.begin(), taps.end(), [](float t) { return t != 0.0f; }), 3);

    // Independent evaluation of the piecewise quadratic (centre piece 4/3 - e^2) at a radius whose
    // support ends inside the taps, and at one whose taps end inside the support.
    for (float r : {2.5f, 100.0f}) {
        SCOPED_TRACE(r);
        quadratic_weights(r, taps);
        const int c = static_cast<int>(taps.size() / 2);
        EXPECT_EQ(taps.size() % 2, 1u);
        std::vector<double> expected;
        for (int d = -c; d <= c; ++d) {
            const double e = std::abs(d / static_cast<double>(r));
            expected.push_back(e <= 0.5 ? 4.0 / 3.0 - e * e : e < 1.5 ? 0.5 * (e - 1.5) * (e - 1.5) : 0.0);
        }
        const double total = std::accumulate(expected.begin(), expected.end(), 0.0);
        // Each tap is compared after the independent values are divided by their own sum.
        for (std::size_t i = 0; i < taps.size(); ++i) EXPECT_NEAR(taps[i], expected[i] / total, 1e-6);
    }
    EXPECT_EQ(taps.size(), 159u);  // r = 100: c = 79, the last tap at |e| = 0.79
    EXPECT_GT(taps.back(), 0.0f);

    // r = 2.5: a = 4, h = 2, c = 7.
    quadratic_weights(2.5f, taps);
    // At r = 2.5 the support ends at |d| = 3.75, so taps 4 to 7 on each side are zero.
    EXPECT_EQ(taps.size(), 15u);

    // Zero, negative and NaN radii all collapse to the single unit tap.
    for (float r : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        quadratic_weights(r, taps);
        EXPECT_EQ(taps, std::vector<float>{1.0f}) << r;
    }
}

// Expands the folded pairs back into per-texel weights as the bilinear reads spread them (without
// the kernels' tenth-texel read shift): weight w at offset o puts w (1 - f) on floor(o) and w f on
// floor(o) + 1, on both sides of the centre.
std::vector<double> unfold(const FastBlurTaps& taps, int half) {
    // Precondition: half must be at least floor(largest offset) + 1, because operator[] does not
    // check its index. For radius 1.3, the one pair (0.5, 0.3457) puts 2 * 0.5 * 0.6543 = 0.6543
    // on the centre and 0.1728 on each neighbour.
    std::vector<double> k(static_cast<std::size_t>(2 * half + 1), 0.0);
    for (std::size_t j = 0; j < taps.weights.size(); ++j) {
        const double o = taps.offsets[j], w = taps.weights[j];
        const int i = static_cast<int>(std::floor(o));
        const double f = o - i;
        for (int side : {1, -1}) {
            k[static_cast<std::size_t>(half + side * i)] += w * (1 - f);
            k[static_cast<std::size_t>(half + side * (i + 1))] += w * f;
        }
    }
    return k;
}

TEST(FastBlurTaps, ListedRadii) {
    FastBlurTaps t = fast_blur_taps(2.0f, fast_blur_gaussian);
    ASSERT_EQ(t.weights.size(), 2u);
    EXPECT_NEAR(t.weights[0], 0.4527f, 1e-4f);
    EXPECT_NEAR(t.weights[1], 0.0473f, 1e-4f);
    EXPECT_NEAR(t.offsets[0], 0.5326f, 1e-4f);
    EXPECT_NEAR(t.offsets[1], 2.0567f, 1e-4f);
    EXPECT_EQ(t.scale, 1.0f);

    t = fast_blur_taps(1.3f, fast_blur_gaussian);
    ASSERT_EQ(t.weights.size(), 1u);
    EXPECT_NEAR(t.weights[0], 0.5f, 1e-6f);
    EXPECT_NEAR(t.offsets[0], 0.3457f, 1e-4f);

    EXPECT_EQ(fast_blur_taps(1.3f, fast_blur_quadratic).weights.size(), 3u);  // Gaussian of 11 taps

    struct Scale {
        float radius;
        float scale;
        std::size_t samples;
    };
    // Here the scale is a reduction factor: 30 runs at half size with scale 2, while
    // GaussianBlur::weights reports the same halving as 0.5.
    for (const Scale& s : {Scale{24.0f, 1.0f, 17}, Scale{30.0f, 2.0f, 11}, Scale{100.0f, 8.0f, 9}, Scale{10.0f, 1.0f, 8}}) {
        t = fast_blur_taps(s.radius, fast_blur_gaussian);
        EXPECT_EQ(t.scale, s.scale) << s.radius;
        EXPECT_EQ(t.weights.size(), s.samples) << s.radius;
    }
}

TEST(FastBlurTaps, PairsReproduceTheGaussianTheyFold) {
    for (float radius : {0.4f, 1.3f, 2.0f, 7.5f, 24.0f, 30.0f, 100.0f}) {
        SCOPED_TRACE(radius);
        const FastBlurTaps t = fast_blur_taps(radius, fast_blur_gaussian);
        // Each weight is applied once on each side of the centre, so twice the sum must be 1.
        EXPECT_NEAR(2.0 * std::accumulate(t.weights.begin(), t.weights.end(), 0.0), 1.0, 1e-5);
        double sigma = radius / std::sqrt(2.0);
        while (sigma > 17) sigma *= 0.5;
        // For radius 2, sigma is 1.414, n = 7 and the kernel sigma is 0.943. For radius 100, sigma
        // is halved three times to 8.84, giving n = 35, and the taps are compared in work texels.
        const int n = 4 * static_cast<int>(std::ceil(sigma)) - 1;
        const cv::Mat g = cv::getGaussianKernel(n, 2.0 * sigma / 3.0, CV_64F);
        const std::vector<double> k = unfold(t, n / 2);
        ASSERT_EQ(k.size(), static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) EXPECT_NEAR(k[static_cast<std::size_t>(i)], g.at<double>(i), 2e-6) << i;
    }
}

TEST(FastBlurTaps, QuadraticKindAndUnusableRadii) {
    // sigma 10.6 -> n = 43 > 8: the quadratic taps for radius 43 (c = 37, 75 taps) fold into 19 pairs.
    FastBlurTaps t = fast_blur_taps(15.0f, fast_blur_quadratic);
    std::vector<float> q;
    quadratic_weights(43.0f, q);
    ASSERT_EQ(q.size(), 75u);
    ASSERT_EQ(t.weights.size(), 19u);
    const std::vector<double> k = unfold(t, 37);
    for (std::size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(k[i], q[i], 1e-6) << i;

    // A radius that is no positive number counts as 0: the unit tap, nothing to halve forever.
    for (float r : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        t = fast_blur_taps(r, fast_blur_gaussian);
        ASSERT_EQ(t.weights.size(), 1u) << r;
        // The unit tap's pair reads the centre on both sides, so its two halves of 0.5 add up to
        // 1.
        EXPECT_EQ(t.weights[0], 0.5f);
        EXPECT_EQ(t.offsets[0], 0.0f);
        EXPECT_EQ(t.scale, 1.0f);
    }
}

TEST(ChannelsDesc, ChannelSizesTruncateTheScaledSize) {
    ChannelsDesc desc;
    desc.width = 101;
    desc.height = 75;
    desc.scale = {ChannelsDesc::Scale{0.5f, 0.5f}, ChannelsDesc::Scale{1.0f, 1.0f}, ChannelsDesc::Scale{0.25f, 0.01f},
                  ChannelsDesc::Scale{-1.0f, std::numeric_limits<float>::quiet_NaN()}};
    struct Size {
        std::size_t w, h;
    };
    // Each size is truncated: 101 * 0.5 = 50.5 gives 50, 75 * 0.01 = 0.75 gives 0, and a negative
    // or NaN scale gives 0.
    const Size expected[] = {{50, 37}, {101, 75}, {25, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(desc.channel(i).width, expected[i].w) << i;
        EXPECT_EQ(desc.channel(i).height, expected[i].h) << i;
    }
    EXPECT_THROW(desc.channel(4), std::out_of_range);
    EXPECT_THROW(desc.channel(-1), std::out_of_range);
}

TEST(ChannelsOptions, DefaultsAndFlippedDirections) {
    const ChannelsInput::Options o;
    EXPECT_EQ(o.type, QNTX_log_linear);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.slope[i], 0.0f);
        EXPECT_EQ(o.offset[i], 1.0f);
        EXPECT_EQ(o.transform[i], 0u);
    }
    EXPECT_EQ(o.direction, QNTX_None);
    EXPECT_TRUE(o.input_transform);
    EXPECT_TRUE(o.output_transform);
    EXPECT_EQ(flipped(QNTX_Forward), QNTX_Inverse);
    EXPECT_EQ(flipped(QNTX_Inverse), QNTX_Forward);
    EXPECT_EQ(flipped(QNTX_None), QNTX_None);
    // Only Forward and Inverse are swapped, and any other value, including one outside the
    // enumeration, maps to None.
    EXPECT_EQ(flipped(static_cast<QNTX_TransformDirection>(7)), QNTX_None);
}

} // namespace
} // namespace quenatix
