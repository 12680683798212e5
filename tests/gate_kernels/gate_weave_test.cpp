// The gate weave kernel against the weave computed here: texel-corner positions, the aspect-true turn,
// the zoom, hardware-filtered reads, and the incoming frame wherever the moved frame does not reach.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu_core/cl_env.h"
#include "overscan/kernels/gate_weave_kernel.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// An odd, non-square frame, so the aspect correction and the half-texel offsets are both visible.
constexpr int W = 31, H = 19;

// Translations are fractions of the frame, and the angle is in radians because it goes straight
// into cos and sin.
struct Weave {
    const char* name;
    float scale, x, y, angle;
};

// The four values are written straight into the state, with no time curves in between.
State weave_state(const Weave& w) {
    State s;
    s.gate_weave.present = s.gate_weave.enabled = true;
    s.gate_weave.scale = w.scale;
    s.gate_weave.translate_x = w.x;
    s.gate_weave.translate_y = w.y;
    s.gate_weave.angle = w.angle;
    return s;
}

// The sample position of destination texel (i, j), or false when it lies outside [0, 1].
bool weave_position(const Weave& w, int i, int j, float& u_out, float& v_out) {
    const double a = static_cast<double>(W) / H;
    // i / W is the texel's corner, not its centre. For a still weave, texel (0, 0) samples at (0,
    // 0), which is why the softening test expects means of four texels.
    double u = static_cast<double>(i) / W - 0.5, v = static_cast<double>(j) / H - 0.5;
    v /= a;
    u *= w.scale;
    v *= w.scale;
    const double ru = std::cos(w.angle) * u + std::sin(w.angle) * v;
    const double rv = -std::sin(w.angle) * u + std::cos(w.angle) * v;
    u_out = static_cast<float>(ru + w.x + 0.5);
    v_out = static_cast<float>(a * rv + w.y + 0.5);
    return u_out >= 0 && u_out <= 1 && v_out >= 0 && v_out <= 1;
}

Picture expected_weave(const Weave& w, const Picture& source, int& outside) {
    // The copy is what keeps the incoming texels wherever the moved frame does not reach.
    Picture out = source;
    outside = 0;
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            float u, v;
            if (weave_position(w, i, j, u, v))
                out.set(i, j, test::linear_normalized(source, u, v));
            else
                ++outside;
        }
    return out;
}

Picture run_weave(const Weave& w, const Picture& source, bool in_place) {
    const void* queue = test::shared_env().queue;
    const auto input = test::upload(source);
    // Out of place, the destination is filled with 9s, so any texel the kernel skips would fail
    // the comparison; in place, input and destination are the same texture.
    const auto destination = in_place ? input : test::upload(Picture(W, H, Rgba{9, 9, 9, 9}));
    GateWeaveKernel kernel(queue, weave_state(w), input, destination, true);
    kernel.process();
    return test::download(destination);
}

TEST(GateWeaveKernel, MatchesTheWeaveAndKeepsTheFrameWhereTheMovedFrameDoesNotReach) {
    const Weave weaves[] = {
        {"still", 1.0f, 0.0f, 0.0f, 0.0f},
        {"a tenth to the side", 1.0f, 0.1f, 0.0f, 0.0f},
        {"up", 1.0f, 0.0f, -0.15f, 0.0f},
        {"down", 1.0f, 0.0f, 0.15f, 0.0f},
        {"turned", 1.0f, 0.0f, 0.0f, 0.08f},
        {"zoomed, moved and turned", 0.8f, -0.03f, 0.02f, -0.05f},
    };
    const Picture source = test::noise(W, H, 8, 0.0f, 1.0f);
    for (const Weave& w : weaves) {
        int outside = 0;
        const Picture expected = expected_weave(w, source, outside);
        // Both modes are compared with the same expected picture, so reading and writing one
        // texture must give the same result as two textures.
        for (bool in_place : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (in_place ? ", in place" : ""));
            test::expect_pictures_close(run_weave(w, source, in_place), expected, 2e-3f, w.name);
        }
    }
}

TEST(GateWeaveKernel, ReadsAtTexelCornersSoStillValuesSoftenByHalfATexel) {
    const Picture source = test::noise(W, H, 9, 0.0f, 1.0f);
    const Picture out = run_weave({"still", 1, 0, 0, 0}, source, false);
    // A still weave is not an identity: sampling at texel corners mixes neighbours, and
    // differences above 0.05 show it on noise.
    EXPECT_GT(test::max_difference(out, source).value, 0.05f) << "a still weave is not an identity";
    // Inside, each texel is the mean of itself and its lower neighbours.
    for (int j = 1; j < H; ++j)
        for (int i = 1; i < W; ++i) {
            // Row 0 and column 0 are left out, because their lower neighbours lie outside the
            // frame.
            const Rgba a = source.at(i, j), b = source.at(i - 1, j), c = source.at(i, j - 1), d = source.at(i - 1, j - 1);
            for (int k = 0; k < 4; ++k)
                ASSERT_NEAR(out.at(i, j)[k], (a[k] + b[k] + c[k] + d[k]) / 4, 5e-3) << i << ", " << j;
        }
}

TEST(GateWeaveKernel, ATenthOfTheWidthLeavesTheLastTenthOfColumnsUnmoved) {
    const Picture source = test::noise(W, H, 10, 0.0f, 1.0f);
    const Picture out = run_weave({"x", 1, 0.1f, 0, 0}, source, false);
    int unmoved_columns = 0;
    // The sample is i / 31 + 0.1, which exceeds 1 once i > 27.9, so columns 28, 29 and 30 must
    // keep the source exactly.
    for (int i = 0; i < W; ++i) {
        bool same = true;
        for (int j = 0; j < H; ++j) same = same && out.at(i, j) == source.at(i, j);
        if (same) {
            ++unmoved_columns;
            // Every unmoved column found must be one whose sample position lies past the right
            // edge.
            EXPECT_GT(static_cast<float>(i) / W - 0.5f + 0.1f + 0.5f, 1.0f) << "column " << i;
        }
    }
    EXPECT_EQ(unmoved_columns, 3);  // positions above 1 from column 28 of 31 on
    // The rest is the frame a tenth of the width further on.
    for (int j = 1; j < H; ++j)
        for (int i = 1; i < W - 4; ++i) {
            const float u = static_cast<float>(i) / W + 0.1f;
            const Rgba want = test::linear_normalized(source, u, static_cast<float>(j) / H);
            for (int k = 0; k < 4; ++k) ASSERT_NEAR(out.at(i, j)[k], want[k], 2e-3) << i << ", " << j;
        }
}

} // namespace
} // namespace quenatix
