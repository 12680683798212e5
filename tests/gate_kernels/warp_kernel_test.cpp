// The whole-picture warp against the perspective mapping computed here: each destination texel reads
// the source texel its warped position falls on, opaque black outside the picture.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "gpu_core/cl_env.h"
#include "overscan/kernels/patch_params.h"
#include "overscan/kernels/warp_kernel.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

constexpr int W = 23, H = 17;
const Rgba kOpaqueBlack = {0, 0, 0, 1};

// The source colour for a warped position (px, py) in destination texels.
Rgba colour_at(const Picture& source, double px, double py) {
    if (!(px >= 0 && px < W && py >= 0 && py < H)) return kOpaqueBlack;
    return test::sampled(source, W, H, static_cast<int>(px), static_cast<int>(py));
}

// The colours destination texel (x, y) may take: the position is computed in double here and in single
// precision on the device, so a position within a hair of a texel edge may land on either side.
std::vector<Rgba> expected_colours(const Picture& source, const std::array<float, 9>& m, int x, int y) {
    const double X = static_cast<double>(x) / W, Y = 1.0 - static_cast<double>(y) / H;
    const double d = m[2] * X + m[5] * Y + m[8];
    const double px = (m[0] * X + m[3] * Y + m[6]) / d * W;
    const double py = (1.0 - (m[1] * X + m[4] * Y + m[7]) / d) * H;
    constexpr double hair = 1e-3;
    std::vector<Rgba> colours;
    for (const double ex : {-hair, hair})
        for (const double ey : {-hair, hair}) colours.push_back(colour_at(source, px + ex, py + ey));
    return colours;
}

Picture run_warp(const Picture& source, const std::array<float, 9>& m, bool in_place) {
    const void* queue = test::shared_env().queue;
    const auto input = test::upload(source);
    const auto destination = in_place ? input : test::upload(Picture(W, H, Rgba{9, 9, 9, 9}));
    WarpKernel(queue, m, input, destination, true).process();
    return test::download(destination);
}

TEST(WarpKernel, EveryTexelReadsWhereTheMatrixSendsIt) {
    struct Case {
        const char* name;
        std::array<float, 9> matrix;
        int source_width, source_height;
        bool in_place;
        float tolerance;  // bilinear reads of a source of another size round their weights
        int least_black, most_black;  // opaque black texels: where the warp leaves the picture
    };
    const std::array<float, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::array<float, 9> shifted = make_warp_matrix({-0.25f, -0.25f, 0.25f, -0.25f, 0.25f, 0.25f, -0.25f, 0.25f}, true);
    const std::array<float, 9> skewed = make_warp_matrix({0.1f, -0.3f, 0.05f, -0.4f, 0.2f, 0.0f, -0.1f, 0.3f}, true);
    const std::array<float, 9> mean_offsets = make_warp_matrix({-0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f, -0.2f}, true);
    const Case cases[] = {
        {"identity", identity, W, H, false, 1e-6f, 0, 0},
        {"shifted a quarter", shifted, W, H, false, 1e-6f, W * H / 4, W * H},
        {"perspective", skewed, W, H, false, 1e-6f, 1, W * H - 1},
        {"corners a fifth outside", mean_offsets, W, H, false, 1e-6f, 1, W * H - 1},
        {"perspective in place", skewed, W, H, true, 1e-6f, 1, W * H - 1},
        {"smaller source", skewed, 13, 9, false, 2e-3f, 1, W * H - 1},
        {"matrix without a projection", {0, 0, 0, 0, 0, 0, 0, 0, 0}, W, H, false, 0.0f, W * H, W * H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture source = test::noise(c.source_width, c.source_height, 11);
        const Picture out = run_warp(source, c.matrix, c.in_place);
        int black = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Rgba got = out.at(x, y);
                const std::vector<Rgba> colours = expected_colours(source, c.matrix, x, y);
                bool matched = false;
                for (const Rgba& e : colours) {
                    bool close = true;
                    for (int i = 0; i < 4; ++i) close = close && std::fabs(got[i] - e[i]) <= c.tolerance;
                    matched = matched || close;
                }
                if (!matched) {
                    const Rgba& e = colours.front();
                    FAIL() << "at " << x << ", " << y << ": got " << got[0] << " " << got[1] << " " << got[2] << " "
                           << got[3] << ", expected " << e[0] << " " << e[1] << " " << e[2] << " " << e[3];
                }
                black += got == kOpaqueBlack;
            }
        EXPECT_GE(black, c.least_black);
        EXPECT_LE(black, c.most_black);
    }
}

} // namespace
} // namespace quenatix
