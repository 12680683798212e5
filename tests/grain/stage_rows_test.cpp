// The grain kernels' rows in the base stage and the false-colours row in the post stage: which items
// a state builds, their flags after an update, and a frame rendered through each.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "film_chain/chain_support.h"
#include "gpu_core/cl_env.h"
#include "processor/film.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using processor::Base;
using processor::Post;
using test::ItemView;

// Every test in this file shares one OpenCL environment; its queue is handed to each stage and to
// the film chain.
const test::ClEnv& env() { return test::shared_env(); }

// The base stage lists seven items in a fixed order: halation at index 3, the two grain rows at 4
// and 5, and the output transform at 6. Each case gives the flags the two grain rows must show
// after the update.
TEST(GrainStageRows, BothGrainKernelsAreItemsAndTheTypeChoosesOne) {
    struct Case {
        const char* what;
        std::int32_t type;
        bool enabled;
        bool film, scan;
    };
    // Type 2 matches neither grain constant, so both grain rows end up off; a disabled record
    // turns both off whatever its type.
    const Case cases[] = {
        {"film grain", grain_type_film, true, true, false}, {"scan grain", grain_type_scan, true, false, true},
        {"another type", 2, true, false, false},             {"grain off", grain_type_film, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = test::registered_state();
        s.grain_options.present = true;
        s.grain_options.type = c.type;
        s.grain_options.enabled = c.enabled;
        Base base(env().queue, s);
        // Before the update the items carry the type alone.
        auto items = test::stage_items(base);
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items[4], (ItemView{"film grain", c.type == grain_type_film, false}));
        EXPECT_EQ(items[5], (ItemView{"scan grain", c.type == grain_type_scan, false}));
        // update re-reads the state, after which the grain rows follow both type and enabled, and
        // item 0 follows the enabled switch.
        base.update(s);
        items = test::stage_items(base);
        EXPECT_EQ(items[3].name, "halation");
        EXPECT_EQ(items[4], (ItemView{"film grain", c.film, false}));
        EXPECT_EQ(items[5], (ItemView{"scan grain", c.scan, false}));
        EXPECT_EQ(items[6].name, "output transform");
        // Grain switched on is real work: the colour transforms run round it.
        EXPECT_EQ(items[0].enabled, c.enabled);
    }
}

// The check compares shared_ptr identity: with overscan off the film grain item holds exactly the
// pointer passed to set_viewport, with overscan on it holds a different one.
TEST(GrainStageRows, FilmGrainTakesTheViewportUnlessOverscanIsOn) {
    for (bool overscan : {false, true}) {
        State s = test::registered_state();
        s.grain_options.present = true;
        s.overscan.enabled = overscan;
        Base base(env().queue, s);
        const auto viewport = std::make_shared<Viewport>();
        base.set_viewport(viewport);
        base.update(s);
        EXPECT_EQ(base.get_film_grain()->get_viewport() == viewport, !overscan) << overscan;
    }
}

// A frame through the whole chain with the grain or monitor tool present: it renders, and the tool
// changes the picture.
test::Picture render(const State& s, const test::Picture& in) {
    // The destination starts as transparent black at the input's size, so the comparison below
    // sees only what the chain wrote over it.
    auto source = test::upload(in);
    auto destination = test::upload(test::Picture(in.width, in.height, test::Rgba{0, 0, 0, 0}));
    processor::Film film(env().queue, s);
    film.set_source(source);
    film.set_destination(destination);
    film.process();
    return test::download(destination);
}

