// Which kernels the stages build for a state, in which order, and the flags each frame's update gives
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "chain_support.h"
#include "gpu_core/cl_env.h"
#include "processor/film.h"
#include "processor/unavailable_tools.h"
#include "processor/video/stream_input.h"

namespace quenatix {
namespace {

using processor::Base;
using processor::Film;
using processor::Post;
using test::ItemView;

// One OpenCL environment for every test in this file, created on first use by the function-local
// static.
const test::ClEnv& env() {
    static const test::ClEnv e = test::make_cl_env();
    return e;
}

// Finds a stream space by id. A negative index means the id is unknown, and it throws instead of
// passing the index on to get.
StreamSpace input_space(const char* id) {
    const processor::video::StreamInputPlugin plugin;
    const auto index = plugin.find_by_id(id);
    if (index < 0) throw std::runtime_error(std::string("no input space ") + id);
    return plugin.get(index);
}

// Views each stage's items as a name plus two flags, the first being enabled, compared with the
// ItemView lists below.
const auto base_items = test::stage_items<Base>;
const auto post_items = test::stage_items<Post>;
using Case = test::StateCase;

// Across these cases, the two transforms switch on only when something activates the chain, and
// space_active can still turn either off. White balance follows the input tool, absent tools drop
// their items, and bloom present beside halation puts the mixer in halation's slot.
TEST(BaseStage, ItemsAndFlagsFollowPresentAndEnabledFlags) {
    const Case cases[] = {
        {"registered defaults", [](State&) {},
         {{"input transform", false, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", false, false}, {"output transform", false, true}}},
        {"halation on", [](State& s) { s.halation_options.enabled = true; },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", true, false}, {"output transform", true, true}}},
        {"CA reduction on", [](State& s) { s.input.ca_reduction.enabled = true; },
         {{"input transform", true, true}, {"CA reduction", true, false}, {"white balance", true, true},
          {"halation", false, false}, {"output transform", true, true}}},
        {"input tool off", [](State& s) { s.input.enabled = false; },
         {{"input transform", false, true}, {"CA reduction", false, false}, {"white balance", false, true},
          {"halation", false, false}, {"output transform", false, true}}},
        {"another input space, tools off", [](State& s) { s.input.space = input_space("apple_gamma"); },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", false, false}, {"output transform", true, true}}},
        {"halation on, input space inactive",
         [](State& s) {
             // Halation activates the chain, yet the input transform stays disabled because its
             // space is inactive, while the output transform still runs.
             s.halation_options.enabled = true;
             s.input.space_active = false;
         },
         {{"input transform", false, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", true, false}, {"output transform", true, true}}},
        {"halation on, output space inactive",
         [](State& s) {
             // The mirror case: only the output transform is held off by its inactive space.
             s.halation_options.enabled = true;
             s.output.space_active = false;
         },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", true, false}, {"output transform", false, true}}},
        {"input tool absent", [](State& s) { s.input.present = false; }, {{"halation", false, false}}},
        {"camera present without the input tool",
         [](State& s) {
             // The camera tool alone brings both transforms and halation, but neither white
             // balance nor CA reduction.
             s.input.present = false;
             s.input.camera.present = true;
             s.halation_options.enabled = true;
         },
         {{"input transform", true, true}, {"halation", true, false}, {"output transform", true, true}}},
        {"CA reduction absent", [](State& s) { s.input.ca_reduction.present = false; },
         {{"input transform", false, true}, {"white balance", true, true}, {"halation", false, false},
          {"output transform", false, true}}},
        {"halation absent", [](State& s) { s.halation_options.present = false; },
         {{"input transform", false, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"output transform", false, true}}},
        // Both glows present: the mixer in their place, enabled while either is on.
        {"bloom present and on",
         [](State& s) {
             s.bloom_options.present = true;
             s.bloom_options.enabled = true;
         },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation-bloom mixer", true, false}, {"output transform", true, true}}},
        {"bloom present, halation on",
         [](State& s) {
             // Bloom is present but off, and halation is on. This is enough to enable the mixer.
             s.bloom_options.present = true;
             s.halation_options.enabled = true;
         },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation-bloom mixer", true, false}, {"output transform", true, true}}},
        {"bloom present, both glows off", [](State& s) { s.bloom_options.present = true; },
         {{"input transform", false, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation-bloom mixer", false, false}, {"output transform", false, true}}},
        {"bloom alone",
         [](State& s) {
             // Without halation present, the bloom kernel takes the glow slot by itself.
             s.halation_options.present = false;
             s.bloom_options.present = true;
             s.bloom_options.enabled = true;
         },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"bloom", true, false}, {"output transform", true, true}}},
        {"bloom alone, off",
         [](State& s) {
             // Bloom is present but off, so its item stays disabled and the chain inactive,
             // leaving the transforms off.
             s.halation_options.present = false;
             s.bloom_options.present = true;
         },
         {{"input transform", false, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"bloom", false, false}, {"output transform", false, true}}},
        {"vignette on",
         [](State& s) {
             // The vignette item sits after the glow and before the output transform.
             s.vignette_options.present = true;
             s.vignette_options.enabled = true;
         },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", false, false}, {"vignette", true, true}, {"output transform", true, true}}},
        // Under the overscan tool the overscan kernel draws the vignette.
        {"vignette on, overscan on",
         [](State& s) {
             // Only overscan.enabled is set. Making overscan present would make construction
             // throw, as FilmFilter.ToolsWithoutAKernelAreRefusedByName checks.
             s.vignette_options.present = true;
             s.vignette_options.enabled = true;
             s.overscan.enabled = true;
         },
         {{"input transform", true, true}, {"CA reduction", false, false}, {"white balance", true, true},
          {"halation", false, false}, {"vignette", false, true}, {"output transform", true, true}}},
    };
    // Each case starts from a fresh registered state. The stage is built and then updated with the
    // same state, because flags set at construction differ from those set by update.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s = test::registered_state();
        c.edit(s);
        Base base(env().queue, s);
        base.update(s);
        EXPECT_EQ(base_items(base), c.items);
        EXPECT_EQ(base.get_name(), "Base Filter");
    }
}

// Before any update, every tool item is enabled whatever the state says, and only the transforms
// take their flags from space_active. For example, active = true gives input transform on and
// output transform off.
TEST(BaseStage, ConstructionFlagsBeforeTheFirstUpdate) {
    for (bool active : {true, false}) {
        SCOPED_TRACE(active);
        State s = test::registered_state();
        s.input.space_active = active;
        s.output.space_active = !active;
        const Base base(env().queue, s);
        EXPECT_EQ(base_items(base), (std::vector<ItemView>{{"input transform", active, true},
                                                           {"CA reduction", true, false},
                                                           {"white balance", true, true},
                                                           {"halation", true, false},
                                                           {"output transform", !active, true}}));
    }
}

// Base::chain_active is static and is judged on the state alone, with no stage built.
TEST(BaseStage, ChainActiveRule) {
    struct Flag {
        const char* name;
        std::function<void(State&)> set;
        bool active;
    };
    // Each switch alone on the registered state, its tool made present.
    const Flag flags[] = {
        {"nothing", [](State&) {}, false},
        {"CA reduction", [](State& s) { s.input.ca_reduction.enabled = true; }, true},
        {"expand", [](State& s) { s.expand.present = s.expand.enabled = true; }, true},
        {"print", [](State& s) { s.print_options.present = s.print_options.enabled = true; }, true},
        {"colour head",
         [](State& s) { s.print_options.color_head.present = s.print_options.color_head.enabled = true; }, true},
        {"film", [](State& s) { s.film.present = s.film.enabled = true; }, true},
        {"grain", [](State& s) { s.grain_options.present = s.grain_options.enabled = true; }, true},
        {"bloom", [](State& s) { s.bloom_options.present = s.bloom_options.enabled = true; }, true},
        {"halation", [](State& s) { s.halation_options.enabled = true; }, true},
        {"vignette", [](State& s) { s.vignette_options.present = s.vignette_options.enabled = true; }, true},
        {"film breath", [](State& s) { s.film_breath.present = s.film_breath.enabled = true; }, true},
        {"another input space", [](State& s) { s.input.space = input_space("rec_2020_g22"); }, true},
        {"input tool", [](State& s) { s.input.enabled = true; }, false},
        {"film compression", [](State& s) { s.film_compression.present = s.film_compression.enabled = true; }, false},
        {"film damage", [](State& s) { s.film_damage.present = s.film_damage.enabled = true; }, false},
        {"overscan", [](State& s) { s.overscan.present = s.overscan.enabled = true; }, false},
        {"gate weave", [](State& s) { s.gate_weave.present = s.gate_weave.enabled = true; }, false},
        {"clipping colours", [](State& s) { s.output.clipping_colors.enabled = true; }, false},
        // Switches of tools the effect does not offer: film, expand, print and grain default to on.
        {"absent tools switched on",
         [](State& s) {
             // Each switch here belongs to a tool the registered state leaves absent, so enabled
             // alone does not count. A tool needs to be both present and enabled.
             s.expand.enabled = s.print_options.enabled = s.print_options.color_head.enabled = true;
             s.film.enabled = s.grain_options.enabled = s.bloom_options.enabled = true;
             s.vignette_options.enabled = s.film_breath.enabled = true;
         },
         false},
        {"CA reduction on without the input tool",
         [](State& s) {
             // CA reduction counts only while the input tool is present.
             s.input.present = false;
             s.input.ca_reduction.enabled = true;
         },
         false},
        {"halation on but absent",
         [](State& s) {
             // Halation likewise needs to be present.
             s.halation_options.present = false;
             s.halation_options.enabled = true;
         },
         false},
    };
    for (const Flag& f : flags) {
        SCOPED_TRACE(f.name);
        State t = test::registered_state();
        // The input tool is switched off first. The "input tool" flag turns it back on and still
        // gives false, so white balance by itself does not activate the chain.
        t.input.enabled = false;
        f.set(t);
        EXPECT_EQ(Base::chain_active(t), f.active);
    }
}

TEST(BaseStage, TransformsFollowTheChainActiveRuleOnEveryUpdate) {
    // One built stage answers every state: update derives the transforms' flags anew each time.
    Base base(env().queue, test::registered_state());
    struct Step {
        const char* name;
        std::function<void(State&)> set;
        bool active;
    };
    const Step steps[] = {
        {"halation on", [](State& s) { s.halation_options.enabled = true; }, true},
        {"registered defaults", [](State&) {}, false},
        {"another input space", [](State& s) { s.input.space = input_space("apple_gamma"); }, true},
        {"absent grain switched on", [](State& s) { s.grain_options.enabled = true; }, false},
        {"CA reduction on", [](State& s) { s.input.ca_reduction.enabled = true; }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        State t = test::registered_state();
        step.set(t);
        // The "registered defaults" step after "halation on" shows that update turns the
        // transforms back off, not only on.
        base.update(t);
        const auto items = base_items(base);
        // front() is the input transform and back() the output transform, as in the registered
        // item order.
        EXPECT_EQ(items.front().enabled, step.active);
        EXPECT_EQ(items.back().enabled, step.active);
    }
}

TEST(BaseStage, UpdatePushesTheStateAndNeverAddsKernels) {
    State s = test::registered_state();
    s.halation_options.present = false;
    // Halation is absent at construction, so the stage holds no halation kernel. The later update
    // enables halation and must not create one.
    Base base(env().queue, s);
    const auto before = base.get_items().size();

    State t = s;
    t.halation_options.enabled = true;
    t.input.wb.temperature.value = -40.0f;
    t.input.ca_reduction.amount.value = 10.0f;
    base.update(t);
    EXPECT_EQ(base.get_items().size(), before);
    EXPECT_EQ(base.get_halation(), nullptr);
    // The new temperature and CA amount reach the kernels' options even though CA reduction itself
    // stays disabled.
    EXPECT_EQ(base.get_white_balance()->get_options().input.wb.temperature.value, -40.0f);
    EXPECT_EQ(base.get_ca_reduction()->get_options().input.ca_reduction.amount.value, 10.0f);
    // A switch without a kernel in the stage changes nothing.
    EXPECT_FALSE(base_items(base).front().enabled);
}

TEST(BaseStage, ViewportAndStateReachTheGlowsAndTheVignetteOnlyWithoutOverscan) {
    const auto viewport = std::make_shared<Viewport>();
    for (bool overscan : {false, true}) {
        SCOPED_TRACE(overscan);
        // Both glow layouts are checked: the mixer when halation is present, the bloom kernel
        // alone when it is not.
        for (bool halation_present : {true, false}) {
            SCOPED_TRACE(halation_present);
            State s = test::registered_state();
            s.halation_options.present = halation_present;
            s.bloom_options.present = s.vignette_options.present = true;
            s.overscan.enabled = overscan;
            s.bloom_options.enabled = true;
            s.bloom_options.impact.value = 44.0f;
            s.bloom_options.mask_view.mode = true;
            s.vignette_options.opacity.value = 55.0f;
            Base base(env().queue, s);
            base.set_viewport(viewport);
            base.update(s);
            // Under overscan the viewport is withheld as nullptr, while the options below are
            // still pushed in both cases.
            const std::shared_ptr<Viewport> expected = overscan ? nullptr : viewport;
            EXPECT_EQ(base.get_vignette()->get_viewport(), expected);
            EXPECT_EQ(base.get_vignette()->get_options().vignette_options.opacity.value, 55.0f);
            if (halation_present) {
                ASSERT_TRUE(base.get_mixer());
                EXPECT_EQ(base.get_mixer()->get_viewport(), expected);
                EXPECT_EQ(base.get_mixer()->get_options().bloom_options.impact.value, 44.0f);
                // The bloom mask_view mode set above arrives as the mixer's bloom mask view flag.
                EXPECT_TRUE(base.get_mixer()->get_bloom_mask_view());
            } else {
                ASSERT_TRUE(base.get_bloom());
                EXPECT_EQ(base.get_bloom()->get_viewport(), expected);
                EXPECT_EQ(base.get_bloom()->get_options().bloom_options.impact.value, 44.0f);
            }
        }
    }
}

TEST(BaseStage, TheMixerKeepsItsStateWhileBothGlowsAreOff) {
    State s = test::registered_state();
    s.bloom_options.present = true;
    s.bloom_options.enabled = true;
    s.bloom_options.impact.value = 10.0f;
    Base base(env().queue, s);
    base.update(s);
    State off = s;
    off.bloom_options.enabled = false;
    off.bloom_options.impact.value = 90.0f;
    // Both glows are off in this state, with a changed impact.
    base.update(off);
    // Not pushed again; the item is switched off instead of copying the frame through two layers.
    EXPECT_EQ(base.get_mixer()->get_options().bloom_options.impact.value, 10.0f);
    // Index 3 is the glow slot, after input transform, CA reduction and white balance.
    EXPECT_EQ(base_items(base)[3], (ItemView{"halation-bloom mixer", false, false}));
    // Switching bloom back on re-enables the mixer item.
    base.update(s);
    EXPECT_EQ(base_items(base)[3], (ItemView{"halation-bloom mixer", true, false}));
}

TEST(BaseStage, ViewportReachesHalationOnlyWithoutOverscan) {
    const auto viewport = std::make_shared<Viewport>();
    viewport->origin = {0.1f, 0.2f};
    for (bool overscan : {false, true}) {
        SCOPED_TRACE(overscan);
        State s = test::registered_state();
        s.overscan.enabled = overscan;
        s.halation_options.enabled = true;
        s.halation_options.opacity.value = 33.0f;
        Base base(env().queue, s);
        base.set_viewport(viewport);
        base.update(s);
        // The halation kernel gets the viewport only without overscan, but its options in both
        // cases.
        EXPECT_EQ(base.get_halation()->get_viewport(), overscan ? nullptr : viewport);
        EXPECT_EQ(base.get_halation()->get_options().halation_options.opacity.value, 33.0f);
    }
}

TEST(PostStage, ItemsAndFlagsFollowTheMonitoringOverlays) {
    const Case cases[] = {
        {"registered defaults", [](State&) {},
         {{"input transform", false, true}, {"clipping colours", false, true}, {"output transform", false, true}}},
        {"clipping on", [](State& s) { s.output.clipping_colors.enabled = true; },
         {{"input transform", true, true}, {"clipping colours", true, true}, {"output transform", true, true}}},
        {"clipping absent", [](State& s) { s.output.clipping_colors.present = false; }, {}},
        {"clipping on without the input and camera tools",
         [](State& s) {
             // Without the input and camera tools, Post has no transforms, only the monitor.
             s.input.present = false;
             s.output.clipping_colors.enabled = true;
         },
         {{"clipping colours", true, true}}},
        {"clipping on with the camera tool only",
         [](State& s) {
             // The camera tool alone is enough to bring both transforms back around the monitor.
             s.input.present = false;
             s.input.camera.present = true;
             s.output.clipping_colors.enabled = true;
         },
         {{"input transform", true, true}, {"clipping colours", true, true}, {"output transform", true, true}}},
    };
    // Built and updated with the same edited state. An absent monitor leaves the stage with no
    // items at all.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State s = test::registered_state();
        c.edit(s);
        Post post(env().queue, s);
        post.update(s);
        EXPECT_EQ(post_items(post), c.items);
        EXPECT_EQ(post.get_name(), "Post Filter");
    }
}

TEST(PostStage, UpdateHandsTheThresholdsOver) {
    State s = test::registered_state();
    Post post(env().queue, s);
    // Before any update the monitor holds 0 and 1.
    EXPECT_EQ(post.get_clipping_colors()->get_low(), 0.0f);
    EXPECT_EQ(post.get_clipping_colors()->get_high(), 1.0f);
    post.update(s);
    // The registered thresholds arrive on the first update: 5/255 ≈ 0.0196 and 250/255 ≈ 0.980.
    EXPECT_EQ(post.get_clipping_colors()->get_low(), 5.0f / 255.0f);
    EXPECT_EQ(post.get_clipping_colors()->get_high(), 250.0f / 255.0f);
    s.output.clipping_colors.low = 0.25f;
    s.output.clipping_colors.high = 0.5f;
    // Thresholds are passed to the monitor as given, with no scaling.
    post.update(s);
    EXPECT_EQ(post.get_clipping_colors()->get_low(), 0.25f);
    EXPECT_EQ(post.get_clipping_colors()->get_high(), 0.5f);
}

TEST(FilmFilter, TwoStagesInPlaceAndTheBlendSource) {
    const auto a = test::make_picture(env(), 7, 5, {});
    const auto b = test::make_picture(env(), 7, 5, {});
    const State s = test::registered_state();
    // Only a source is given. The destination and viewport are left at their defaults.
    Film film(env().queue, s, a);
    EXPECT_EQ(film.get_name(), "Film Filter");
    // Labels each item by comparing its kernel pointer with the two stages, so the expected list
    // can name base and post in order.
    const auto items = test::describe_items(film, [&](const void* f) -> std::string {
        if (f == film.get_base().get()) return "base";
        if (f == film.get_post().get()) return "post";
        return "?";
    });
    EXPECT_EQ(items, (std::vector<ItemView>{{"base", true, true}, {"post", true, true}}));
    // The constructor's source is the post stage's unprocessed frame; set_source replaces both.
    EXPECT_EQ(film.get_post()->get_blend_source(), a);
    film.set_source(b);
    EXPECT_EQ(film.get_source(), b);
    EXPECT_EQ(film.get_post()->get_blend_source(), b);
}

TEST(FilmFilter, UpdateReachesBothStages) {
    State s = test::registered_state();
    Film film(env().queue, s);
    s.halation_options.enabled = true;
    s.output.clipping_colors.enabled = true;
    s.output.clipping_colors.high = 0.75f;
    // A single update on the filter must reach both stages.
    film.update(s);
    // Everything but CA reduction, which stays off.
    for (const auto& item : film.get_base()->get_items())
        EXPECT_EQ(item->enabled, item->kernel != film.get_base()->get_ca_reduction());
    for (const auto& item : film.get_post()->get_items()) EXPECT_TRUE(item->enabled);
    EXPECT_EQ(film.get_base()->get_halation()->get_options().halation_options.enabled, true);
    EXPECT_EQ(film.get_post()->get_clipping_colors()->get_high(), 0.75f);
}

TEST(FilmFilter, ViewportGoesToTheBaseStage) {
    const auto viewport = std::make_shared<Viewport>();
    State s = test::registered_state();
    // The viewport is passed as the constructor's fifth argument and reaches the base stage and
    // its halation kernel without any update.
    Film film(env().queue, s, nullptr, nullptr, viewport);
    EXPECT_EQ(film.get_base()->get_viewport(), viewport);
    EXPECT_EQ(film.get_base()->get_halation()->get_viewport(), viewport);
}

TEST(FilmFilter, ToolsWithoutAKernelAreRefusedByName) {
    struct Refusal {
        const char* tool;
        std::function<void(State&)> make_present;
    };
    const Refusal refusals[] = {
        {"film damage", [](State& s) { s.film_damage.present = true; }},
        {"overscan", [](State& s) { s.overscan.present = true; }},
        {"gate weave", [](State& s) { s.gate_weave.present = true; }},
    };
    // Each tool is made present alone on the registered state, and construction must throw naming
    // exactly that tool.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.tool);
        State s = test::registered_state();
        r.make_present(s);
        try {
            Film film(env().queue, s);
            // Reached only if the constructor did not throw, which records a failure.
            ADD_FAILURE() << "built";
        } catch (const processor::UnavailableToolError& e) {
            EXPECT_EQ(e.tools(), std::vector<std::string>{r.tool});
            // The message must contain the tool's name in double quotes.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + r.tool + "\""), std::string::npos) << e.what();
        }
    }
}

TEST(FilmFilter, DefaultStateNamesEveryMissingToolInChainOrder) {
    try {
        // A default-constructed State, not the registered one.
        Film film(env().queue, State());
        ADD_FAILURE() << "built";
    } catch (const processor::UnavailableToolError& e) {
        // Both unavailable tools are listed in one exception, in chain order.
        EXPECT_EQ(e.tools(), (std::vector<std::string>{"film damage", "overscan"}));
        // rfind from position 0 checks that the message starts with the filter's name.
        EXPECT_EQ(std::string(e.what()).rfind("Film Filter: ", 0), 0u) << e.what();
    }
    // Each stage refuses on its own too.
    EXPECT_THROW(Base(env().queue, State()), processor::UnavailableToolError);
    State weaving;
    // Post is checked with gate weave alone present, a tool the default state's list above does
    // not include.
    weaving.gate_weave.present = true;
    EXPECT_THROW(Post(env().queue, weaving), processor::UnavailableToolError);
}

} // namespace
} // namespace quenatix
