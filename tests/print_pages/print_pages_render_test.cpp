// The profile pages render through the test host with generated profile files: film stock, print
// profile and colour head chosen on the pages give the picture the film-look kernels' CPU references
// make of it with the LUTs those files hold; a profile download run by the stand-in program brings a
// new revision of the stock, and the next frame is made with it (the profile caches were cleared).
#include <filesystem>

#include "../launcher/stand_in.h"
#include "chain_reference.h"
#include "film_look/support.h"
#include "print_pages_fixture.h"
#include "profile_fixture.h"
#include "profiles/profile_caches.h"
#include "state/global_settings.h"
#include "support/kernel_function_reference.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;

const StoredRow stock{"kodak-vision3-250d", "Kodak Vision3 250D", "/LUTs/film/250d.xmp"};
const StoredRow paper{"print-p", "Print P", "/LUTs/print/p.xmp"};

// Under, normal and over exposure LUTs: 9-cubes of the fixture's image, each with its own tint.
void write_stock(const std::string& path, int tint) {
    fs::create_directories(fs::path(path).parent_path());
    write_profile(path, make_fixture({{"nsid", fs::path(path).stem().string()}},
                                     {clut_png(3, tint), clut_png(3, tint + 24), clut_png(3, tint + 48)}));
}

// The three LUTs of a profile file as the GPU holds them, read back through this process's cache.
std::array<film::Cube, 3> cubes_of(const std::string& path, const std::string& cache_dir, const StreamSpace& space) {
    std::array<film::Cube, 3> cubes;
    const auto profile = get_film_profile_cache().get(shared_env().queue, path, cache_dir, profile_payload_key, space, 2);
    EXPECT_TRUE(profile) << path;
    if (!profile) return cubes;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto transform = profile->get_transform(i);
        EXPECT_TRUE(transform);
        if (!transform) continue;
        cubes[i].n = static_cast<int>(transform->get_lut_size());
        EXPECT_FALSE(transform->get_texture()->get_contents(cubes[i].texels));
    }
    return cubes;
}

class PrintPagesRender : public PrintPagesTest {
protected:
    void SetUp() override {
        PrintPagesTest::SetUp();
        clear_profile_caches();
        user = container();
        add_rows(*user->get_film_storage(), {stock});
        add_rows(*user->get_print_storage(), {paper});
        write_stock(user->get_user_folder() + stock.local_path, 0);
        write_stock(user->get_user_folder() + paper.local_path, 90);
    }
    void TearDown() override {
        clear_profile_caches();
        PrintPagesTest::TearDown();
    }

    // The pages' settings: the stored stock pushed, the stored print with its target white, print
    // corrections and the colour head with a toning.
    void choose(testhost::Instance& instance) {
        // full float textures, as the references compute
        ASSERT_TRUE(instance.set_string(options_params::precision, options_params::precision_normal));
        ASSERT_TRUE(instance.set_string(film_params::profile_list, stock.id));
        ASSERT_TRUE(instance.set_double(film_params::push_pull, 0.5));
        ASSERT_TRUE(instance.set_string(print_params::profile_list, paper.id));
        ASSERT_TRUE(instance.set_double(print_params::target_white, -0.3));
        ASSERT_TRUE(instance.set_double(print_params::exposure, 0.5));
        ASSERT_TRUE(instance.set_double(print_params::contrast, 10));
        ASSERT_TRUE(instance.set_double(print_params::color_density, 20));
        ASSERT_TRUE(instance.set_double(print_params::saturation, 80));
        ASSERT_TRUE(instance.set_bool(print_params::color_head_enabled, true));
        ASSERT_TRUE(instance.set_double(print_params::yellow, 10));
        ASSERT_TRUE(instance.set_double(print_params::cyan, -15));
        ASSERT_TRUE(instance.set_double(print_params::shadows, 30));
    }

    static testhost::FloatImage source_picture() {
        const Picture fixture = film::colour_fixture(13, 9, 41);
        testhost::FloatImage image(OfxRectI{0, 0, fixture.width, fixture.height});
        for (int y = 0; y < fixture.height; ++y)
            for (int x = 0; x < fixture.width; ++x) {
                const Rgba c = fixture.at(x, y);
                std::copy(c.begin(), c.end(), image.pixel(x, y));
            }
        return image;
    }

    testhost::FloatImage render(testhost::Instance& instance, const testhost::FloatImage& source) {
        testhost::FloatImage output(source.bounds());
        testhost::RenderRequest request;
        request.source = const_cast<testhost::FloatImage&>(source).view();
        request.output = output.view();
        const auto result = instance.render(request);
        EXPECT_TRUE(result) << result.error().message();
        if (result) EXPECT_EQ(result->status, kOfxStatOK);
        EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
        return output;
    }