TEST(GrainStageRows, AStateSelectingGrainOrFalseColoursRenders) {
    // An 11 x 9 noise picture with seed 41 and values between 0.05 and 0.95, so every channel can
    // move up or down.
    const test::Picture in = test::noise(11, 9, 41, 0.05f, 0.95f);
    struct Case {
        const char* what;
        std::function<void(State&)> edit;
    };
    const Case cases[] = {
        {"film grain",
         [](State& s) {
             s.grain_options.present = true;
             // A 30 x 20 canvas on an 11 x 9 frame, with amount 80, so the grain visibly changes
             // the tiny picture.
             s.grain_options.canvas_size = {30, 20};
             s.grain_options.amount.value = 80;
         }},
        {"scan grain",
         [](State& s) {
             s.grain_options.present = true;
             s.grain_options.type = grain_type_scan;
             s.grain_options.canvas_size = {30, 20};
             s.grain_options.amount.value = 80;
         }},
        {"false colours without legend",
         [](State& s) {
             // The chained assignment sets both present and enabled to true.
             s.output.false_colors.present = s.output.false_colors.enabled = true;
             s.output.false_colors.scale_enabled = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        State s = test::registered_state();
        c.edit(s);
        const test::Picture out = render(s, in);
        // change sums absolute differences over every channel, alpha included; the mean per
        // channel must exceed 1e-3, so a state that leaves the picture untouched fails.
        double change = 0;
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
            // ASSERT stops the case at the first NaN or infinity, before the mean is taken.
            ASSERT_TRUE(std::isfinite(out.pixels[i]));
            change += std::fabs(out.pixels[i] - in.pixels[i]);
        }
        EXPECT_GT(change / out.pixels.size(), 1e-3);
    }
}

TEST(GrainStageRows, ScanGrainWritesOpaqueAlphaWhichTheOutputBlendGivesBack) {
    test::Picture in = test::noise(9, 7, 43, 0.1f, 0.9f);
    // Alpha varies with the channel index: i = 3 gives 0.3 + 0.05 * 3 = 0.45, i = 7 gives 0.3, so
    // a constant alpha written by the kernel cannot pass the output-present case.
    for (std::size_t i = 3; i < in.pixels.size(); i += 4) in.pixels[i] = 0.3f + 0.05f * static_cast<float>(i % 7);
    for (bool output : {false, true}) {
        SCOPED_TRACE(output ? "output tool present" : "output tool absent");
        State s = test::registered_state();
        s.grain_options.present = true;
        s.grain_options.type = grain_type_scan;
        s.grain_options.canvas_size = {30, 20};
        s.output.present = output;
        const test::Picture out = render(s, in);
        // Exact comparison: without the output tool alpha must be exactly 1, with it exactly the
        // input's alpha.
        for (std::size_t i = 3; i < out.pixels.size(); i += 4)
            ASSERT_EQ(out.pixels[i], output ? in.pixels[i] : 1.0f) << i / 4;
    }
}

// The post stage has four items in a fixed order; before the update all four show as on, and after
// it the two transforms run only when either monitor is on.
TEST(FalseColoursStageRow, ItemSitsBetweenTheTransformsWhichFollowEitherMonitor) {
    struct Case {
        const char* what;
        bool false_colors, clipping, scale;
    };
    for (const Case& c : {Case{"false colours on", true, false, true}, Case{"clipping on", false, true, false},
                          Case{"both off", false, false, true}}) {
        SCOPED_TRACE(c.what);
        State s = test::registered_state();
        s.output.false_colors.present = true;
        s.output.false_colors.enabled = c.false_colors;
        s.output.false_colors.scale_enabled = c.scale;
        s.output.clipping_colors.enabled = c.clipping;
        Post post(env().queue, s);
        // Before update the listing is the same for every case, whatever the monitor switches say.
        EXPECT_EQ(test::stage_items(post),
                  (std::vector<ItemView>{{"input transform", true, true},
                                         {"false colours", true, false},
                                         {"clipping colours", true, true},
                                         {"output transform", true, true}}));
        post.update(s);
        // With both monitors off all four rows end up off, even though false colours stays
        // present.
        const bool monitoring = c.false_colors || c.clipping;
        EXPECT_EQ(test::stage_items(post),
                  (std::vector<ItemView>{{"input transform", monitoring, true},
                                         {"false colours", c.false_colors, false},
                                         {"clipping colours", c.clipping, true},
                                         {"output transform", monitoring, true}}));
        // scale_enabled reaches the false colours item unchanged, even when false colours itself
        // is off.
        EXPECT_EQ(post.get_false_colors()->get_scale_enabled(), c.scale);
    }
}

} // namespace
} // namespace quenatix
