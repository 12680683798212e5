// The gate kernels in the frame chain once their makers are installed: the film damage item of the
// base stage and the gate weave item of the post stage, their places, flags and pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "film_chain/chain_support.h"
#include "gpu_core/cl_env.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "processor/base_stage.h"
#include "processor/post_stage.h"
#include "processor/time_curves.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using processor::Base;
using processor::Post;
using test::ItemView;
using test::Picture;
using test::Rgba;

class GateStages : public ::testing::Test {
protected:
    // The gate kernel makers are installed before each test, so the Base and Post stages below can
    // build their film damage and gate weave items.
    void SetUp() override { install_gate_kernels(); }
    const void* queue() const { return test::shared_env().queue; }
};

TEST_F(GateStages, FilmDamageTakesItsPlaceInTheBaseStageAndFollowsItsSwitch) {
    struct Case {
        const char* name;
        bool enabled;
    };
    for (const Case& c : {Case{"on", true}, Case{"off", false}}) {
        SCOPED_TRACE(c.name);
        State s = test::registered_state();
        s.film_damage.present = true;
        s.film_damage.enabled = c.enabled;
        Base base(queue(), s);
        base.update(s);
        // Film damage sits between halation and the output transform. Its first flag follows
        // film_damage.enabled, and the item is listed whether it is on or off.
        const std::vector<ItemView> expected = {
            {"input transform", false, true}, {"CA reduction", false, false}, {"white balance", true, true},
            {"halation", false, false},       {"film damage", c.enabled, true}, {"output transform", false, true}};
        EXPECT_EQ(test::stage_items(base), expected);
        // The item exists even when switched off, and it takes its settings through StateOptions.
        ASSERT_TRUE(base.get_film_damage());
        EXPECT_TRUE(dynamic_cast<StateOptions*>(base.get_film_damage().get()));
    }
}

TEST_F(GateStages, TheDamageKernelGetsTheViewportOnlyWithoutTheOverscanTool) {
    State s = test::registered_state();
    s.film_damage.present = s.film_damage.enabled = true;
    const auto viewport = std::make_shared<Viewport>();
    Base base(queue(), s);
    // The stage is given a viewport once; each update then decides whether the damage kernel
    // receives it.
    base.set_viewport(viewport);
    s.overscan.enabled = true;
    base.update(s);
    // With the overscan tool on, the damage kernel gets no viewport.
    EXPECT_FALSE(base.get_film_damage()->get_viewport());
    s.overscan.enabled = false;
    base.update(s);
    // With overscan off, the kernel holds the very viewport pointer the stage was given.
    EXPECT_EQ(base.get_film_damage()->get_viewport(), viewport);
    // The frame's state reaches the kernel.
    s.film_damage.total_amount.value = 17;
    base.update(s);
    EXPECT_EQ(dynamic_cast<StateOptions&>(*base.get_film_damage()).get_options().film_damage.total_amount.value, 17);
}

TEST_F(GateStages, GateWeaveComesAfterTheOutputBlendAndBeforeTheMonitors) {
    State s = test::registered_state();
    s.gate_weave.present = true;
    for (bool enabled : {true, false}) {
        s.gate_weave.enabled = enabled;
        Post post(queue(), s);
        post.update(s);
        // The weave is the first item, ahead of the input transform, and its first flag follows
        // gate_weave.enabled.
        const std::vector<ItemView> expected = {{"gate weave", enabled, false},
                                                {"input transform", false, true},
                                                {"clipping colours", false, true},
                                                {"output transform", false, true}};
        EXPECT_EQ(test::stage_items(post), expected);
    }
}

