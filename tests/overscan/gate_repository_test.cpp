/*
 * Checks the repository of film-gate formats against hashes computed here. The repository is built
 * once and shared. It lists format ids as 64-bit FNV-1a hashes in table order, filtered by tags,
 * and finds formats by hash or by exact id. Unknown lookups, even from many threads, leave its
 * size unchanged. A last test builds a repository from its own definitions to pin how the tag
 * filter orders and repeats entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "overscan/gate_repository.h"

namespace quenatix {
namespace {

// FNV-1a written out here, so that the repository's keys are checked against the documented hash.
std::uint64_t fnv(const std::string& text) {
    // Starting value and multiplier of 64-bit FNV-1a; xor before multiply, byte by byte, is what
    // makes it the 1a variant.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

const std::vector<std::string> format_ids = {
    "film_gates_super_8mm_133",          "film_gates_standard_16mm_137",   "film_gates_super_16mm_166",
    "film_gates_ultra_16mm_185",         "film_gates_academy_super_35mm_137", "film_gates_widescreen_35mm_185",
    "film_gates_ultra_panavision_65mm_276"};

// Each id's hash is repeated side by side: hashes_of({"a", "b"}, 2) is {fnv("a"), fnv("a"),
// fnv("b"), fnv("b")}.
std::vector<std::uint64_t> hashes_of(const std::vector<std::string>& ids, int repeat = 1) {
    std::vector<std::uint64_t> result;
    for (const auto& id : ids)
        for (int i = 0; i < repeat; ++i) result.push_back(fnv(id));
    return result;
}

TEST(GateRepository, ListsFormatsInTableOrder) {
    const auto& repo = get_gate_repository();
    struct Case {
        std::vector<std::int32_t> filter;
        std::vector<std::uint64_t> expected;
    };
    // Every table format carries tags 0 and 1 and none carries 5. An empty filter lists all
    // formats, each format appears once per filter tag it carries, and an unmatched tag adds
    // nothing.
    const Case cases[] = {
        {{}, hashes_of(format_ids)},
        {{0}, hashes_of(format_ids)},
        {{1}, hashes_of(format_ids)},
        {{0, 1}, hashes_of(format_ids, 2)},  // once per matching tag, side by side
        {{5}, {}},
        {{5, 1}, hashes_of(format_ids)},
    };
    for (const auto& c : cases) EXPECT_EQ(repo.list(c.filter), c.expected) << "filter size " << c.filter.size();
}

TEST(GateRepository, FindsTheDefaultFormat) {
    EXPECT_EQ(default_gate_id_hash(), fnv("film_gates_academy_super_35mm_137"));
    const auto format = get_gate_repository().find(default_gate_id_hash());
    ASSERT_TRUE(format);
    EXPECT_EQ(format->id, "film_gates_academy_super_35mm_137");
    EXPECT_EQ(format->caption, "Super 35mm 1.37:1");
}

TEST(GateRepository, GetByIdAndUnknownIds) {
    const auto& repo = get_gate_repository();
    const auto super16 = gate_repo::get("film_gates_super_16mm_166");
    ASSERT_TRUE(super16);
    EXPECT_EQ(super16->caption, "Super 16mm 1.66:1");
    // Ids match exactly, so one changed capital finds nothing, and neither does an empty id.
    EXPECT_FALSE(gate_repo::get("Film_gates_super_16mm_166"));
    EXPECT_FALSE(gate_repo::get(""));
    EXPECT_FALSE(repo.find(12345));
    // unknown lookups leave no trace
    EXPECT_EQ(repo.size(), 7u);
    EXPECT_EQ(repo.list().size(), 7u);
}

TEST(GateRepository, BuiltOnceAndSharedWithoutCopyingImages) {
    const auto& a = get_gate_repository();
    const auto& b = get_gate_repository();
    EXPECT_EQ(&a, &b);
    const auto first = a.find(fnv(format_ids[0]));
    const auto again = b.find(fnv(format_ids[0]));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), again.get());
    // the stored copy refers to the table's own static image lists
    const auto& table = gate_bundle_definitions()[0];
    // The repository keeps its own copy of each definition, but the image-list pointers inside it
    // are those of the static table.
    EXPECT_NE(first.get(), &table);
    EXPECT_EQ(first->gates[0].images, table.gates[0].images);
    EXPECT_EQ(first->perforations[1].images, table.perforations[1].images);
}

TEST(GateRepository, ConcurrentLookupsOfUnknownHashesChangeNothing) {
    const auto& repo = get_gate_repository();
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Hashes i * 8 + t cover 0 to 15999 once across the 8 threads and none hits a format,
            // so only the 2000 default lookups per thread are counted.
            for (std::uint64_t i = 0; i < 2000; ++i) {
                if (repo.find(i * 8 + t)) ++found;
                if (repo.find(default_gate_id_hash())) ++found;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(found.load(), 8 * 2000);
    EXPECT_EQ(repo.size(), 7u);
}

TEST(GateRepository, OwnDefinitions) {
    OverscanBundleDefinition a;
    a.id = "a";
    a.tags = {3};
    OverscanBundleDefinition b;
    b.id = "b";
    b.tags = {4, 3};
    const gate_repo repo({a, b});
    EXPECT_EQ(repo.list(), (std::vector<std::uint64_t>{fnv("a"), fnv("b")}));
    EXPECT_EQ(repo.list({4}), (std::vector<std::uint64_t>{fnv("b")}));
    // Output follows definition order, not filter order: a once for tag 3, then b twice, for tags
    // 3 and 4.
    EXPECT_EQ(repo.list({3, 4}), (std::vector<std::uint64_t>{fnv("a"), fnv("b"), fnv("b")}));
    EXPECT_EQ(repo.find(fnv("b"))->tags, b.tags);
}

} // namespace
} // namespace quenatix
