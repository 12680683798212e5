// The State as a value: copies and moves, the locked film-damage and overscan records, and copies
// taken while another thread updates the damage list.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "json_support.h"
#include "overscan/gate_repository.h"
#include "overscan/patch_repository.h"
#include "state/state.h"

namespace {

using quenatix::State;
using namespace quenatix::states;

// Expected profile id_hash values. all_ones is what a default-constructed State and its copies
// hold; empty_hash is what copy assignment leaves on the profiles, as
// StateCopy.ProfileHashKeptByCopyRecomputedByAssignment checks.
constexpr std::uint64_t all_ones = 18446744073709551615ull;
constexpr std::uint64_t empty_hash = 14695981039346656037ull;

// Builds a damage kind whose id and name are both id, with only amount.value set, so tests can
// tell entries apart by id and by amount.
PatchState patch(const std::string& id, float amount) {
    PatchState state;
    state.id = id;
    state.name = id;
    state.amount.value = amount;
    return state;
}

// Collects the ids in list order, so both order and duplicates show up in comparisons.
std::vector<std::string> ids_of(const std::vector<PatchState>& types) {
    std::vector<std::string> ids;
    for (const PatchState& type : types) {
        ids.push_back(type.id);
    }
    return ids;
}

// Runs `work` on its own thread; a deadlock ends the test program instead of hanging it.
void finish_within_a_minute(const char* what, std::function<void()> work) {
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not finish: deadlock\n", what);
        // std::_Exit skips destructors: the std::async future would otherwise block in its
        // destructor waiting for the stuck task, and the test would hang anyway.
        std::_Exit(1);
    }
    // Rethrows on this thread any exception thrown inside work.
    done.get();
}

TEST(FilmDamage, DefaultListHoldsOnePresetPerRepositoryKindInOrder) {
    const quenatix::patch_repo& repository = quenatix::get_patch_repository();
    std::vector<std::string> expected;
    // An empty filter lists every hash, and hashes that find cannot resolve are skipped, so the
    // expected list holds one id per found bundle in the repository's order.
    for (std::uint64_t hash : repository.list({})) {
        if (auto bundle = repository.find(hash)) {
            expected.push_back(bundle->get_state().id);
        }
    }
    // Guards against a vacuous pass, where an empty repository and an empty default list would
    // compare equal.
    ASSERT_FALSE(expected.empty());
    const FilmDamage damage;
    EXPECT_EQ(ids_of(damage.damage_types), expected);
    EXPECT_FALSE(damage.enabled);
    EXPECT_EQ(damage.period, 1);
    EXPECT_EQ(damage.length, 120);
    EXPECT_TRUE(damage.period_jitter && damage.amount_jitter);
    EXPECT_FALSE(damage.freeze);
    EXPECT_NEAR(map_ranged_value(damage.total_amount), 1.0f, 1e-6);
}

TEST(FilmDamage, UpdateReplacesTheFirstMatchInPlaceOrAppends) {
    FilmDamage damage;
    // The duplicate ids are deliberate: only the first dust entry may change.
    damage.damage_types = {patch("dust", 1), patch("hairs", 2), patch("dust", 3)};

    // Replaces entry 0 (amount 1 becomes 10) and leaves the second dust at 3; scratches has no
    // match, so it is appended as entry 3.
    damage.update_damage_type(patch("dust", 10));
    damage.update_damage_type(patch("scratches", 20));
    const std::vector<PatchState> types = damage.get_damage_types();
    EXPECT_EQ(ids_of(types), (std::vector<std::string>{"dust", "hairs", "dust", "scratches"}));
    EXPECT_EQ(types[0].amount.value, 10.0f);
    EXPECT_EQ(types[1].amount.value, 2.0f);
    EXPECT_EQ(types[2].amount.value, 3.0f);
    EXPECT_EQ(types[3].amount.value, 20.0f);
}

TEST(FilmDamage, ListReturnedIsASnapshot) {
    FilmDamage damage;
    damage.damage_types = {patch("dust", 1)};
    // get_damage_types returns a copy: later updates must not reach it, and clearing it must not
    // touch the record's two entries.
    std::vector<PatchState> snapshot = damage.get_damage_types();
    damage.update_damage_type(patch("dust", 5));
    damage.update_damage_type(patch("new", 1));
    EXPECT_EQ(snapshot.size(), 1u);
    EXPECT_EQ(snapshot[0].amount.value, 1.0f);
    snapshot.clear();
    EXPECT_EQ(damage.get_damage_types().size(), 2u);
}

