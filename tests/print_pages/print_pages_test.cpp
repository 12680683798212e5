// The film profile and film print pages through the test host: what each flags word declares, the
// choices filled from empty and from stored catalogues, the reactions to edits (print medium and
// "Target White", the colour-head gang, the film choice), the state written before a render, the
// binding of the chosen profiles, and "Disable All Tools".
#include <filesystem>
#include <functional>
#include <optional>

#include "print_pages_fixture.h"

namespace quenatix::test {
namespace {

using Options = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Linear search over the declared parameters by name; returns a pointer into the vector passed in,
// so the pointer is only usable while that vector lives. It gives the first match, and nullptr
// when the name was not declared in this context, which the tests use to prove absence.
const testhost::ParamInfo* find_info(const std::vector<testhost::ParamInfo>& params, const std::string& name) {
    for (const testhost::ParamInfo& info : params)
        if (info.name == name) return &info;
    return nullptr;
}

// Expected children of each page in declaration order; the test compares whole vectors with
// EXPECT_EQ, so a reordering of the declared rows fails just as a missing row does.
const Names film_page{"profileList", "filmDownloadButton", "indexISO", "profileEnabled"};
const Names developer_page{"developerContrastGain", "developerContrastBase", "developerContrastColor",
                           "developerColorBoost", "developerEnabled"};
// The print page is checked in two parts: only the film stock plugin's page starts with these list
// rows, while both plugins share the correction rows that follow.
const Names print_list_rows{"printProfileList", "printDownloadButton", "printIndexISO", "printProfileHash"};
const Names print_rows{"printCorrectionExposure",     "printCorrectionContrast", "printCorrectionColorDensity",
                       "printCorrectionSaturation",   "printCorrectionFilmEmulation", "printCorrectionEnabled"};
// Ten rows: the three filter sliders, the gang switch, three tone sliders, preserve exposure,
// impact and the page's own enable switch.
const Names color_head_page{"slideColorHeadYellow", "slideColorHeadMagenta", "slideColorHeadCyan",
                            "colorHeadGang",        "colorHeadShadowsHue",   "colorHeadMidtonesHue",
                            "colorHeadHighlightsHue", "colorHeadPreserveExposure", "colorHeadImpact",
                            "colorHeadEnabled"};

// Takes the first list by value so the copy can be extended and returned; b's rows follow a's,
// e.g. the 4 list rows plus the 6 correction rows give the 10 children expected on the film stock
// print page.
Names joined(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// For each plugin, each of the four page names must either exist with exactly the listed children
// or not be declared at all.
TEST_F(PrintPagesTest, PagesFollowTheFlagsWord) {
    // Loads the second bundle so that print_correction_id can be found; the call's result tests
    // false when loading succeeds.
    ASSERT_FALSE(host->load_bundle(QUENATIX_PRINT_CORRECTION_BUNDLE));
    struct Case {
        const char* plugin;
        // page name -> children; pages not named must not exist
        std::vector<std::pair<std::string, Names>> pages;
    };
    // The print correction plugin declares no developer page and no print list rows, so it has
    // three entries and a shorter print page.
    const Case cases[] = {
        {film_stock_id,
         {{"profilesGroup", film_page},
          {"developerGroup", developer_page},
          {"printCorrectionGroup", joined(print_list_rows, print_rows)},
          {"colorHeadGroup", color_head_page}}},
        {print_correction_id,
         {{"profilesGroup", film_page}, {"printCorrectionGroup", print_rows}, {"colorHeadGroup", color_head_page}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        const testhost::Plugin* plugin = host->find_plugin(c.plugin);
        ASSERT_NE(plugin, nullptr);
        const auto params = plugin->context_params(kOfxImageEffectContextFilter);
        // Iterates the fixed list of all four page names rather than c.pages, so a page left out
        // of a case is checked for absence instead of being skipped.
        for (const char* page : {"profilesGroup", "developerGroup", "printCorrectionGroup", "colorHeadGroup"}) {
            const testhost::ParamInfo* info = find_info(params, page);
            const auto expected = std::find_if(c.pages.begin(), c.pages.end(),
                                               [&](const auto& entry) { return entry.first == page; });
            if (expected == c.pages.end()) {
                EXPECT_EQ(info, nullptr) << page;
                continue;
            }
            ASSERT_NE(info, nullptr) << page;
            // Besides the page's child list, each named child must be declared itself, so a page
            // cannot name a row that has no parameter.
            EXPECT_EQ(info->children, expected->second) << page;
            for (const std::string& child : expected->second) EXPECT_NE(find_info(params, child), nullptr) << child;
        }
    }
}

// Checks every declared attribute of the film stock plugin's sliders, switches, choices, buttons,
// hidden hash and pages against fixed tables.
TEST_F(PrintPagesTest, DeclarationsOfTheParameters) {
    ASSERT_FALSE(host->load_bundle(QUENATIX_PRINT_CORRECTION_BUNDLE));
    const auto params = host->find_plugin(film_stock_id)->context_params(kOfxImageEffectContextFilter);
    struct Slider {
        const char* name;
        const char* label;
        const char* hint;
        double default_value, min, max, increment;
    };
    // Columns are name, label (also expected as the long label), hint, default, min, max and
    // increment; min and max are also expected as the display range.
    const Slider sliders[] = {
        {"printIndexISO", "Target White", "Target White", 0, -2, 2, 0.01},
        {"printCorrectionExposure", "Exposure (Ev)", "Apply film positive slide Exposure correction", 0, -3, 3, 0.01},
        {"printCorrectionContrast", "Tonal Contrast", "Apply film positive slide Contrast correction", 0, -50, 50, 1},
        {"printCorrectionColorDensity", "Color Density", "Apply film positive slide Color Density correction", 0, -100,
         100, 1},
        {"printCorrectionSaturation", "Saturation", "Apply film saturation correction", 100, 0, 100, 1},
        {"slideColorHeadYellow", "Yellow - Blue", "Apply Yellow Filter", 0, -50, 50, 1},
        {"slideColorHeadMagenta", "Magenta - Green", "Apply Magenta Filter", 0, -50, 50, 1},
        {"slideColorHeadCyan", "Cyan - Red", "Apply Cyan Filter", 0, -50, 50, 1},
        {"colorHeadShadowsHue", "Shadows Tone", "Shadow Tone", 0, -100, 100, 1},
        {"colorHeadMidtonesHue", "Midtones Tone", "Midtones Tone", 0, -100, 100, 1},
        {"colorHeadHighlightsHue", "Highlights Tone", "Highlight Tone", 0, -100, 100, 1},
        {"colorHeadPreserveExposure", "Preserve Exposure", "Preserve Exposure", 100, 0, 100, 1},
        {"colorHeadImpact", "Impact", "CH Impact", 100, 0, 100, 1},
        {"indexISO", "Push/Pull (Ev)", "Apply Film Pull/Push Correction", 0, -2, 2, 0.01},
        // a tenth as a float holds it
        {"developerContrastGain", "Contrast Boost", "Contrast Boost", 0, -100, 100, double(0.1f)},
        {"developerContrastBase", "Gamma Correction", "Gamma Correction", 0, -50, 50, double(0.1f)},
        {"developerContrastColor", "Color Separation", "Color Separation", 100, 0, 100, double(0.1f)},
        {"developerColorBoost", "Color Boost", "Color Boost", 0, -100, 100, double(0.1f)},
    };
    // Each row is traced by name, so a failure reports which slider differs.
    for (const Slider& s : sliders) {
        SCOPED_TRACE(s.name);
        const testhost::ParamInfo* p = find_info(params, s.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, kOfxParamTypeDouble);
        EXPECT_EQ(p->label, s.label);
        EXPECT_EQ(p->long_label, s.label);
        EXPECT_EQ(p->hint, s.hint);
        // Defaults and ranges are held as vectors with one entry per dimension, so each scalar is
        // wrapped in a one-element vector before comparing.
        EXPECT_EQ(p->default_value, std::vector<double>{s.default_value});
        EXPECT_EQ(p->min, std::vector<double>{s.min});
        EXPECT_EQ(p->max, std::vector<double>{s.max});
        EXPECT_EQ(p->display_min, std::vector<double>{s.min});
        EXPECT_EQ(p->display_max, std::vector<double>{s.max});
        // Exact comparison: the developer rows expect the float tenth widened to double, about
        // 0.10000000149, so a plain 0.1 declaration would not match.
        EXPECT_EQ(p->increment, s.increment);
        EXPECT_EQ(p->double_type, kOfxParamDoubleTypeScale);
        EXPECT_TRUE(p->evaluate_on_change);
        EXPECT_TRUE(p->animates);
    }

    struct Switch {
        const char* plugin;
        const char* name;
        bool default_value;
        const char* label;
        const char* long_label;
        // the colour head's switch leaves animation to the host
        std::optional<bool> animates;
    };
    // Rows with std::nullopt in the last column skip the animation check; the rest expect the
    // switch not to animate.
    const Switch switches[] = {
        {film_stock_id, "printCorrectionFilmEmulation", false, "Analogue Range Limiter", "Analogue Range Limiter", false},
        {film_stock_id, "printCorrectionEnabled", true, "Enabled", "Enabled", false},
        {film_stock_id, "colorHeadGang", false, "Gang", "Gang Filters", false},
        // on by default only with the main flag's bit
        {film_stock_id, "colorHeadEnabled", false, "Enabled", "Enable Color Head", std::nullopt},
        {print_correction_id, "colorHeadEnabled", true, "Enabled", "Enable Color Head", std::nullopt},
        {film_stock_id, "profileEnabled", true, "Enabled", "Enabled", false},
        {print_correction_id, "profileEnabled", true, "Enabled", "Enabled", false},
        {film_stock_id, "developerEnabled", false, "Enabled", "Enabled", false},
    };
    // Each switch is looked up in its own plugin's parameters, because one name can differ per
    // plugin: colorHeadEnabled defaults off for the film stock and on for the print correction
    // plugin.
    for (const Switch& s : switches) {
        SCOPED_TRACE(std::string(s.plugin) + " " + s.name);
        const auto own = host->find_plugin(s.plugin)->context_params(kOfxImageEffectContextFilter);
        const testhost::ParamInfo* p = find_info(own, s.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, kOfxParamTypeBoolean);
        // A boolean default is held as a one-element double vector, 1.0 for true and 0.0 for
        // false.
        EXPECT_EQ(p->default_value, std::vector<double>{s.default_value ? 1.0 : 0.0});
        EXPECT_EQ(p->label, s.label);
        EXPECT_EQ(p->short_label, s.label);
        EXPECT_EQ(p->long_label, s.long_label);
        // Only compared when the table gives a value.
        if (s.animates) EXPECT_EQ(p->animates, *s.animates);
        EXPECT_TRUE(p->evaluate_on_change);
    }

    // The choices get their options per instance; the buttons and the hash start hidden.
    for (const char* name : {"profileList", "printProfileList"}) {
        // Both choices are string choices labelled "Profile", not animated, with the script name
        // equal to the parameter name.
        SCOPED_TRACE(name);
        const testhost::ParamInfo* p = find_info(params, name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, kOfxParamTypeStrChoice);
        EXPECT_EQ(p->label, "Profile");
        EXPECT_TRUE(p->options.empty());
        EXPECT_FALSE(p->animates);
        EXPECT_EQ(p->script_name, name);
    }
    // The two choices differ only in their hints.
    EXPECT_EQ(find_info(params, "profileList")->hint, "Choose Film Profile");
    EXPECT_EQ(find_info(params, "printProfileList")->hint, "Choose Print Profile");
    // Both download buttons start hidden; the per-instance tests below show or hide them depending
    // on the stores.
    for (const char* name : {"filmDownloadButton", "printDownloadButton"}) {
        const testhost::ParamInfo* p = find_info(params, name);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->type, kOfxParamTypePushButton);
        EXPECT_EQ(p->label, "Download Profiles");
        EXPECT_TRUE(p->secret) << name;
    }
    // An integer hidden from the user, not animated, starting at 0.
    const testhost::ParamInfo* hash = find_info(params, "printProfileHash");
    ASSERT_NE(hash, nullptr);
    EXPECT_EQ(hash->type, kOfxParamTypeInteger);
    EXPECT_EQ(hash->label, "Current Print Hash");
    EXPECT_TRUE(hash->secret);
    EXPECT_FALSE(hash->animates);
    EXPECT_EQ(hash->default_value, std::vector<double>{0});

    // Pages carry separate short and long labels; the developer and colour head pages are the ones
    // where they differ from the label.
    struct Page {
        const char* name;
        const char* label;
        const char* short_label;
        const char* long_label;
        const char* hint;
    };
    for (const Page& page : {Page{"profilesGroup", "Film", "Film", "Film", "Quenatix Film Profiles"},
                             Page{"developerGroup", "Film Developer", "Developer", "Film Developer Preparation",
                                  "Film Developer Preparation"},
                             Page{"printCorrectionGroup", "Print", "Print", "Print", "Print Options"},
                             Page{"colorHeadGroup", "Color Head", "YMC CH", "Color Head", "YMC Color Head"}}) {
        SCOPED_TRACE(page.name);
        const testhost::ParamInfo* p = find_info(params, page.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->type, kOfxParamTypePage);
        EXPECT_EQ(p->label, page.label);
        EXPECT_EQ(p->short_label, page.short_label);
        EXPECT_EQ(p->long_label, page.long_label);
        EXPECT_EQ(p->hint, page.hint);
    }
}

// With no stored profiles, the film choice holds a single disabled placeholder and the print
// choice still offers the built-in media, with both download buttons shown.
TEST_F(PrintPagesTest, EmptyStoresOfferTheBuiltInMediaAndTheDownload) {
    // The folder is read before the instance is created so the expected log line can be matched
    // word for word; exactly one such line is expected.
    const std::string film_folder = container()->get_film_lut_folder(false);
    const std::string empty_line = "Profiles db is empty: user container path: " + film_folder;
    const auto instance = create();
    ASSERT_NE(instance, nullptr);

    // The placeholder key also becomes the choice's default text.
    EXPECT_EQ(options(*instance, film_params::profile_list), (Options{{"update_profiles", "Update Profiles"}}));
    const testhost::ParamInfo film = param(*instance, film_params::profile_list);
    EXPECT_FALSE(film.enabled);
    EXPECT_EQ(film.hint, "Check updates to download profiles");
    EXPECT_EQ(film.default_text, "update_profiles");
    EXPECT_FALSE(param(*instance, film_params::download_button).secret);
    EXPECT_EQ(log_lines(empty_line), 1);

    // Built-in media in order: linear first, Cineon, and the paper last; stored prints are placed
    // between Cineon and the paper when present.
    EXPECT_EQ(options(*instance, print_params::profile_list),
              (Options{{"linear", "Linear"},
                       {"cineon:film-log", "Cineon Film Log"},
                       {"kodak:endura-glossy:paper", "Kodak Endura Glossy Paper"}}));
    const testhost::ParamInfo print = param(*instance, print_params::profile_list);
    // Linear is both the default and the current value.
    EXPECT_EQ(print.default_text, "linear");
    EXPECT_EQ(instance->get_string(print_params::profile_list).value(), "linear");
    // With linear chosen, Target White starts disabled.
    EXPECT_FALSE(param(*instance, print_params::target_white).enabled);
    EXPECT_FALSE(param(*instance, print_params::download_button).secret);

    // Nothing to bind: the film reference names no file; the linear medium brings its flags.
    const State state = refreshed(*instance);
    // No film is bound: no file, an empty local path.
    EXPECT_FALSE(state.film.profile.is_exist);
    EXPECT_EQ(state.film.profile.local_path, "");
    EXPECT_EQ(state.print_options.print_media.profile.id, "linear");
    EXPECT_FALSE(state.print_options.print_media.profile.is_exist);
    // Contrast with a stored print medium below, which yields compensate_paper true and normalize
    // false.
    EXPECT_TRUE(state.film.profile.normalize);
    EXPECT_FALSE(state.film.compensate_paper);
}

// Writes three film rows and two print rows into the user's stores and creates an empty file for
// each before creating the instance, so the choices are filled from these rows and the bound
// profiles can report is_exist.
class StoredProfilesTest : public PrintPagesTest {
protected:
    void SetUp() override {
        PrintPagesTest::SetUp();
        // Kept so tests can build expected full paths from the user folder.
        user = container();
        add_rows(*user->get_film_storage(), films);
        add_rows(*user->get_print_storage(), prints);
        // Files go under the user folder at each row's local path; creation comes last so the
        // instance sees the rows and files.
        for (const StoredRow& row : films) touch(row.local_path);
        for (const StoredRow& row : prints) touch(row.local_path);
        instance = create();
        ASSERT_NE(instance, nullptr);
    }

    // Appends the row's local path, which begins with a slash, to the user folder, creates any
    // missing folders and writes an empty file.
    void touch(const std::string& local_path) const {
        const std::string path = user->get_user_folder() + local_path;
        fs::create_directories(fs::path(path).parent_path());
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }

    // The rows' order here is the order the film choice shows them.
    const std::vector<StoredRow> films{{"fuji-eterna-500", "Fuji Eterna 500", "/LUTs/film/eterna.xmp"},
                                       {"kodak-vision3-250d", "Kodak Vision3 250D", "/LUTs/film/250d.xmp"},
                                       {"kodak-vision3-500t", "Kodak Vision3 500T", "/LUTs/film/500t.xmp"}};
    // Stored print rows, expected between the built-in Cineon and paper options.
    const std::vector<StoredRow> prints{{"print-p", "Print P", "/LUTs/print/p.xmp"},
                                        {"print-q", "Print Q", "/LUTs/print/q.xmp"}};
    std::shared_ptr<platform::User> user;
    std::unique_ptr<testhost::Instance> instance;
};

// Stored rows fill both choices, the film choice becomes enabled, and both download buttons are
// hidden.
TEST_F(StoredProfilesTest, StoredProfilesFillBothChoices) {
    EXPECT_EQ(options(*instance, film_params::profile_list),
              (Options{{"fuji-eterna-500", "Fuji Eterna 500"},
                       {"kodak-vision3-250d", "Kodak Vision3 250D"},
                       {"kodak-vision3-500t", "Kodak Vision3 500T"}}));
    const testhost::ParamInfo film = param(*instance, film_params::profile_list);
    EXPECT_TRUE(film.enabled);
    // The default is the second stored row, kodak-vision3-250d, not the first; the current value
    // matches it.
    EXPECT_EQ(film.default_text, "kodak-vision3-250d");
    EXPECT_EQ(instance->get_string(film_params::profile_list).value(), "kodak-vision3-250d");
    EXPECT_TRUE(param(*instance, film_params::download_button).secret);

    EXPECT_EQ(options(*instance, print_params::profile_list),
              (Options{{"linear", "Linear"},
                       {"cineon:film-log", "Cineon Film Log"},
                       {"print-p", "Print P"},
                       {"print-q", "Print Q"},
                       {"kodak:endura-glossy:paper", "Kodak Endura Glossy Paper"}}));
    // Stored prints do not change the print selection: it stays linear.
    EXPECT_EQ(instance->get_string(print_params::profile_list).value(), "linear");
    EXPECT_TRUE(param(*instance, print_params::download_button).secret);

    // The default stock is bound with its file.
    const State state = refreshed(*instance);
    EXPECT_EQ(state.film.profile.id, "kodak-vision3-250d");
    EXPECT_EQ(state.film.profile.local_path, "/LUTs/film/250d.xmp");
    EXPECT_TRUE(state.film.profile.is_exist);
    EXPECT_EQ(state.film.profile.get_path(), user->get_user_folder() + "/LUTs/film/250d.xmp");
}

// User picks of a stored film and a stored print are carried into the state with their paths and
// existence.
TEST_F(StoredProfilesTest, ChosenProfilesAreBoundIntoTheState) {
    ASSERT_TRUE(instance->set_string(film_params::profile_list, "fuji-eterna-500"));
    ASSERT_TRUE(instance->set_string(print_params::profile_list, "print-q"));
    const State state = refreshed(*instance);
    EXPECT_EQ(state.film.profile.id, "fuji-eterna-500");
    EXPECT_EQ(state.film.profile.local_path, "/LUTs/film/eterna.xmp");
    EXPECT_TRUE(state.film.profile.is_exist);
    // Held by reference to the state's print profile record.
    const states::CLutFile& print = state.print_options.print_media.profile;
    EXPECT_EQ(print.id, "print-q");
    EXPECT_EQ(print.local_path, "/LUTs/print/q.xmp");
    EXPECT_EQ(print.get_path(), user->get_user_folder() + "/LUTs/print/q.xmp");
    EXPECT_TRUE(print.is_exist);
    // the stored medium's flags
    EXPECT_TRUE(state.film.compensate_paper);
    // A stored medium clears normalize and leaves the Cineon print space off.
    EXPECT_FALSE(state.film.profile.normalize);
    EXPECT_FALSE(state.print_options.cineon_print_space);

    // Cineon has no file to bind, so is_exist is false, and it sets the Cineon print space
    // instead.
    ASSERT_TRUE(instance->set_string(print_params::profile_list, "cineon:film-log"));
    const State cineon = refreshed(*instance);
    EXPECT_EQ(cineon.print_options.print_media.profile.id, "cineon:film-log");
    EXPECT_FALSE(cineon.print_options.print_media.profile.is_exist);
    EXPECT_TRUE(cineon.print_options.cineon_print_space);
}

// A host without animation answers "delete all keys" with an error: the film choice is still set at
// creation and follows the user's pick.
TEST_F(StoredProfilesTest, HostWithoutAnimationStillSetsAndChangesTheFilmChoice) {
    // The instance is destroyed before the host that created it is replaced.
    instance.reset();
    testhost::HostOptions options;
    // With delete_keys false the host answers "delete all keys" with an error.
    options.delete_keys = false;
    host = std::make_unique<testhost::Host>(options);
    // The bundle is loaded again into the new host before an instance can be created.
    ASSERT_FALSE(host->load_bundle(bundle_path()));
    instance = create();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->get_string(film_params::profile_list).value(), "kodak-vision3-250d");
    // The result is either an error, read through error(), or the OFX status the instance
    // returned.
    const auto status = instance->set_string(film_params::profile_list, "fuji-eterna-500");
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(*status, kOfxStatOK);
    // The streamed message is only evaluated on failure, so front() is read only when the message
    // list is not empty.
    EXPECT_TRUE(host->messages().empty()) << host->messages().front().text;
    EXPECT_EQ(refreshed(*instance).film.profile.id, "fuji-eterna-500");
}

// Each step sets Target White as a non-user edit, then picks a medium as the user, and checks
// whether the slider is enabled, its value, and the state's iso index.
TEST_F(StoredProfilesTest, PickingAMediumSetsTargetWhite) {
    struct Step {
        const char* name;
        // "Target White" set by the host before the pick
        double before;
        const char* medium;
        bool enabled;
        double after;
    };
    // Print profiles enable the slider and reset it to 0; the paper and Cineon disable it and keep
    // the value set before, e.g. 0.75 stays 0.75.
    const Step steps[] = {
        {"a print profile enables it and resets it", 1.25, "print-p", true, 0.0},
        {"the paper disables it and leaves its value", 0.75, "kodak:endura-glossy:paper", false, 0.75},
        {"another print profile resets it again", -1.5, "print-q", true, 0.0},
        {"Cineon disables it", 0.5, "cineon:film-log", false, 0.5},
    };
    // An edit with reason kOfxChangePluginEdited instead of the default reason the setters use
    // without this argument.
    const testhost::Change host_edit{kOfxChangePluginEdited, std::nullopt};
    const std::string change_line = "Print Film profile[print-q] is changed";
    // Counted before the steps so only new lines are measured; the single extra line comes from
    // the user's pick of print-q in the third step.
    const int lines_before = log_lines(change_line);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(instance->set_double(print_params::target_white, s.before, host_edit));
        ASSERT_TRUE(instance->set_string(print_params::profile_list, s.medium));
        EXPECT_EQ(param(*instance, print_params::target_white).enabled, s.enabled);
        EXPECT_EQ(instance->get_double(print_params::target_white).value(), s.after);
        // The state's iso index follows the parameter's value, compared as float.
        EXPECT_FLOAT_EQ(refreshed(*instance).print_options.print_media.iso_index, static_cast<float>(s.after));
    }
    // A pick the host makes is not a user's: nothing follows it.
    ASSERT_TRUE(instance->set_string(print_params::profile_list, "print-p", host_edit));
    // After Cineon left the slider disabled, a non-user pick of a print profile does not enable it
    // again.
    EXPECT_FALSE(param(*instance, print_params::target_white).enabled);
    EXPECT_EQ(log_lines(change_line), lines_before + 1);
}

// With the gang on, a user edit of any one filter copies its value to the other two; switching the
// gang on zeroes all three and switching it off keeps their values.
TEST_F(PrintPagesTest, ColourHeadGang) {
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    // (a colour head switched off renders with its default record)
    ASSERT_TRUE(instance->set_bool(print_params::color_head_enabled, true));
    struct Step {
        const char* name;
        std::function<void(testhost::Instance&)> edit;
        double yellow, magenta, cyan;
    };
    const testhost::Change host_edit{kOfxChangePluginEdited, std::nullopt};
    // Steps run in order on one instance, so each expected triple builds on the previous step,
    // e.g. yellow 3 set as a non-user edit leaves magenta and cyan at the 20 cyan set before.
    const Step steps[] = {
        {"gang off: one slider moves alone", [](testhost::Instance& i) { i.set_double(print_params::yellow, 12); }, 12,
         0, 0},
        {"switching the gang on zeroes all three", [](testhost::Instance& i) { i.set_bool(print_params::gang, true); },
         0, 0, 0},
        {"yellow leads", [](testhost::Instance& i) { i.set_double(print_params::yellow, 12); }, 12, 12, 12},
        {"magenta leads", [](testhost::Instance& i) { i.set_double(print_params::magenta, -7); }, -7, -7, -7},
        {"cyan leads", [](testhost::Instance& i) { i.set_double(print_params::cyan, 20); }, 20, 20, 20},
        {"a value the host sets is not ganged",
         [&](testhost::Instance& i) { i.set_double(print_params::yellow, 3, host_edit); }, 3, 20, 20},
        {"switching the gang off keeps the values", [](testhost::Instance& i) { i.set_bool(print_params::gang, false); },
         3, 20, 20},
        {"and the sliders move alone again", [](testhost::Instance& i) { i.set_double(print_params::cyan, -4); }, 3, 20,
         -4},
    };
    // Both the parameters and the state built for a render are checked, so a ganged value must
    // also reach the colour head record.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.edit(*instance);
        EXPECT_EQ(instance->get_double(print_params::yellow).value(), s.yellow);
        EXPECT_EQ(instance->get_double(print_params::magenta).value(), s.magenta);
        EXPECT_EQ(instance->get_double(print_params::cyan).value(), s.cyan);
        const State state = refreshed(*instance);
        // The state holds floats, so the expected doubles are narrowed before comparing.
        EXPECT_EQ(state.print_options.color_head.yellow.value, static_cast<float>(s.yellow));
        EXPECT_EQ(state.print_options.color_head.magenta.value, static_cast<float>(s.magenta));
        EXPECT_EQ(state.print_options.color_head.cyan.value, static_cast<float>(s.cyan));
    }
}

// Every slider's animated value and every switch reach their fields in the state built for a
// render at a given frame.
TEST_F(PrintPagesTest, SlidersAndSwitchesReachTheStateAtTheRenderTime) {
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    struct Row {
        const char* name;
        double value;
        std::function<float(const State&)> field;
    };
    // Each row pairs a parameter with the state field it should fill and a value distinct from 0.
    const Row rows[] = {
        {"printCorrectionExposure", 1.5, [](const State& s) { return s.print_options.exposure; }},
        {"printCorrectionContrast", -20, [](const State& s) { return s.print_options.tonal_contrast.value; }},
        {"printCorrectionColorDensity", 35, [](const State& s) { return s.print_options.color_density.value; }},
        {"printCorrectionSaturation", 60, [](const State& s) { return s.print_options.saturation.value; }},
        {"printIndexISO", -0.25, [](const State& s) { return s.print_options.print_media.iso_index; }},
        {"colorHeadShadowsHue", -30, [](const State& s) { return s.print_options.toning.shadows.value; }},
        {"colorHeadMidtonesHue", 45, [](const State& s) { return s.print_options.toning.midtones.value; }},
        {"colorHeadHighlightsHue", 70, [](const State& s) { return s.print_options.toning.highlights.value; }},
        {"colorHeadPreserveExposure", 40, [](const State& s) { return s.print_options.color_head.preserve_exposure.value; }},
        {"colorHeadImpact", 55, [](const State& s) { return s.print_options.color_head.blending.opacity.value; }},
        {"indexISO", 0.75, [](const State& s) { return s.film.iso_index; }},
        {"developerContrastGain", 12.5, [](const State& s) { return s.input.developer.contrast.value; }},
        {"developerContrastBase", -8, [](const State& s) { return s.input.developer.midtone_point.value; }},
        {"developerContrastColor", 66, [](const State& s) { return s.input.developer.color_contrast.value; }},
        {"developerColorBoost", 17, [](const State& s) { return s.input.developer.color_boost.value; }},
    };
    // (a colour head switched off renders with its default record)
    ASSERT_TRUE(instance->set_bool(print_params::color_head_enabled, true));
    // Keys at frames 0 and 10: the state takes the value at the render's frame.
    for (const Row& r : rows) {
        // Two keys per slider: 0 at frame 0 and the row's value at frame 10.
        ASSERT_TRUE(instance->set_double_key(r.name, 0, 0)) << r.name;
        ASSERT_TRUE(instance->set_double_key(r.name, 10, r.value)) << r.name;
    }
    // The state is built at frame 10, where each field must equal the row's value.
    const State at_key = refreshed(*instance, 10);
    for (const Row& r : rows) EXPECT_EQ(r.field(at_key), static_cast<float>(r.value)) << r.name;
    const State at_start = refreshed(*instance, 0);
    // At frame 0 each field is 0 from the first key, not the declared default, e.g. saturation is
    // 0 rather than 100.
    for (const Row& r : rows) EXPECT_EQ(r.field(at_start), 0.0f) << r.name;
    // the ranges are the record's own
    EXPECT_EQ(at_key.print_options.tonal_contrast.target_max, 0.5f);
    EXPECT_EQ(at_key.input.developer.contrast.target_min, -1.0f);

    // colorHeadEnabled is listed twice because it drives both the colour head and toning records.
    struct Flag {
        const char* name;
        std::function<bool(const State&)> field;
    };
    const Flag flags[] = {
        {"printCorrectionFilmEmulation", [](const State& s) { return s.print_options.print_film_emulation; }},
        {"printCorrectionEnabled", [](const State& s) { return s.print_options.enabled; }},
        {"colorHeadGang", [](const State& s) { return s.print_options.color_head.colors_gang; }},
        {"colorHeadEnabled", [](const State& s) { return s.print_options.color_head.enabled; }},
        {"colorHeadEnabled", [](const State& s) { return s.print_options.toning.enabled; }},
        {"profileEnabled", [](const State& s) { return s.film.enabled; }},
        {"developerEnabled", [](const State& s) { return s.input.developer.enabled; }},
    };
    // Setting every switch true and then false shows each field follows its switch rather than
    // keeping a default.
    for (const bool value : {true, false}) {
        for (const Flag& f : flags) ASSERT_TRUE(instance->set_bool(f.name, value)) << f.name;
        const State state = refreshed(*instance);
        for (const Flag& f : flags) EXPECT_EQ(f.field(state), value) << f.name;
    }
}

// Film without the developer bit, the print corrections without the print list, and the colour head
// switched on by the main flag: no medium is bound and the developer record stays as it came.
TEST_F(PrintPagesTest, FlagsWordsWithoutSomeParameters) {
    // Needed to create the print correction plugin, whose declarations lack the developer sliders
    // and the print list.
    ASSERT_FALSE(host->load_bundle(QUENATIX_PRINT_CORRECTION_BUNDLE));
    const auto instance = create_of(print_correction_id);
    ASSERT_NE(instance, nullptr);
    // A parameter that was not declared gives a result that tests false.
    EXPECT_FALSE(instance->param(film_params::contrast_gain));
    EXPECT_FALSE(instance->param(print_params::profile_list));
    const State state = refreshed(*instance);
    // The print record is present and enabled even though no medium can be chosen.
    EXPECT_TRUE(state.print_options.present && state.print_options.enabled);
    EXPECT_FALSE(state.print_options.print_media.present);
    EXPECT_EQ(state.print_options.print_media.profile.id, "");
    EXPECT_TRUE(state.print_options.color_head.present);
    EXPECT_TRUE(state.print_options.color_head.enabled);
    EXPECT_TRUE(state.print_options.toning.enabled);
    EXPECT_TRUE(state.film.present && state.film.enabled);
    // A default-constructed record to compare against, showing the developer fields are left as
    // they came.
    const states::Developer defaults;
    EXPECT_FALSE(state.input.developer.present);
    EXPECT_EQ(state.input.developer.enabled, defaults.enabled);
    EXPECT_EQ(state.input.developer.contrast.value, defaults.contrast.value);
    EXPECT_EQ(state.input.developer.color_contrast.value, defaults.color_contrast.value);

    // the colour head follows its switch, toning with it
    ASSERT_TRUE(instance->set_bool(print_params::color_head_enabled, false));
    // Turning the colour head switch off turns both the colour head and toning records off.
    const State off = refreshed(*instance);
    EXPECT_FALSE(off.print_options.color_head.enabled);
    EXPECT_FALSE(off.print_options.toning.enabled);
}

// A user press of "Disable All Tools" turns off the film, developer, print and colour head
// switches while keeping the slider values.
TEST_F(PrintPagesTest, DisableAllTurnsFilmDeveloperPrintAndColourHeadOff) {
    const auto instance = create();
    ASSERT_NE(instance, nullptr);
    // These switches are turned on first so the press has them to turn off.
    for (const char* name : {"colorHeadEnabled", "developerEnabled"}) ASSERT_TRUE(instance->set_bool(name, true));
    ASSERT_TRUE(instance->set_double(print_params::exposure, 1.25));
    ASSERT_TRUE(instance->set_double(film_params::push_pull, -0.5));
    ASSERT_TRUE(instance->set_double(film_params::contrast_gain, 30));

    // not a user's press: nothing is disabled
    ASSERT_TRUE(instance->press_button(options_params::disable_all_button, {kOfxChangePluginEdited, std::nullopt}));
    // A press with reason kOfxChangePluginEdited changes nothing: the colour head stays on and the
    // print switch keeps its default of on.
    EXPECT_TRUE(refreshed(*instance).print_options.color_head.enabled);
    EXPECT_TRUE(instance->get_bool(print_params::enabled).value());

    // The default reason is used here, so this press turns the tools off.
    ASSERT_TRUE(instance->press_button(options_params::disable_all_button));
    // Read right after the press; the records' enabled flags must already be off.
    const State pressed = state_of(*instance);
    EXPECT_FALSE(pressed.print_options.enabled);
    EXPECT_FALSE(pressed.print_options.color_head.enabled);
    EXPECT_FALSE(pressed.print_options.toning.enabled);
    EXPECT_FALSE(pressed.film.enabled);
    EXPECT_FALSE(pressed.input.developer.enabled);
    for (const char* name : {"printCorrectionEnabled", "colorHeadEnabled", "profileEnabled", "developerEnabled"})
        EXPECT_FALSE(instance->get_bool(name).value()) << name;
    // the values stay
    EXPECT_EQ(instance->get_double(print_params::exposure).value(), 1.25);
    // A render's state keeps the push/pull and developer contrast values while their tools stay
    // disabled.
    const State rendered = refreshed(*instance);
    EXPECT_EQ(rendered.film.iso_index, -0.5f);
    EXPECT_EQ(rendered.input.developer.contrast.value, 30.0f);
    EXPECT_FALSE(rendered.film.enabled);
    EXPECT_FALSE(rendered.print_options.enabled);
    EXPECT_FALSE(rendered.print_options.color_head.enabled);
}

} // namespace
} // namespace quenatix::test
