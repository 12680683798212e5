// The profile download through the test host: the stand-in program takes the place of the download
// application and copies a prepared user folder over the effect's, as a download would; the pages
// refill their choices afterwards, keeping a value that is still listed and replacing one that is not.
#include <filesystem>

#include "../launcher/stand_in.h"
#include "print_pages_fixture.h"

namespace quenatix::test {
namespace {

namespace fs = std::filesystem;
using Options = std::vector<std::pair<std::string, std::string>>;

class ProfileDownload : public PrintPagesTest {
protected:
    void SetUp() override {
        PrintPagesTest::SetUp();
        instance = create();
        ASSERT_NE(instance, nullptr);
    }

    // Prepares the catalogues that the next download brings, in a user folder of the same name elsewhere.
    void stage(const std::vector<StoredRow>& films, const std::vector<StoredRow>& prints) {
        staging = std::make_unique<TempDir>();
        ScopedEnv local("QUENATIX_USER_LOCAL", staging->path().c_str());
        const auto staged = container();
        add_rows(*staged->get_film_storage(), films);
        add_rows(*staged->get_print_storage(), prints);
    }

    // Presses a download button with the stand-in installed; it copies the staged folder, if any.
    void download(const std::string& button) {
        StandInBundle bundle;
        ScopedEnv installation("QUENATIX_INSTALLATION_PATH", bundle.installation_path().c_str());
        ScopedEnv from("QUENATIX_STAND_IN_COPY_FROM", staging ? staging->path().c_str() : nullptr);
        ScopedEnv to("QUENATIX_STAND_IN_COPY_TO", user_dir.path().c_str());
        ASSERT_TRUE(instance->press_button(button));
        const std::vector<StandInRun> runs = bundle.runs();
        ASSERT_EQ(runs.size(), 1u);
        // the print list is on this page: no switch that leaves print media out
        EXPECT_EQ(std::find(runs[0].arguments.begin(), runs[0].arguments.end(), "--disable-print-media"),
                  runs[0].arguments.end());
        EXPECT_EQ(runs[0].arguments.at(2), film_stock_id);
        EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
    }

    std::unique_ptr<TempDir> staging;
    std::unique_ptr<testhost::Instance> instance;
};

const StoredRow eterna{"fuji-eterna-500", "Fuji Eterna 500", "/LUTs/film/eterna.xmp"};
const StoredRow vision_250d{"kodak-vision3-250d", "Kodak Vision3 250D", "/LUTs/film/250d.xmp"};
const StoredRow print_p{"print-p", "Print P", "/LUTs/print/p.xmp"};
const StoredRow print_q{"print-q", "Print Q", "/LUTs/print/q.xmp"};

TEST_F(ProfileDownload, DownloadsRefillBothChoices) {
    const std::string empty_line = "Profiles db is empty: user container path: " + container()->get_film_lut_folder(false);
    // A download that brings nothing leaves the one "Update Profiles" option.
    download(film_params::download_button);
    EXPECT_EQ(options(*instance, film_params::profile_list), (Options{{"update_profiles", "Update Profiles"}}));
    EXPECT_EQ(log_lines(empty_line), 2);
    EXPECT_FALSE(param(*instance, print_params::download_button).secret);

    // The next brings profiles: both choices fill, both buttons hide, the film choice is enabled.
    stage({eterna, vision_250d}, {print_p, print_q});
    download(print_params::download_button);
    EXPECT_EQ(options(*instance, film_params::profile_list),
              (Options{{"fuji-eterna-500", "Fuji Eterna 500"}, {"kodak-vision3-250d", "Kodak Vision3 250D"}}));
    EXPECT_TRUE(param(*instance, film_params::profile_list).enabled);
    EXPECT_EQ(param(*instance, film_params::profile_list).default_text, "kodak-vision3-250d");
    EXPECT_EQ(instance->get_string(film_params::profile_list).value(), "kodak-vision3-250d");
    EXPECT_TRUE(param(*instance, film_params::download_button).secret);
    EXPECT_EQ(options(*instance, print_params::profile_list),
              (Options{{"linear", "Linear"},
                       {"cineon:film-log", "Cineon Film Log"},
                       {"print-p", "Print P"},
                       {"print-q", "Print Q"},
                       {"kodak:endura-glossy:paper", "Kodak Endura Glossy Paper"}}));
    EXPECT_TRUE(param(*instance, print_params::download_button).secret);
    EXPECT_EQ(log_lines(empty_line), 2);

    // Values still listed are kept; a print profile that left the store falls back to the first medium.
    ASSERT_TRUE(instance->set_string(film_params::profile_list, "fuji-eterna-500"));
    ASSERT_TRUE(instance->set_string(print_params::profile_list, "print-p"));
    EXPECT_TRUE(param(*instance, print_params::target_white).enabled);
    stage({eterna}, {print_q});
    // (the copy overwrites the catalogue files: rows of the earlier download go with them)
    download(film_params::download_button);
    EXPECT_EQ(options(*instance, film_params::profile_list), (Options{{"fuji-eterna-500", "Fuji Eterna 500"}}));
    EXPECT_EQ(instance->get_string(film_params::profile_list).value(), "fuji-eterna-500");
    EXPECT_EQ(instance->get_string(print_params::profile_list).value(), "linear");
    EXPECT_FALSE(param(*instance, print_params::target_white).enabled);
    ASSERT_TRUE(instance->set_string(print_params::profile_list, "print-q"));
    EXPECT_TRUE(param(*instance, print_params::target_white).enabled);
    // the default stock, found once, stays the default
    EXPECT_EQ(param(*instance, film_params::profile_list).default_text, "kodak-vision3-250d");
}

} // namespace
} // namespace quenatix::test
