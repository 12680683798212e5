// A bundle whose flags word selects the film-look tools, rendered through the test host: the tools are
// in the effect's state and in its chain, the frame is the chain's (no profile chosen: the profile
// kernels copy through and the frame renders), and a before/after picture is written into the build
// folder for a look.
#include <sys/stat.h>

#include "chain_reference.h"
#include "plugin_fixture.h"
#include "processor/base_stage.h"
#include "scene.h"

namespace quenatix::test {
namespace {

class FilmLookBundleTest : public PluginTest {
protected:
    std::string bundle_path() const override { return QUENATIX_FILM_LOOK_BUNDLE; }
    std::string plugin_id() const override { return "com.quenatix.test.tolvenmark_film_look"; }
};

TEST_F(FilmLookBundleTest, FilmLookToolsRenderThroughTheWholeChain) {
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    testhost::FloatImage source(OfxRectI{0, 0, 193, 121});
    app::paint_night_scene(source);
    testhost::FloatImage output(source.bounds());
    testhost::RenderRequest request;
    request.source = source.view();
    request.output = output.view();
    const auto result = instance->render(request);
    ASSERT_TRUE(result) << result.error().message();
    ASSERT_EQ(result->status, kOfxStatOK);
    EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;

    const State state = state_of(*instance);
    EXPECT_TRUE(state.film.present && state.film.enabled);
    EXPECT_TRUE(state.expand.present && state.expand.enabled);
    EXPECT_TRUE(state.print_options.present && state.print_options.enabled);
    EXPECT_TRUE(state.print_options.print_media.present);
    EXPECT_TRUE(state.print_options.color_head.present);
    EXPECT_TRUE(state.film_compression.present);
    EXPECT_TRUE(state.output.present);
    EXPECT_FALSE(state.input.camera.present);

    // The chain of that state holds the film-look kernels, the ones switched on enabled.
    with_chain_queue([&](cl_command_queue queue) {
        processor::Base base(queue, state);
        base.update(state);
        const auto enabled = [&](const Kernel* kernel) {
            for (const auto& item : base.get_items())
                if (item->kernel.get() == kernel) return item->enabled;
            ADD_FAILURE() << kernel->get_name() << " is not an item";
            return false;
        };
        for (const Kernel* kernel : {static_cast<const Kernel*>(base.get_film_print().get()),
                                     static_cast<const Kernel*>(base.get_film_normalize().get()),
                                     static_cast<const Kernel*>(base.get_film_profile().get()),
                                     static_cast<const Kernel*>(base.get_film_expand().get()),
                                     static_cast<const Kernel*>(base.get_film_saturation().get())}) {
            ASSERT_NE(kernel, nullptr);
            EXPECT_TRUE(enabled(kernel)) << kernel->get_name();
        }
        for (const Kernel* kernel : {static_cast<const Kernel*>(base.get_color_head().get()),
                                     static_cast<const Kernel*>(base.get_print_profile().get()),
                                     static_cast<const Kernel*>(base.get_film_compression().get())}) {
            ASSERT_NE(kernel, nullptr);
            EXPECT_FALSE(enabled(kernel)) << kernel->get_name();
        }
    });

    EXPECT_LE(max_difference(output, chain_reference(state, source), source.bounds(), source.bounds()), 1e-5f);
    // The look is there: the print's re-encoding and clamps move the frame well away from the source.
    EXPECT_GT(max_difference(output, packed(source), source.bounds(), source.bounds()), 0.05f);

    const std::string folder = std::string(QUENATIX_BUILD_DIR) + "/test-pictures";
    ::mkdir(folder.c_str(), 0755);
    const Error saved = app::save_side_by_side(source, output, folder + "/film_look_before_after.png");
    EXPECT_FALSE(saved) << saved.message();
}

} // namespace
} // namespace quenatix::test
