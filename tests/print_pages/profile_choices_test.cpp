// The lists of the film print and film profile pages without a host: the print-media list refilled
// from a print store, what the print choice then offers and holds, and the film choice made from a
// film store, each from a table store and from catalogues made here; and the list refilled by one
// thread while others bind print media from it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "catalogues.h"
#include "profiles/print_media.h"
#include "profiles/user.h"
#include "state/state.h"
#include "support/temp_dir.h"
#include "tools/film_profile_choice.h"
#include "tools/print_media_choice.h"

namespace quenatix::test {
namespace {

using Ids = std::vector<std::string>;
using Options = std::vector<std::pair<std::string, std::string>>;

// Ids of the three built-in print media. Every refill expected below puts the first two at the
// front and the third at the end, with any stored profiles between them.
const char* const linear = "linear";
const char* const cineon = "cineon:film-log";
const char* const paper = "kodak:endura-glossy:paper";

// Reduces a media list to its ids in order, so lists compare by order and id alone and ignore
// captions and flags.
Ids ids_of(const std::vector<PrintMediaItem>& items) {
    Ids out;
    for (const PrintMediaItem& item : items) out.push_back(item.id);
    return out;
}

// Stored rows given as id, caption and local path. The cases put them in the store, or in the list
// as what an earlier refill left there.
const StoredRow print_p{"print-p", "Print P", "/LUTs/print/p.xmp"};
const StoredRow print_q{"print-q", "Print Q", "/LUTs/print/q.xmp"};
const StoredRow print_r{"print-r", "Print R", "/LUTs/print/r.xmp"};

TEST(PrintMediaRefill, StoredProfilesGoBeforeTheBuiltInPaper) {
    struct Case {
        const char* name;
        // stored media the list already holds from an earlier refill
        std::vector<StoredRow> before;
        // what the store lists; ids in `missing` are listed but not returned
        std::vector<StoredRow> store;
        Ids missing;
        // Expected ids of both the refill's result and the list's own items afterwards, in order.
        Ids expected;
        // True in exactly the cases where the store returns at least one profile, whatever the
        // list held before.
        bool added;
    };
    // The second and last cases differ only in `missing`. A store that lists nothing leaves the
    // earlier print-r in place, while a store that lists only an id it cannot return resets the
    // list to the three built-in media.
    const Case cases[] = {
        {"empty store, fresh list", {}, {}, {}, {linear, cineon, paper}, false},
        {"empty store keeps what an earlier refill added", {print_r}, {}, {}, {linear, cineon, "print-r", paper}, false},
        {"two profiles in the store's order", {}, {print_p, print_q}, {}, {linear, cineon, "print-p", "print-q", paper},
         true},
        {"a refill replaces the earlier profiles", {print_r, print_p}, {print_p}, {}, {linear, cineon, "print-p", paper},
         true},
        {"ids without a profile are skipped", {}, {print_p, print_q}, {"gone"},
         {linear, cineon, "print-p", "print-q", paper}, true},
        {"only ids without a profile: back to the built-in media", {print_r}, {}, {"gone"}, {linear, cineon, paper},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintMediaList list;
        std::vector<PrintMediaItem> before;
        for (const StoredRow& row : c.before) before.push_back(make_print_media_item(record_of(row)));
        // Seeds the list as an earlier refill would have. With no earlier rows the list is left as
        // constructed, and the first case shows that this is the three built-in media.
        if (!before.empty()) list.refill(before);
        TableProfiles store(c.store);
        store.listed.insert(store.listed.end(), c.missing.begin(), c.missing.end());

        // The refill both rebuilds the list and hands back media, so the next two checks require
        // the returned media and the list's items to agree.
        const ofx::PrintMediaRefill refill = ofx::refill_print_media(list, store);
        EXPECT_EQ(ids_of(refill.media), c.expected);
        EXPECT_EQ(ids_of(list.items()), c.expected);
        EXPECT_EQ(refill.profiles_added, c.added);
    }
}

TEST(PrintMediaRefill, StoredItemsCarryTheirCaptionPathAndTargetWhite) {
    PrintMediaList list;
    TableProfiles store({print_p});
    const ofx::PrintMediaRefill refill = ofx::refill_print_media(list, store);
    // One stored profile plus the three built-in media gives four items. Index 2 is the first slot
    // after the two leading built-in media.
    ASSERT_EQ(refill.media.size(), 4u);
    const PrintMediaItem& item = refill.media[2];
    EXPECT_EQ(item.caption, "Print P");
    EXPECT_EQ(item.local_path, "/LUTs/print/p.xmp");
    // A stored item is not built-in; it has the ISO index and paper compensation on, normalize
    // off, and uses the storage directory.
    EXPECT_FALSE(item.is_builtin);
    EXPECT_TRUE(item.iso_index_enabled);
    EXPECT_TRUE(item.compensate_paper);
    EXPECT_FALSE(item.normalize);
    EXPECT_TRUE(item.use_storage_dir);
}

// Builds the media list a refill of these rows would produce, through a throwaway list, so a print
// choice can be planned without any store.
std::vector<PrintMediaItem> media_with(std::initializer_list<StoredRow> rows) {
    PrintMediaList list;
    std::vector<PrintMediaItem> stored;
    for (const StoredRow& row : rows) stored.push_back(make_print_media_item(record_of(row)));
    return list.refill(stored);
}

TEST(PrintChoice, OptionsValueAndTargetWhite) {
    struct Case {
        const char* name;
        std::vector<PrintMediaItem> media;
        std::string current;
        std::string value;
        // Expected true only for a stored print profile. Built-in media, the paper included, leave
        // it off.
        bool target_white;
    };
    const std::vector<PrintMediaItem> builtin = builtin_print_media();
    const std::vector<PrintMediaItem> with_p = media_with({print_p});
    // A current id that is not listed falls back to the first medium. With no media at all, the
    // value and the default are both empty.
    const Case cases[] = {
        {"fresh instance", builtin, "", linear, false},
        {"a listed print profile is kept", with_p, "print-p", "print-p", true},
        {"a profile no longer listed falls back to the first", builtin, "print-p", linear, false},
        {"a built-in medium is kept", with_p, cineon, cineon, false},
        {"the paper is kept", with_p, paper, paper, false},
        {"no media at all", {}, "print-p", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ofx::PrintChoice choice = ofx::plan_print_choice(c.media, c.current);
        EXPECT_EQ(choice.value, c.value);
        EXPECT_EQ(choice.target_white_enabled, c.target_white);
        // In every case here the default is the linear medium whenever any media are listed.
        EXPECT_EQ(choice.default_id, c.media.empty() ? "" : linear);
        // Options mirror the media one to one, in the same order, as (id, caption) pairs.
        ASSERT_EQ(choice.options.size(), c.media.size());
        for (std::size_t i = 0; i < c.media.size(); ++i)
            EXPECT_EQ(choice.options[i], std::make_pair(c.media[i].id, c.media[i].caption));
    }
    // The built-in captions come from the media list itself, and the stored profile keeps its
    // stored caption.
    const Options labels = ofx::plan_print_choice(with_p, "").options;
    EXPECT_EQ(labels, (Options{{linear, "Linear"},
                               {cineon, "Cineon Film Log"},
                               {"print-p", "Print P"},
                               {paper, "Kodak Endura Glossy Paper"}}));
}

const StoredRow vision_250d{"kodak-vision3-250d", "Kodak Vision3 250D", "/LUTs/film/250d.xmp"};
const StoredRow vision_500t{"kodak-vision3-500t", "Kodak Vision3 500T", "/LUTs/film/500t.xmp"};
const StoredRow eterna{"fuji-eterna-500", "Fuji Eterna 500", "/LUTs/film/eterna.xmp"};

TEST(FilmChoice, OptionsDefaultAndValueFromTheStore) {
    struct Case {
        const char* name;
        std::vector<StoredRow> store;
        // listed ids the store cannot return
        Ids missing;
        // found but not listed
        std::vector<StoredRow> unlisted;
        std::string current;
        Options options;
        std::string default_id;
        // std::nullopt means the plan leaves the instance's current value as it is, rather than
        // setting an empty value.
        std::optional<std::string> value;
    };
    // The default is the kodak-vision3-250d id when the store holds it, otherwise empty. A fresh
    // instance (empty current) takes the default, a listed current is kept, and a current the
    // store does not list is left untouched.
    const Case cases[] = {
        {"empty store: the one option pointing at the download",
         {}, {}, {}, "", {{"update_profiles", "Update Profiles"}}, "update_profiles", std::nullopt},
        {"the default stock among others, fresh instance",
         {eterna, vision_250d, vision_500t}, {}, {}, "",
         {{"fuji-eterna-500", "Fuji Eterna 500"}, {"kodak-vision3-250d", "Kodak Vision3 250D"},
          {"kodak-vision3-500t", "Kodak Vision3 500T"}},
         "kodak-vision3-250d", "kodak-vision3-250d"},
        {"a listed stock is kept", {eterna, vision_250d}, {}, {}, "fuji-eterna-500",
         {{"fuji-eterna-500", "Fuji Eterna 500"}, {"kodak-vision3-250d", "Kodak Vision3 250D"}},
         "kodak-vision3-250d", "fuji-eterna-500"},
        {"without the default stock a fresh instance stays empty", {eterna}, {}, {}, "",
         {{"fuji-eterna-500", "Fuji Eterna 500"}}, "", std::nullopt},
        {"a stock the store no longer has is left untouched", {eterna, vision_250d}, {}, {}, "gone",
         {{"fuji-eterna-500", "Fuji Eterna 500"}, {"kodak-vision3-250d", "Kodak Vision3 250D"}},
         "kodak-vision3-250d", std::nullopt},
        {"a stock found but not listed is left untouched", {eterna}, {}, {vision_500t}, "kodak-vision3-500t",
         {{"fuji-eterna-500", "Fuji Eterna 500"}}, "", std::nullopt},
        {"listed ids without a profile are skipped", {eterna}, {"broken"}, {}, "fuji-eterna-500",
         {{"fuji-eterna-500", "Fuji Eterna 500"}}, "", "fuji-eterna-500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableProfiles store(c.store);
        store.listed.insert(store.listed.end(), c.missing.begin(), c.missing.end());
        // Gives the store a record without listing its id, so the plan's options, which come from
        // the listed ids, leave it out.
        for (const StoredRow& row : c.unlisted) store.records[row.id] = record_of(row);
        // Starts empty for each case. plan_film_choice takes this by reference and fills it in
        // once the default stock is found.
        std::string default_id;
        const ofx::FilmChoice choice = ofx::plan_film_choice(store, default_id, c.current);
        // The store counts as empty only when it lists no ids at all. A listed id without a
        // record, as in the last case, already makes it non-empty.
        EXPECT_EQ(choice.store_empty, c.store.empty() && c.missing.empty());
        EXPECT_EQ(choice.options, c.options);
        EXPECT_EQ(choice.default_id, c.default_id);
        EXPECT_EQ(choice.value, c.value);
        // Checked only for a non-empty store, because there the choice's default is the download
        // option, which the cases give as "update_profiles".
        if (!choice.store_empty) EXPECT_EQ(default_id, c.default_id);
    }
}

TEST(FilmChoice, TheDefaultStockIsFoundOnceAndKept) {
    TableProfiles store({eterna});
    std::string default_id;
    // The default stock is not in the store, so the out-parameter stays empty and the next call
    // searches again.
    EXPECT_EQ(ofx::plan_film_choice(store, default_id, "").default_id, "");
    // looked for again while not found
    store = TableProfiles({eterna, vision_250d});
    EXPECT_EQ(ofx::plan_film_choice(store, default_id, "").default_id, "kodak-vision3-250d");
    // and kept when the store loses it
    store = TableProfiles({eterna});
    // The store no longer has the default, but the out-parameter still holds it. The choice
    // reports it as default without setting it as the fresh instance's value.
    const ofx::FilmChoice choice = ofx::plan_film_choice(store, default_id, "");
    EXPECT_EQ(choice.default_id, "kodak-vision3-250d");
    EXPECT_EQ(choice.value, std::nullopt);
    EXPECT_EQ(default_id, "kodak-vision3-250d");
}

// Catalogues written here, read as the plug-in reads them.
class StoredCatalogues : public ::testing::Test {
protected:
    // Created in the body, after every member is constructed, so the User already sees the
    // environment that env and test_mode set up.
    StoredCatalogues() {
        user = std::make_shared<platform::User>("com.example.print-pages", 0);
    }

    // Declared before env so that the directory exists before the variable points at it, since
    // members are constructed in declaration order.
    TempDir base;
    // Points QUENATIX_USER_LOCAL at the temporary directory for the fixture's life, so the
    // catalogues written by the tests go there.
    ScopedEnv env{"QUENATIX_USER_LOCAL", base.path().c_str()};
    ScopedEnv test_mode{"QUENATIX_TEST_MODE_PROFILES", nullptr};
    std::shared_ptr<platform::User> user;
};

TEST_F(StoredCatalogues, ListsAndChoicesFollowTheCatalogues) {
    // These wrappers are made before any rows exist and are reused after add_rows. The second
    // refill sees the new rows, so the catalogues are read at each call.
    ofx::CatalogueProfiles prints(*user->get_print_storage());
    ofx::CatalogueProfiles films(*user->get_film_storage());
    PrintMediaList list;
    // Nothing is stored yet, so the refill gives only the built-in media, and the film store below
    // is empty and offers only the download option.
    EXPECT_EQ(ids_of(ofx::refill_print_media(list, prints).media), (Ids{linear, cineon, paper}));
    std::string default_id;
    const ofx::FilmChoice empty = ofx::plan_film_choice(films, default_id, "");
    EXPECT_TRUE(empty.store_empty);
    EXPECT_EQ(empty.options, (Options{{"update_profiles", "Update Profiles"}}));

    StoredRow unpublished{"print-u", "Print U", "/LUTs/print/u.xmp", false};
    // Added in the order q, u, p, yet the refill lists print-p before print-q. The list order
    // therefore comes from the catalogue, not from the order of insertion.
    add_rows(*user->get_print_storage(), {print_q, unpublished, print_p});
    add_rows(*user->get_film_storage(), {vision_500t, vision_250d, eterna});

    const ofx::PrintMediaRefill refill = ofx::refill_print_media(list, prints);
    EXPECT_TRUE(refill.profiles_added);
    EXPECT_EQ(ids_of(refill.media), (Ids{linear, cineon, "print-p", "print-q", paper}));
    EXPECT_EQ(refill.media[2].local_path, "/LUTs/print/p.xmp");
    EXPECT_EQ(ofx::plan_print_choice(refill.media, "print-q").value, "print-q");

    const ofx::FilmChoice choice = ofx::plan_film_choice(films, default_id, "");
    EXPECT_FALSE(choice.store_empty);
    EXPECT_EQ(choice.options, (Options{{"fuji-eterna-500", "Fuji Eterna 500"},
                                       {"kodak-vision3-250d", "Kodak Vision3 250D"},
                                       {"kodak-vision3-500t", "Kodak Vision3 500T"}}));
    EXPECT_EQ(choice.default_id, "kodak-vision3-250d");
    // A fresh instance (empty current) with the default stock present takes that stock as its
    // value.
    EXPECT_EQ(choice.value, "kodak-vision3-250d");
}

// One instance's print page refills the process-wide list while other instances bind their print
// medium from it: a binding always finds the stored medium, never a list half rebuilt.
TEST_F(StoredCatalogues, RefillsAndBindingsAtOnce) {
    // The stored catalogue holds print-p and print-q, the two ids the binders ask for.
    add_rows(*user->get_print_storage(), {print_p, print_q});
    // The list is process-wide, so whatever way the test ends, the destructor calls rebuild on it
    // and the stored profiles added here do not stay in it.
    struct Restore {
        ~Restore() { get_print_media_list().rebuild(); }
    } restore;
    ofx::CatalogueProfiles prints(*user->get_print_storage());
    // Filled once before any thread starts, so even the first bindings find print-p and print-q in
    // the list.
    ofx::refill_print_media(get_print_media_list(), prints);

    std::atomic<bool> stop{false};
    // Counts finished refills, so the test can check that the refiller ran at least once.
    std::atomic<int> refills{0};
    // the store's answers taken once, so that the refills follow each other closely
    std::thread refiller([&] {
        TableProfiles own({print_p, print_q});
        while (!stop) {
            // Rebuilds the shared list again and again until the binders finish.
            ofx::refill_print_media(get_print_media_list(), own);
            ++refills;
        }
    });
    std::vector<std::thread> binders;
    std::atomic<int> unbound{0};
    std::atomic<int> bindings{0};
    for (int t = 0; t < 3; ++t)
        binders.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                State state;
                // Odd i binds print-p and even i binds print-q, so both stored ids are asked for
                // throughout the run.
                state.bind_print_profile(i % 2 ? "print-p" : "print-q", *user);
                const auto& profile = state.print_options.print_media.profile;
                // A binding counts as unbound if the profile is not found, has no local path, or
                // did not carry the stored item's paper compensation into the film state.
                if (!profile.is_exist || profile.local_path.empty() || !state.film.compensate_paper) ++unbound;
                ++bindings;
            }
        });
    // The binders are joined before stop is set, so the refiller keeps rebuilding for as long as
    // any binding runs.
    for (std::thread& binder : binders) binder.join();
    stop = true;
    refiller.join();
    EXPECT_EQ(bindings, 9000);
    EXPECT_GT(refills, 0);
    EXPECT_EQ(unbound, 0);
    EXPECT_EQ(ids_of(get_print_media_list().items()), (Ids{linear, cineon, "print-p", "print-q", paper}));
}

} // namespace
} // namespace quenatix::test
