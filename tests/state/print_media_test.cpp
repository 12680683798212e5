// The process-wide print-media list: its built-in media, where added media go, and rebuilds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/print_media.h"

namespace quenatix {
namespace {

// Reduces items to their ids so that a whole ordering can be compared in one assertion.
std::vector<std::string> ids(const std::vector<PrintMediaItem>& items) {
    std::vector<std::string> out;
    for (const PrintMediaItem& item : items) out.push_back(item.id);
    return out;
}

PrintMediaItem medium(const char* id) {
    PrintMediaItem item;
    item.id = id;
    // The path is built so that added items look like disk-backed media; the built-ins keep an
    // empty path.
    item.local_path = std::string("/LUTs/print/") + id + ".xmp";
    return item;
}

TEST(PrintMediaList, BuiltInMediaInOrder) {
    const std::vector<PrintMediaItem> items = get_print_media_list().items();
    // The three built-in media are checked field by field, in list order, against the table below.
    ASSERT_EQ(items.size(), 3u);
    struct Row {
        const char* id;
        const char* caption;
        bool compensate_paper, normalize, cineon_print_space;
    };
    const Row rows[] = {
        {"linear", "Linear", false, true, false},
        {"cineon:film-log", "Cineon Film Log", true, false, true},
        {"kodak:endura-glossy:paper", "Kodak Endura Glossy Paper", false, false, false},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(items[i].id, rows[i].id);
        EXPECT_EQ(items[i].caption, rows[i].caption);
        EXPECT_EQ(items[i].local_path, "");
        EXPECT_TRUE(items[i].is_builtin);
        EXPECT_EQ(items[i].compensate_paper, rows[i].compensate_paper);
        EXPECT_EQ(items[i].normalize, rows[i].normalize);
        EXPECT_FALSE(items[i].iso_index_enabled);
        EXPECT_EQ(items[i].cineon_print_space, rows[i].cineon_print_space);
        EXPECT_TRUE(items[i].use_storage_dir);
    }
}

TEST(PrintMediaList, AddedMediaGoBeforeTheLastAndARebuildDropsThem) {
    PrintMediaList list;
    // Each add lands just before the last built-in, so p and then q sit between the cineon entry
    // and the final medium.
    list.add(medium("p"));
    list.add(medium("q"));
    EXPECT_EQ(ids(list.items()),
              (std::vector<std::string>{"linear", "cineon:film-log", "p", "q", "kodak:endura-glossy:paper"}));
    // Rebuilding drops every added medium and leaves only the three built-ins.
    build_print_media_list(list);
    EXPECT_EQ(ids(list.items()), (std::vector<std::string>{"linear", "cineon:film-log", "kodak:endura-glossy:paper"}));
    // refill keeps the built-ins and inserts its whole argument, in argument order, at the same
    // place add would.
    list.refill({medium("r"), medium("s")});
    EXPECT_EQ(ids(list.items()),
              (std::vector<std::string>{"linear", "cineon:film-log", "r", "s", "kodak:endura-glossy:paper"}));

    // With no items there is no last entry to go before, so the added medium becomes the only one.
    PrintMediaList empty(std::vector<PrintMediaItem>{});
    empty.add(medium("only"));
    EXPECT_EQ(ids(empty.items()), std::vector<std::string>{"only"});
}

} // namespace
} // namespace quenatix