TEST(FilmDamage, CopiesCarryTheUnsavedPatchFields) {
    FilmDamage source;
    PatchState special = patch("hairs", 7);
    // Each field set here is checked on both the copy-constructed and the assigned record;
    // vary_rotation keeps its default and must still read true.
    special.amount_factor = 0.25f;
    special.reference_width = 1920;
    special.transform_flags.vary_warp = false;
    source.damage_types = {special};
    source.freeze = true;
    source.opacity.value = 30;

    const FilmDamage copied(source);
    FilmDamage assigned;
    assigned = source;
    for (const FilmDamage* record : std::initializer_list<const FilmDamage*>{&copied, &assigned}) {
        ASSERT_EQ(record->damage_types.size(), 1u);
        const PatchState& type = record->damage_types[0];
        EXPECT_EQ(type.amount_factor, 0.25f);
        EXPECT_EQ(type.reference_width, 1920u);
        EXPECT_FALSE(type.transform_flags.vary_warp);
        EXPECT_TRUE(type.transform_flags.vary_rotation);
        EXPECT_TRUE(record->freeze);
        EXPECT_EQ(record->opacity.value, 30.0f);
    }
}

TEST(FilmDamage, SelfAssignmentKeepsTheList) {
    FilmDamage damage;
    damage.damage_types = {patch("dust", 1), patch("hairs", 2)};
    FilmDamage& same = damage;
    // Assigning the record to itself through a reference must leave both entries, in order.
    damage = same;
    EXPECT_EQ(ids_of(damage.damage_types), (std::vector<std::string>{"dust", "hairs"}));
}

TEST(FilmDamage, PresetWithoutPeriodJitterTurnsItOff) {
    // A version-1 preset that names neither period_jitter nor freeze; its damage type is version
    // 2.
    const std::string without = R"({"d": {"cereal_class_version": 1, "enabled": true,
        "opacity": {"value": 50.0, "min": 0.0, "max": 100.0},
        "chromaticity": {"value": 40.0, "min": 0.0, "max": 100.0},
        "total_amount": {"value": 10.0, "min": -50.0, "max": 50.0},
        "period": 2, "length": 48,
        "damage_types": [{"cereal_class_version": 2, "enabled": false, "id": "dust", "name": "Dust",
            "amount": {"value": 9.0, "min": 0.0, "max": 128.0},
            "opacity": {"value": 100.0, "min": 0.0, "max": 100.0},
            "scale": {"value": 50.0, "min": 0.0, "max": 100.0},
            "size_balance": {"value": 50.0, "min": 0.0, "max": 100.0},
            "negative_balance": {"value": 0.0, "min": 0.0, "max": 100.0},
            "chromaticity": {"value": 100.0, "min": 0.0, "max": 100.0}}]}})";
    FilmDamage damage;
    damage.freeze = true; // not in a version-1 preset: stays
    // Reading sets period_jitter to false when the key is missing, but leaves freeze as the record
    // had it.
    state_test::read_text(without, "d", damage);
    EXPECT_FALSE(damage.period_jitter);
    EXPECT_TRUE(damage.freeze);
    EXPECT_TRUE(damage.enabled);
    EXPECT_EQ(damage.period, 2);
    EXPECT_EQ(damage.total_amount.value, 10.0f);
    // The JSON gives only value, min and max for total_amount, so the expected target_min of 0.5
    // comes from the record rather than the preset.
    EXPECT_EQ(damage.total_amount.target_min, 0.5f);
    ASSERT_EQ(damage.damage_types.size(), 1u);
    EXPECT_EQ(damage.damage_types[0].amount.value, 9.0f);
    EXPECT_FALSE(damage.damage_types[0].enabled);

    std::string with = without;
    // Replaces the 11 characters of "period": 2 with the same text preceded by the jitter key, so
    // that key is the only difference between the two presets.
    with.replace(with.find("\"period\": 2"), 11, "\"period_jitter\": true, \"period\": 2");
    FilmDamage jittered;
    // Starts false, so a true read back can only come from the preset.
    jittered.period_jitter = false;
    state_test::read_text(with, "d", jittered);
    EXPECT_TRUE(jittered.period_jitter);
}

TEST(Overscan, DefaultGate) {
    const Overscan overscan;
    EXPECT_EQ(overscan.id, "film_gates_academy_super_35mm_137");
    EXPECT_EQ(overscan.gate_shape_id, "film_gate_neat_normal");
    EXPECT_FALSE(overscan.enabled);
    EXPECT_TRUE(overscan.static_gate);
    EXPECT_EQ(overscan.lens_zoom.target_min, 1.0f);
    EXPECT_EQ(overscan.lens_zoom.target_max, 0.5f);
}

