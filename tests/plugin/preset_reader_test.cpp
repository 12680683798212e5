// The preset readers of the six tools over fixture folders (each folder stands for an installation):
// missing files, ids, record versions, presets that would break a render, broken files.
#include <gtest/gtest.h>

#include <functional>

#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "ofx/tool_presets.h"
#include "support/temp_dir.h"

namespace quenatix::test {
namespace {

using namespace quenatix::states::detail;
using quenatix::ofx::find_profile_repository;

// The fixture root can be pointed elsewhere, to run the table over other installations.
std::string fixture_root() {
    // An empty result from get_env falls back to the path compiled in as QUENATIX_PRESET_FIXTURES,
    // so the override is used only when it holds some text.
    const std::string forced = get_env("QUENATIX_PRESET_FIXTURES");
    return forced.empty() ? std::string(QUENATIX_PRESET_FIXTURES) : forced;
}

// Searches the whole captured log, so a check matches a message whatever its level prefix or
// position, but it cannot tell one occurrence from several.
bool has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }

// Returns the repository for List. When it is not found, it records a non-fatal failure with the
// error's message and returns an empty List, so the calling check goes on and reports its own
// mismatches instead of reading an empty result.
template <class List>
List repository() {
    const auto list = find_profile_repository<List>();
    if (!list) ADD_FAILURE() << list.error().message();
    return list ? *list : List{};
}

// Collects the ids in list order, so comparing against a vector checks both which presets survived
// reading and the order they kept from the file.
template <class List>
std::vector<std::string> ids(const List& list) {
    std::vector<std::string> result;
    for (const auto& item : list.profiles) result.push_back(item.id);
    return result;
}

// One fixture installation: the folder name under the fixture root, and the checks that run after
// all five readers have logged into that folder's own log file.
struct ReaderCase {
    const char* folder;
    // gets the folder's path and the log written while its presets were read
    std::function<void(const std::string& folder, const std::string& log)> check;
};

// FixtureInstallations runs these in array order. The log string is read before each check runs,
// so lines logged by the check's own repeated reads are not in it.
const ReaderCase reader_cases[] = {
    {"missing",
     [](const std::string& folder, const std::string& log) {
         // one information line per missing file, and a repository error naming the group
         const auto bloom = find_profile_repository<BloomProfileList>();
         // Both groups fail with the same code. The message names the group (film for bloom, dirt
         // for damage), not the tool.
         const auto damage = find_profile_repository<FilmDamageProfileList>();
         ASSERT_FALSE(bloom);
         EXPECT_EQ(bloom.error().value(), 602);
         EXPECT_EQ(bloom.error().message(), "Quenatix error: Could not find profile repository: film");
         ASSERT_FALSE(damage);
         EXPECT_EQ(damage.error().message(), "Quenatix error: Could not find profile repository: dirt");
         // The expected paths are built from the folder passed to the check, so they match only if
         // the reader joins the installation path and Contents/Resources/profiles in exactly this
         // way.
         const std::string base = folder + "/Contents/Resources/profiles/";
         // Each of the two tools has three files: the plain index and the cinematic and photo
         // category files. Each missing one must have its own line in the log.
         for (const std::string file : {"bloom/index_film.json", "bloom/index_cinematic_film.json",
                                        "bloom/index_photo_film.json", "damage/index_dirt.json",
                                        "damage/index_cinematic_dirt.json", "damage/index_photo_dirt.json"})
             EXPECT_TRUE(has(log, "Tool profile " + base + file + " has not been found")) << file << "\n" << log;
         // The other three tools have no files in this folder either, so their repositories fail
         // as well.
         EXPECT_FALSE(find_profile_repository<GrainProfileList>());
         EXPECT_FALSE(find_profile_repository<GateWeaveProfileList>());
         EXPECT_FALSE(find_profile_repository<FilmBreathProfileList>());
     }},
    {"empty_default",
     [](const std::string&, const std::string&) {
         const auto list = repository<BloomProfileList>();
         // An empty default id does not drop the list; its presets still load in file order.
         EXPECT_EQ(list.default_id, "");
         EXPECT_EQ(ids(list), (std::vector<std::string>{"a", "b"}));
         // Index 1 is preset b. Its threshold of 60 comes from the file.
         EXPECT_EQ(list.profiles.at(1).profile.bloom.thresholds.value, 60.0f);
     }},
    {"empty_id_or_name",
     [](const std::string&, const std::string& log) {
         const auto list = repository<BloomProfileList>();
         EXPECT_EQ(ids(list), (std::vector<std::string>{"kept"}));
         // kept is the only preset left, and it keeps its own falloff of 30.
         EXPECT_EQ(list.profiles.at(0).profile.falloff.value, 30.0f);
         EXPECT_TRUE(has(log, "bloom/index_film.json: preset \"no_name\" is left out: it has no id or no name")) << log;
         // For the preset with an empty id, only the start of the line is matched, so any reason
         // text after "is left out" passes.
         EXPECT_TRUE(has(log, "bloom/index_film.json: preset \"\" is left out")) << log;
         // an empty id finds nothing, as the selector offers none
         EXPECT_FALSE(list.find_item(""));
     }},
    {"duplicates",
     [](const std::string&, const std::string& log) {
         // the selector and the render both see the first of two presets with one id
         const auto list = repository<FilmBreathProfileList>();
         // The later dup is removed from profiles, not just shadowed in lookups, so the list holds
         // one dup followed by other.
         EXPECT_EQ(ids(list), (std::vector<std::string>{"dup", "other"}));
         const auto found = list.find_item("dup");
         ASSERT_TRUE(found);
         EXPECT_EQ(found->name, "First");
         // The impact values 11 and 22 tell the two presets apart; the dup that is found must
         // carry the first preset's 11.
         EXPECT_EQ(found->profile.exposure.impact.value, 11.0f);
         EXPECT_EQ(list.find_item("other")->profile.exposure.impact.value, 22.0f);
         EXPECT_TRUE(has(log, "film_breath/index_film.json: preset \"dup\" is left out: an earlier preset has the same id"))
             << log;
     }},
    {"grain_v1",
     [](const std::string&, const std::string&) {
         // members of later versions are not read, even when the file has them
         const states::Grain g = repository<GrainProfileList>().profiles.at(0).profile;
         // A default-constructed record supplies the program's values to compare against, so the
         // check does not hard-code them.
         const states::Grain defaults;
         EXPECT_EQ(g.resolution_factor.value, defaults.resolution_factor.value);
         EXPECT_EQ(g.resolution_type, 0);
         EXPECT_EQ(g.type, 0);
         EXPECT_EQ(g.amount.value, 30.0f);
         // only the value of scale comes from the file
         EXPECT_EQ(g.scale.value, 3.0f);
         EXPECT_EQ(g.scale.min, defaults.scale.min);
         EXPECT_EQ(g.scale.max, defaults.scale.max);
     }},
    {"grain_v2",
     [](const std::string&, const std::string&) {
         const states::Grain g = repository<GrainProfileList>().profiles.at(0).profile;
         // A version 2 record reads resolution_factor whole, so a min of 100 above a max of 0 is
         // kept as written, together with its target_max of 16.
         EXPECT_EQ(g.resolution_factor.value, 40.0f);
         EXPECT_EQ(g.resolution_factor.min, 100.0f);
         EXPECT_EQ(g.resolution_factor.max, 0.0f);
         EXPECT_EQ(g.resolution_factor.target_max, 16.0f);
         EXPECT_EQ(g.resolution_type, 1);
         // type is still 0 here, while grain_v3 expects 1 from its file.
         EXPECT_EQ(g.type, 0);
     }},
    {"grain_v3",
     [](const std::string&, const std::string&) {
         const states::Grain g = repository<GrainProfileList>().profiles.at(0).profile;
         // From version 3, type is read as well as resolution_type.
         EXPECT_EQ(g.resolution_type, 1);
         EXPECT_EQ(g.type, 1);
     }},
    {"damage_v1",
     [](const std::string&, const std::string&) {
         // amount jitter and freeze are not read: the record's defaults stay; period jitter is read
         const states::FilmDamage d = repository<FilmDamageProfileList>().profiles.at(0).profile;
         EXPECT_TRUE(d.amount_jitter);
         EXPECT_FALSE(d.freeze);
         EXPECT_TRUE(d.period_jitter);
         // period and length are read from a version 1 record, unlike the two flags above.
         EXPECT_EQ(d.period, 2);
         EXPECT_EQ(d.length, 60);
         ASSERT_EQ(d.damage_types.size(), 2u);
         // The kinds are matched by position. The second kind has the id scratches and takes its
         // amount of 1 from the file.
         EXPECT_EQ(d.damage_types[1].id, "scratches");
         EXPECT_EQ(d.damage_types[1].amount.value, 1.0f);
     }},
    {"damage_v2",
     [](const std::string&, const std::string&) {
         // a file without "period_jitter" turns it off
         const states::FilmDamage d = repository<FilmDamageProfileList>().profiles.at(0).profile;
         EXPECT_FALSE(d.amount_jitter);
         // freeze keeps its false default in version 2 and becomes true only in the version 3
         // case.
         EXPECT_FALSE(d.freeze);
         EXPECT_FALSE(d.period_jitter);
     }},
    {"damage_v3",
     [](const std::string&, const std::string&) {
         const states::FilmDamage d = repository<FilmDamageProfileList>().profiles.at(0).profile;
         EXPECT_FALSE(d.amount_jitter);
         EXPECT_TRUE(d.freeze);
         EXPECT_TRUE(d.period_jitter);
         // the kinds keep the program's transforms: scratches are never turned
         ASSERT_EQ(d.damage_types.size(), 2u);
         EXPECT_FALSE(d.damage_types[1].transform_flags.vary_rotation);
         EXPECT_TRUE(d.damage_types[0].transform_flags.vary_rotation);
     }},
    {"wrong_version",
     [](const std::string&, const std::string& log) {
         // The record version makes the whole file unreadable. With no other grain file, the
         // repository is not found.
         EXPECT_FALSE(find_profile_repository<GrainProfileList>());
         EXPECT_TRUE(has(log, "grain/index_film.json could not be read")) << log;
     }},
    {"version_text",
     [](const std::string&, const std::string& log) {
         // As in wrong_version, the gate weave file fails to read and no repository is returned.
         EXPECT_FALSE(find_profile_repository<GateWeaveProfileList>());
         EXPECT_TRUE(has(log, "gate_weave/index_film.json could not be read")) << log;
     }},
    {"faults",
     [](const std::string&, const std::string& log) {
         // Faulty presets are dropped one at a time, while the rest of the same file is kept.
         const auto bloom = repository<BloomProfileList>();
         EXPECT_EQ(ids(bloom), (std::vector<std::string>{"good"}));
         EXPECT_TRUE(has(log, "preset \"same_range\" is left out: \"falloff\" has the same min and max")) << log;
         // Only the start of the reason is matched for no_size.
         EXPECT_TRUE(has(log, "preset \"no_size\" is left out: \"basic_size\"")) << log;

         // a period below one frame is taken as one; a length below one, or a count too large, drops the preset
         const auto breath = repository<FilmBreathProfileList>();
         EXPECT_EQ(ids(breath), (std::vector<std::string>{"zero_period"}));
         // zero_period survives with its period raised to one.
         EXPECT_EQ(breath.profiles.at(0).profile.period, 1);
         EXPECT_TRUE(has(log, "film_breath/index_film.json: preset \"no_length\" is left out: \"length\"")) << log;
         EXPECT_TRUE(has(log, "preset \"huge_period\" is left out: \"period\"")) << log;

         const auto weave = repository<GateWeaveProfileList>();
         EXPECT_EQ(ids(weave), (std::vector<std::string>{"zero_period"}));
         EXPECT_EQ(weave.profiles.at(0).profile.period, 1);
         // A ranged value whose min equals its max drops a gate weave preset, just as it does for
         // bloom.
         EXPECT_TRUE(has(log, "preset \"flat\" is left out: \"impact\" has the same min and max")) << log;

         const auto grain = repository<GrainProfileList>();
         EXPECT_EQ(ids(grain), (std::vector<std::string>{"fine"}));
         // Each dropped grain preset is checked only by its id and the words "is left out", not by
         // its reason.
         for (const char* id : {"bad_type", "bad_film", "no_canvas"})
             EXPECT_TRUE(has(log, std::string("grain/index_film.json: preset \"") + id + "\" is left out")) << id;

         const auto damage = repository<FilmDamageProfileList>();
         EXPECT_EQ(ids(damage), (std::vector<std::string>{"calm"}));
         // The damage reader raises a period below one in the same way.
         EXPECT_EQ(damage.profiles.at(0).profile.period, 1);
         for (const char* id : {"swarm", "no_length", "over_total"})
             EXPECT_TRUE(has(log, std::string("damage/index_dirt.json: preset \"") + id + "\" is left out")) << id;
         // A dropped preset cannot be found by id either, so lookups never reach it.
         EXPECT_TRUE(damage.find_item("calm"));
         EXPECT_FALSE(damage.find_item("swarm"));
     }},
    {"broken",
     [](const std::string&, const std::string& log) {
         // cut short after its first preset: nothing of the file is kept
         const auto list = find_profile_repository<GateWeaveProfileList>();
         ASSERT_FALSE(list);
         // A file that fails to read gives the same error code as a group with no files at all.
         EXPECT_EQ(list.error().value(), 602);
         EXPECT_TRUE(has(log, "gate_weave/index_film.json could not be read")) << log;
     }},
};

// For each case, the installation variable points at its folder and logging at its own file. All
// five readers run, and then the captured log goes to the case's check.
TEST(PresetReaders, FixtureInstallations) {
    TempDir logs;
    for (const ReaderCase& c : reader_cases) {
        // Every case runs inside this one test, so the trace tags each failure with its folder
        // name.
        SCOPED_TRACE(c.folder);
        const std::string folder = fixture_root() + "/" + c.folder;
        // Declared in the loop body, so it lasts only for this folder's reads and checks.
        ScopedEnv installation("QUENATIX_INSTALLATION_PATH", folder.c_str());
        const std::string log_file = logs.file(std::string(c.folder) + ".log");
        // Logging is redirected before any reader runs, so the file holds only lines from this
        // folder's first pass.
        quenatix::testing::reset_log_path(log_file);
        // every reader of the folder runs once, with its log lines in this file
        (void)find_profile_repository<BloomProfileList>();
        (void)find_profile_repository<FilmBreathProfileList>();
        (void)find_profile_repository<FilmDamageProfileList>();
        (void)find_profile_repository<GateWeaveProfileList>();
        (void)find_profile_repository<GrainProfileList>();
        const std::string log = read_file(log_file);
        c.check(folder, log);
    }
    // Points logging back at the usual path, so later tests do not write into the temporary
    // directory.
    quenatix::testing::reset_log_path(compute_log_path());
}

// The looks we ship, read from the built bundle: none dropped, two to four of them, each distinct.
template <class List, class Look>
void check_shipped(const std::string& log, Look look) {
    // This function is called once per tool, so the trace carries the tool name.
    SCOPED_TRACE(List::tool_name);
    const auto list = find_profile_repository<List>();
    ASSERT_TRUE(list) << list.error().message();
    EXPECT_GE(list->profiles.size(), 2u);
    EXPECT_LE(list->profiles.size(), 4u);
    // The default id must name a loaded preset.
    EXPECT_TRUE(list->find_item(list->default_id)) << list->default_id;
    // Every dropped preset logs "<index path>: preset …", so any such line for this tool's index
    // file, such as "/bloom/index_film.json: preset", means a shipped preset was dropped.
    EXPECT_FALSE(has(log, std::string("/") + List::tool_name + "/index_" + List::tool_group + ".json: preset")) << log;
    // Compares each preset with every earlier one. look maps a record to the values that set it
    // apart, so equal vectors mean two presets alike in all of those values.
    for (std::size_t i = 0; i < list->profiles.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(look(list->profiles[i].profile), look(list->profiles[j].profile))
                << list->profiles[i].id << " looks like " << list->profiles[j].id;
}

// Reads every tool from the built bundle once with logging redirected, then checks each tool's
// list against that single log.
TEST(PresetReaders, ShippedLooksLoadWhole) {
    TempDir logs;
    ScopedEnv installation("QUENATIX_INSTALLATION_PATH", QUENATIX_BUNDLE);
    quenatix::testing::reset_log_path(logs.file("log.txt"));
    (void)find_profile_repository<BloomProfileList>();
    (void)find_profile_repository<FilmBreathProfileList>();
    (void)find_profile_repository<FilmDamageProfileList>();
    (void)find_profile_repository<GateWeaveProfileList>();
    (void)find_profile_repository<GrainProfileList>();
    const std::string log = read_file(logs.file("log.txt"));
    check_shipped<BloomProfileList>(log, [](const states::Bloom& b) {
        return std::vector<float>{b.bloom.thresholds.value, b.bloom.diffusion_amount.value, b.falloff.value, b.impact.value};
    });
    check_shipped<FilmBreathProfileList>(log, [](const states::FilmBreath& b) {
        return std::vector<float>{float(b.period), b.exposure.impact.value, b.contrast.impact.value, b.color.impact.value};
    });
    check_shipped<GateWeaveProfileList>(log, [](const states::GateWeave& w) {
        return std::vector<float>{float(w.period), w.translate_curve_x.impact.value, w.translate_curve_y.impact.value,
                                  w.rotate.impact.value};
    });
    check_shipped<GrainProfileList>(log, [](const states::Grain& g) {
        return std::vector<float>{g.scale.value, g.amount.value, g.resolution_factor.value, float(g.resolution_type)};
    });
    check_shipped<FilmDamageProfileList>(log, [](const states::FilmDamage& d) {
        // The vector grows by one per kind, so two looks with different numbers of kinds always
        // differ.
        std::vector<float> look{float(d.period), d.total_amount.value};
        for (const auto& kind : d.damage_types) look.push_back(kind.amount.value);
        return look;
    });
    // every shipped damage look names only kinds the program has, so each has its sliders
    const states::FilmDamage defaults;
    const auto damage = find_profile_repository<FilmDamageProfileList>();
    ASSERT_TRUE(damage);
    for (const auto& item : damage->profiles)
        for (const auto& kind : item.profile.damage_types) {
            bool known = false;
            // A kind counts as known only if both its id and its name match one of the default
            // kinds.
            for (const auto& k : defaults.damage_types) known = known || (k.id == kind.id && k.name == kind.name);
            EXPECT_TRUE(known) << item.id << ": " << kind.id;
        }
    // Restores the usual log path.
    quenatix::testing::reset_log_path(compute_log_path());
}

} // namespace
} // namespace quenatix::test