TEST_F(GateStages, AsTheFirstPostKernelTheWeaveKeepsTheFrameWhereItDoesNotReach) {
    constexpr int W = 21, H = 13;
    const Picture source = test::noise(W, H, 3, 0.0f, 1.0f);
    State s = test::registered_state();
    // With clipping colours taken out, the expected picture needs only the weave.
    s.output.clipping_colors.present = false;
    s.gate_weave.present = true;
    // The frame moves down by a fifth: v = j / 13 - 0.2 is negative for rows 0 to 2 (2 / 13 ≈
    // 0.154), so those rows keep the incoming texels, and from row 3 on (3 / 13 ≈ 0.231) they take
    // the moved frame.
    s.gate_weave.translate_y = -0.2f;
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        s.gate_weave.enabled = enabled;
        const auto input = test::upload(source);
        // The destination starts as garbage, as a new texture may.
        const auto destination = test::upload(Picture(W, H, Rgba{7, -7, 7, 7}));
        Post post(queue(), s, input, input, destination, true);
        post.update(s);
        post.process(true);
        const Picture out = test::download(destination);
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                const float v = static_cast<float>(j) / H - 0.2f;
                // With the weave off, every texel must be the source.
                const Rgba want = !enabled || v < 0.0f
                                      ? source.at(i, j)
                                      : test::linear_normalized(source, static_cast<float>(i) / W, v);
                for (int k = 0; k < 4; ++k) ASSERT_NEAR(out.at(i, j)[k], want[k], 2e-3) << i << ", " << j;
            }
    }
}

// The frame's values come from the instance's time curves: each frame moves the picture by what the
// curves wrote into the state, and the weave drifts from frame to frame.
TEST_F(GateStages, EachFrameWeavesByTheValuesTheTimeCurvesWrote) {
    constexpr int W = 21, H = 13;
    const Picture source = test::noise(W, H, 4, 0.0f, 1.0f);
    State s = test::registered_state();
    s.output.clipping_colors.present = false;
    s.gate_weave.present = s.gate_weave.enabled = true;
    s.gate_weave.translate_curve_x.impact.value = 100;  // up to a quarter of a percent of the width
    s.gate_weave.translate_curve_y.impact.value = 100;
    s.gate_weave.rotate.impact.value = 100;
    s.gate_weave.period = 1;
    TimeCurveHolder curves;
    std::vector<float> offsets;
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        // Each frame starts from a fresh copy of the settings; the curves then write that frame's
        // translation, zoom and angle into the copy.
        State f = s;
        curves.update_state(f);
        const auto& w = f.gate_weave;
        offsets.push_back(w.translate_x);
        // With impact 100 the sideways offset stays within 0.0025 of the width, plus a float
        // margin.
        EXPECT_LE(std::fabs(w.translate_x), 0.0025f + 1e-6f);
        EXPECT_LT(w.scale, 1.0f);  // auto zoom
        const auto input = test::upload(source);
        const auto destination = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
        Post post(queue(), f, input, input, destination, true);
        post.update(f);
        post.process(true);
        const Picture out = test::download(destination);
        const double a = static_cast<double>(W) / H;
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                // The same mapping as weave_position in the weave test: centre the texel corner,
                // divide by the aspect, zoom, turn, multiply the aspect back and translate.
                double u = (static_cast<double>(i) / W - 0.5) * w.scale, v = (static_cast<double>(j) / H - 0.5) / a * w.scale;
                const double ru = std::cos(w.angle) * u + std::sin(w.angle) * v;
                const double rv = -std::sin(w.angle) * u + std::cos(w.angle) * v;
                const float pu = static_cast<float>(ru + w.translate_x + 0.5);
                const float pv = static_cast<float>(a * rv + w.translate_y + 0.5);
                // Positions outside [0, 1] keep the incoming texel.
                const bool inside = pu >= 0 && pu <= 1 && pv >= 0 && pv <= 1;
                const Rgba want = inside ? test::linear_normalized(source, pu, pv) : source.at(i, j);
                for (int k = 0; k < 4; ++k) ASSERT_NEAR(out.at(i, j)[k], want[k], 2e-3) << i << ", " << j;
            }
    }
    // Only the first and last offsets are compared, so the test passes as long as the curves moved
    // the weave at some point across the four frames.
    EXPECT_NE(offsets.front(), offsets.back()) << "the weave did not move between frames";
}

} // namespace
} // namespace quenatix