    // The kernels' formulas in the chain's order for this tool set: white balance (neutral), print,
    // film stock, print stock, colour head, saturation. The stored print medium switches the
    // normalisation off and compensates the paper in the stock.
    static Rgba reference(const Rgba& in, const std::array<film::Cube, 3>& negative,
                          const std::array<film::Cube, 3>& print, const film::Cube& print_lut) {
        const auto wb = ref::white_balance({in[0], in[1], in[2]}, 0, 0);
        Rgba c{float(wb[0]), float(wb[1]), float(wb[2]), in[3]};
        c = film::film_print(c, print_lut, 1.0f);
        film::FilmProfileArgs stock_args;
        stock_args.iso_index = 0.5f;
        stock_args.mixing_opacity = float(std::exp(-0.5));
        stock_args.compensate_paper = true;
        c = film::film_profile(c, negative[0], negative[1], negative[2], stock_args);
        film::FilmProfileArgs print_args;
        print_args.iso_index = -0.3f;
        print_args.mixing_opacity = float(std::exp(-0.5 * 0.36));
        print_args.compression_enabled = false;
        c = film::film_profile(c, print[0], print[1], print[2], print_args);
        film::ColorHeadArgs head;
        head.yellow = 0.2f;
        head.cyan = -0.3f;
        head.shadows = 0.24f;
        c = film::color_head(c, head);
        return film::film_saturation(c, 0.0f, 0.8f);
    }

    void expect_reference(const testhost::FloatImage& out, const testhost::FloatImage& in, const State& state,
                          const std::string& what) {
        const std::string film_path = user->get_user_folder() + stock.local_path;
        const auto negative = cubes_of(film_path, user->get_film_cache_folder(), state.input.space);
        const auto print =
            cubes_of(user->get_user_folder() + paper.local_path, user->get_print_cache_folder(), state.input.space);
        film::PrintArgs print_args;
        print_args.exposure = 0.5f;
        print_args.contrast = 0.1f;
        print_args.color_density = 0.2f;
        const film::Cube print_lut = film::print_lut(65, print_args);
        int failures = 0;
        for (int y = 0; y < in.height() && failures < 6; ++y)
            for (int x = 0; x < in.width() && failures < 6; ++x) {
                Rgba source;
                std::copy(in.pixel(x, y), in.pixel(x, y) + 4, source.begin());
                const Rgba expected = reference(source, negative, print, print_lut);
                for (int c = 0; c < 4; ++c)
                    if (!(std::fabs(out.pixel(x, y)[c] - expected[c]) <= 1e-3f) && failures++ < 6)
                        ADD_FAILURE() << what << " at (" << x << ", " << y << ") channel " << c << ": "
                                      << out.pixel(x, y)[c] << ", reference " << expected[c];
            }
    }

    std::shared_ptr<platform::User> user;
};

TEST_F(PrintPagesRender, ChosenProfilesAndColourHeadRenderAsTheReferencesSay) {
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    choose(*instance);
    const testhost::FloatImage in = source_picture();
    const testhost::FloatImage out = render(*instance, in);
    const State state = state_of(*instance);
    ASSERT_TRUE(state.film.profile.is_exist);
    ASSERT_TRUE(state.print_options.print_media.profile.is_exist);
    expect_reference(out, in, state, "first revision");
    EXPECT_GT(max_difference(out, packed(in), in.bounds(), in.bounds()), 0.1f);

    // A download brings a new revision of the stock's file; the instance refills its lists and the
    // next frame reads the new file.
    StandInBundle bundle;
    TempDir staging;
    const std::string staged_user = staging.path() + "/" + fs::relative(user->get_user_folder(), user_dir.path()).string();
    write_stock(staged_user + stock.local_path, 150);
    ScopedEnv installation("QUENATIX_INSTALLATION_PATH", bundle.installation_path().c_str());
    ScopedEnv from("QUENATIX_STAND_IN_COPY_FROM", staging.path().c_str());
    ScopedEnv to("QUENATIX_STAND_IN_COPY_TO", user_dir.path().c_str());
    ASSERT_TRUE(instance->press_button(film_params::download_button));
    ASSERT_EQ(bundle.runs().size(), 1u);
    EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;

    clear_profile_caches();
    const testhost::FloatImage updated = render(*instance, in);
    expect_reference(updated, in, state_of(*instance), "downloaded revision");
    EXPECT_GT(max_difference(updated, packed(out), in.bounds(), in.bounds()), 0.05f);
}

} // namespace
} // namespace quenatix::test