TEST(Overscan, EqualityComparesGateAndValuesOnly) {
    struct Case {
        const char* what;
        void (*change)(Overscan&);
        bool equal;
    };
    // Each case changes one member of a default Overscan and says whether the pair should still
    // compare equal. Enabled, present and the slider and target ranges are ignored. Exposure and
    // slider values compare within a tolerance that 0.0005 and 1e-6 fall inside but 0.002 and 1e-3
    // do not. Every other member must match exactly.
    const Case cases[] = {
        {"enabled", [](Overscan& o) { o.enabled = true; }, true},
        {"present", [](Overscan& o) { o.present = false; }, true},
        {"slider range", [](Overscan& o) { o.scale.max = 50; }, true},
        {"target range", [](Overscan& o) { o.offset_x.target_max = 3; }, true},
        {"exposure by 0.0005", [](Overscan& o) { o.exposure += 0.0005f; }, true},
        {"exposure by 0.002", [](Overscan& o) { o.exposure += 0.002f; }, false},
        {"scale by 1e-6", [](Overscan& o) { o.scale.value += 1e-6f; }, true},
        {"scale by 1e-3", [](Overscan& o) { o.scale.value += 1e-3f; }, false},
        {"lens zoom", [](Overscan& o) { o.lens_zoom.value = 50; }, false},
        {"offset y", [](Overscan& o) { o.offset_y.value = 1; }, false},
        {"defocus", [](Overscan& o) { o.gate_defocus.value = 1; }, false},
        {"id", [](Overscan& o) { o.id = "other"; }, false},
        {"gate shape", [](Overscan& o) { o.gate_shape_id = "other"; }, false},
        {"static gate", [](Overscan& o) { o.static_gate = false; }, false},
        {"perforation", [](Overscan& o) { o.perforation_mode = 2; }, false},
        {"orientation", [](Overscan& o) { o.film_orientation = 1; }, false},
        {"flip", [](Overscan& o) { o.flip = true; }, false},
    };
    const Overscan reference;
    for (const Case& c : cases) {
        Overscan changed(reference);
        c.change(changed);
        EXPECT_EQ(changed == reference, c.equal) << c.what;
        // Both orders are checked, so a one-sided comparison would fail.
        EXPECT_EQ(reference == changed, c.equal) << c.what;
    }
}

TEST(Overscan, CopiesEveryMember) {
    Overscan source;
    source.enabled = true;
    source.present = false;
    source.id = "film_gates_other";
    source.lens_zoom.value = 20;
    source.film_orientation = 1;
    Overscan assigned;
    assigned = source;
    const Overscan constructed(source);
    // Assignment and copy construction must give the same result for each changed member.
    for (const Overscan* copy : std::initializer_list<const Overscan*>{&assigned, &constructed}) {
        EXPECT_TRUE(copy->enabled);
        EXPECT_FALSE(copy->present);
        EXPECT_EQ(copy->id, "film_gates_other");
        EXPECT_EQ(copy->lens_zoom.value, 20.0f);
        EXPECT_EQ(copy->film_orientation, 1);
    }
    Overscan& same = assigned;
    // Self-assignment through a reference must keep the id.
    assigned = same;
    EXPECT_EQ(assigned.id, "film_gates_other");
}

// Two records assigned to each other from two threads at once must not deadlock.
template <class Record>
void assign_crosswise(Record& a, Record& b) {
    // Both threads spin on go so their loops start together and their assignments overlap as much
    // as possible.
    std::atomic<bool> go{false};
    std::thread left([&] {
        while (!go) {
        }
        // 20000 assignments each way give a = b many chances to overlap b = a.
        for (int i = 0; i < 20000; ++i) {
            a = b;
        }
    });
    std::thread right([&] {
        while (!go) {
        }
        for (int i = 0; i < 20000; ++i) {
            b = a;
        }
    });
    go = true;
    left.join();
    right.join();
}

TEST(LockedRecords, CrosswiseAssignmentDoesNotDeadlock) {
    finish_within_a_minute("film damage", [] {
        FilmDamage a;
        FilmDamage b;
        a.damage_types = {patch("a", 1)};
        b.damage_types = {patch("b", 2)};
        assign_crosswise(a, b);
        // Each assignment copies a whole one-element list, so both records still hold exactly one
        // entry, whichever copy ran last.
        EXPECT_EQ(a.damage_types.size(), 1u);
        EXPECT_EQ(b.damage_types.size(), 1u);
    });
    finish_within_a_minute("overscan", [] {
        Overscan a;
        Overscan b;
        b.id = "b";
        assign_crosswise(a, b);
        // The first completed assignment makes the ids equal, and every later one copies equal
        // values, so they end equal whichever thread finished last.
        EXPECT_EQ(a.id, b.id);
    });
}

