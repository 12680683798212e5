// The overscan kernel's row in the base stage: its item and flag, the listeners that hand its mask to
// the glow and colour-head kernels, and a frame through the film filter.
#include <gtest/gtest.h>

#include "film_chain/chain_support.h"
#include "gpu_core/cl_env.h"
#include "overscan/kernels/install_gate_kernels.h"
#include "overscan/overscan_mask.h"
#include "processor/base_stage.h"
#include "processor/film.h"
#include "processor/gate_kernels.h"
#include "processor/unavailable_tools.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using processor::Base;
using test::ItemView;
using test::Picture;
using test::Rgba;

// Each Base and Film in this file is built on the queue of the shared test environment.
const void* queue() { return test::shared_env().queue; }

class OverscanStage : public ::testing::Test {
protected:
    // The makers are installed before every test because WithoutItsMakerTheToolIsRefused clears
    // the overscan maker, so no test depends on running after another.
    void SetUp() override { install_gate_kernels(); }
};

// Both overscan and vignette are present with the vignette switched on, so the stage list shows
// how the overscan switch displaces the vignette; only the overscan switch varies between callers.
State with_overscan(bool enabled) {
    State s = test::registered_state();
    s.overscan.present = true;
    s.overscan.enabled = enabled;
    s.vignette_options.present = true;
    s.vignette_options.enabled = true;
    return s;
}

TEST_F(OverscanStage, StandsAfterTheVignetteAndFollowsItsSwitch) {
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        const State s = with_overscan(enabled);
        Base base(queue(), s);
        // The overscan slot is filled whether the switch is on or off, since the tool is built
        // whenever it is present.
        ASSERT_TRUE(base.get_overscan());
        EXPECT_TRUE(dynamic_cast<OverscanMask*>(base.get_overscan().get()));
        // Built enabled; the update sets the flag, and the vignette steps aside under the overscan tool.
        base.update(s);
        // With the switch off the vignette row stays on and the overscan row is off; with it on
        // the two swap, and every other row stays as the registered state leaves it.
        EXPECT_EQ(test::stage_items(base),
                  (std::vector<ItemView>{{"input transform", true, true},
                                         {"CA reduction", false, false},
                                         {"white balance", true, true},
                                         {"halation", false, false},
                                         {"vignette", !enabled, true},
                                         {"overscan", enabled, true},
                                         {"output transform", true, true}}));
    }
}

TEST_F(OverscanStage, ListenersHandTheMaskOn) {
    State s = with_overscan(true);
    // The vignette is switched off and a colour head made present, so that the colour head adds
    // the second listener counted below.
    s.vignette_options.enabled = false;
    s.print_options.color_head.present = true;
    Base base(queue(), s);
    base.update(s);
    const auto* overscan = dynamic_cast<OverscanMask*>(base.get_overscan().get());
    ASSERT_TRUE(overscan);
    // Halation and colour head are present: one listener each.
    EXPECT_EQ(const_cast<OverscanMask*>(overscan)->get_mask_listeners().size(), 2u);
    const Picture source = test::noise(61, 37, 3);
    // The mask exists only after a frame has been processed, so the listener checks must come
    // after this call.
    base.process_textures(test::upload(source), test::upload(Picture(61, 37, Rgba{0, 0, 0, 0})), true);
    ASSERT_TRUE(overscan->get_mask());
    // Both listeners must hold the very mask the overscan kernel made, not a copy made from it.
    EXPECT_EQ(base.get_halation()->get_overscan_mask(), overscan->get_mask());
    EXPECT_EQ(base.get_color_head()->get_overscan_mask(), overscan->get_mask());

    // Switched off, the kernel does not run and no listener hands anything on.
    s.overscan.enabled = false;
    // A new Base is built, not the first one updated, so no mask left from the earlier frame can
    // satisfy the checks.
    Base off(queue(), s);
    off.update(s);
    off.process_textures(test::upload(source), test::upload(Picture(61, 37, Rgba{0, 0, 0, 0})), true);
    EXPECT_FALSE(dynamic_cast<OverscanMask*>(off.get_overscan().get())->get_mask());
    EXPECT_FALSE(off.get_halation()->get_overscan_mask());
}

TEST_F(OverscanStage, AFilmFrameWithOverscan) {
    State s = with_overscan(true);
    s.vignette_options.enabled = false;
    const Picture source = test::noise(81, 45, 4);
    const auto destination = test::upload(Picture(81, 45, Rgba{0, 0, 0, 0}));
    processor::Film film(queue(), s);
    film.set_source(test::upload(source));
    film.set_destination(destination);
    film.process();
    const Picture out = test::download(destination);
    EXPECT_EQ(out.width, 81);
    EXPECT_GT(test::max_difference(out, source).value, 0.1f);  // the frame is drawn
}

TEST_F(OverscanStage, WithoutItsMakerTheToolIsRefused) {
    // Clearing the overscan maker makes building a Base with overscan enabled throw
    // UnavailableToolError naming only "overscan".
    processor::set_gate_kernel_maker(processor::GateKernel::overscan, nullptr);
    try {
        Base base(queue(), with_overscan(true));
        ADD_FAILURE() << "built";
    } catch (const processor::UnavailableToolError& e) {
        EXPECT_EQ(e.tools(), std::vector<std::string>{"overscan"});
    }
    // With the makers installed again, the same construction succeeds, so the refusal came from
    // the missing maker alone.
    install_gate_kernels();
    EXPECT_NO_THROW(Base(queue(), with_overscan(true)));
}

} // namespace
} // namespace quenatix
