// The four resampling kernels against CPU references of their interpolations.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gpu/resample.h"
#include "reference.h"

namespace quenatix {
namespace {

using test::Picture;

TEST(ResampleKernel, EveryInterpolationMatchesItsReference) {
    const auto& env = test::shared_env();
    using Sample = std::function<float(const Picture&, float, float, int)>;
    struct Mode {
        int mode;
        Sample sample;
        float tolerance;
    };
    const Mode modes[] = {{QNTX_Bilinear, test::bilinear, 1e-5f},
                          {QNTX_Bicubic, test::bicubic, 1e-5f},
                          {QNTX_Smooth_Bicubic, test::smooth_bicubic, 1e-4f},
                          {QNTX_BoxAverage, test::box_average, 1e-5f}};
    struct Size {
        int w, h;
    };
    // equal (no shortcut: still interpolated), smaller, larger, one texel wide; the second source is
    // wider than a work group of 128 texels, so that the bilinear and box-average launches are
    // narrower than the destination and run in runs of texels (neighbours sharing their reads). Its
    // sizes keep every box centre clear of a texel boundary (x - 0.1 never lands on a whole number,
    // where float rounding alone could pick the neighbouring box).
    struct Source {
        Size size;
        std::vector<Size> destinations;
    };
    const Source sources[] = {{{97, 61}, {{97, 61}, {53, 41}, {151, 89}, {1, 17}}},
                              {{283, 41}, {{283, 41}, {139, 29}, {567, 23}, {200, 41}}}};
    for (const Source& from : sources) {
    const Picture src = test::noise_picture(from.size.w, from.size.h, 11);
    const auto source = test::upload(src);
    for (const Mode& m : modes)
        for (const Size& s : from.destinations) {
            SCOPED_TRACE(::testing::Message() << ResampleKernel::kernel_name(m.mode) << " " << from.size.w << "x"
                                              << from.size.h << " to " << s.w << "x" << s.h);
            const auto destination = test::upload(Picture(s.w, s.h, -1.0f));
            ResampleKernel(env.queue, source, destination, m.mode, true).process();
            const Picture out = test::download(destination);
            const Picture expected = test::resample(src, s.w, s.h, m.sample);
            // Coordinates in the hundreds keep fewer bits of their fraction.
            const float tolerance = from.size.w > 128 ? 3.0f * m.tolerance : m.tolerance;
            for (int c = 0; c < 4; ++c) EXPECT_LE(test::max_difference(out, expected, c), tolerance) << "channel " << c;
        }
    }
}

TEST(ResampleKernel, BilinearAtEqualSizeMovesContentATenthOfATexel) {
    const auto& env = test::shared_env();
    Picture ramp(9, 5);
    for (int y = 0; y < ramp.h; ++y)
        for (int x = 0; x < ramp.w; ++x) ramp(x, y, 0) = static_cast<float>(x);
    const auto destination = test::upload(Picture(9, 5));
    ResampleKernel(env.queue, test::upload(ramp), destination, QNTX_Bilinear, true).process();
    const Picture out = test::download(destination);
    for (int x = 1; x < ramp.w; ++x) EXPECT_NEAR(out(x, 2, 0), x - 0.1f, 1e-5f);
    EXPECT_EQ(out(0, 2, 0), 0.0f);
}

TEST(ResampleKernel, ModesOutsideTheTableAreRefused) {
    const auto& env = test::shared_env();
    for (int mode : {-1, 4}) EXPECT_THROW(ResampleKernel(env.queue, nullptr, nullptr, mode), std::out_of_range);
    EXPECT_EQ(ResampleKernel(env.queue, nullptr, nullptr, QNTX_BoxAverage).get_name(), "kernel_box_average");
}

} // namespace
} // namespace quenatix