TEST(StateCopy, ProfileHashKeptByCopyRecomputedByAssignment) {
    const State source;
    // A default State's film profile hash is all_ones; the copy constructor keeps it on the film
    // and print-media profiles alike.
    ASSERT_EQ(source.film.profile.id_hash, all_ones);
    const State copied(source);
    EXPECT_EQ(copied.film.profile.id_hash, all_ones);
    EXPECT_EQ(copied.print_options.print_media.profile.id_hash, all_ones);
    State assigned;
    // Copy assignment instead leaves empty_hash on the profiles, including the camera profile of
    // the default source.
    assigned = source;
    EXPECT_EQ(assigned.film.profile.id_hash, empty_hash);
    EXPECT_EQ(assigned.input.camera.profile.id_hash, empty_hash);
}

TEST(StateCopy, MovingTakesOnlyTheSpaceNames) {
    State source;
    source.input.space.id = "aces_cct";
    source.input.space.type = quenatix::QNTX_Camera;
    source.film.profile.set("film", "f.cube");
    source.film_damage.damage_types = {patch("dust", 3)};
    source.overscan.id = "gate";
    source.halation_options.power.value = 90;

    // moved must see the space id and type. The source keeps its type, film profile id, damage
    // list, overscan id and halation power, and moved also gets a damage list of its own.
    const State moved(std::move(source));
    EXPECT_EQ(moved.input.space.id, "aces_cct");
    EXPECT_EQ(moved.input.space.type, quenatix::QNTX_Camera);
    // everything but the two names of each space stays in the source
    EXPECT_EQ(source.input.space.type, quenatix::QNTX_Camera); // NOLINT
    EXPECT_EQ(source.film.profile.id, "film");
    EXPECT_EQ(source.film_damage.damage_types.size(), 1u);
    EXPECT_EQ(source.overscan.id, "gate");
    EXPECT_EQ(source.halation_options.power.value, 90.0f);
    EXPECT_EQ(moved.film_damage.damage_types.size(), 1u);
}

// Copies of the State taken on one thread while another rewrites the whole damage list under the
// record's lock must each see one complete update.
TEST(StateCopy, CopiesDuringDamageUpdatesAreConsistent) {
    // 16 kinds give each copy 16 amounts to compare, and 5000 copies spread over many update
    // rounds.
    constexpr std::size_t kinds = 16;
    constexpr int wanted_copies = 5000;
    State state;
    // The default preset list is cleared so the list holds exactly the kinds built here.
    state.film_damage.damage_types.clear();
    for (std::size_t i = 0; i < kinds; ++i) {
        state.film_damage.damage_types.push_back(patch("kind" + std::to_string(i), 0));
    }
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};

    std::thread updater([&] {
        started = true;
        for (int k = 1; !stop; ++k) {
            // The guard holds the record's std::recursive_mutex for the whole round, so the 16
            // updates and any extra append happen as one step; because the mutex is recursive,
            // this thread can take it again while holding it.
            std::lock_guard<std::recursive_mutex> guard(state.film_damage.lock);
            for (std::size_t i = 0; i < kinds; ++i) {
                state.film_damage.update_damage_type(patch("kind" + std::to_string(i), float(k)));
            }
            // a kind appended in the same update, so the list also grows while copies are taken
            if (k % 64 == 0) {
                state.film_damage.update_damage_type(patch("extra" + std::to_string(k), float(k)));
            }
            rounds = k;
        }
    });
    // Copies start only once the updater thread runs, so they overlap its rounds.
    while (!started) {
    }

    int inconsistent = 0;
    float last_seen = 0;
    for (int copies = 0; copies < wanted_copies; ++copies) {
        const State copy(state);
        const std::vector<PatchState>& types = copy.film_damage.damage_types;
        // at throws rather than reading past the end if a copy ever comes out shorter than
        // expected.
        const float amount = types.at(0).amount.value;
        for (std::size_t i = 1; i < kinds; ++i) {
            // Every kind in one round carries the same amount k, so any entry that differs means
            // the copy mixed two rounds.
            inconsistent += types.at(i).amount.value != amount;
        }
        // An extra kind is appended on every 64th round, so a copy that shows amount k must hold
        // 16 + k / 64 entries; for k = 130 that is 18.
        inconsistent += types.size() != kinds + static_cast<std::size_t>(amount) / 64;
        // Round numbers only grow, so a later copy must never show a smaller amount.
        inconsistent += amount < last_seen;
        last_seen = amount;
    }
    stop = true;
    updater.join();
    EXPECT_EQ(inconsistent, 0) << "over " << wanted_copies << " copies and " << rounds << " updates";
    // At least one full update round must have run.
    EXPECT_GT(rounds.load(), 0);
}

} // namespace
