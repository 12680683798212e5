/*
 * Tests the damage-patch repository and the PatchBundle that groups decoded images by pixel area.
 * Kinds are addressed by a 64-bit FNV-1a hash of their id, which `fnv` reproduces, and listed in
 * definition order, filtered by tags. Bundles are built from encoded image lists with a per-group
 * limit; the tests check the grouping, the filling of short groups with repeats, the skipping and
 * logging of undecodable images, and per-group shuffling. `CapturedLog` redirects the program log
 * to a temporary file so that error lines can be counted.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gpu/base/log.h"
#include "overscan/damage_kinds.h"
#include "overscan/patch_repository.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

std::uint64_t fnv(const std::string& text) {
    // FNV-1a: xor each byte, then multiply by the 64-bit FNV prime, starting from the standard
    // offset basis.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// A small RGB PNG whose pixels carry `tag`, so that every image of a fixture is distinct.
EncodedImage png(int width, int height, int tag) {
    // Blue holds the low byte of tag and green the next byte, so tags below 65536 give distinct
    // pixels.
    cv::Mat image(height, width, CV_8UC3, cv::Scalar(tag & 255, (tag >> 8) & 255, 7));
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", image, bytes);
    return bytes;
}

EncodedImage broken_png(int width, int height) {
    auto bytes = png(width, height, 0);
    // Keeping only the first half leaves a valid signature but an incomplete image, which fails to
    // decode.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // Resuming at at + 1 also counts overlapping occurrences.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Points the program log at a file of the test's own for the scope.
class CapturedLog {
public:
    // dir_ is constructed before this body runs, so the log file's directory exists; the
    // destructor restores the path before dir_ is removed.
    CapturedLog() { testing::reset_log_path(dir_.file("log.txt")); }
    ~CapturedLog() { testing::reset_log_path(compute_log_path()); }
    std::string text() const { return test::read_file(dir_.file("log.txt")); }

private:
    test::TempDir dir_;
};

const std::vector<std::uint64_t> kind_hashes = {fnv("dust"), fnv("hairs"), fnv("scratches")};

TEST(PatchRepository, ListsKindsInDefinitionOrder) {
    const auto& repo = get_patch_repository();
    // With no tag filter every kind appears once; tag 0 is carried by all three kinds.
    EXPECT_EQ(repo.list(), kind_hashes);
    EXPECT_EQ(repo.list({0}), kind_hashes);
    // A kind is listed once per requested tag it carries, and the entries stay grouped by kind.
    EXPECT_EQ(repo.list({0, 1}), (std::vector<std::uint64_t>{kind_hashes[0], kind_hashes[0], kind_hashes[1],
                                                              kind_hashes[1], kind_hashes[2], kind_hashes[2]}));
    EXPECT_TRUE(repo.list({2}).empty());
}

TEST(PatchRepository, UnknownHashIsEmptyAndLeavesNoEntry) {
    const auto& repo = get_patch_repository();
    // Lookups of unknown hashes, including 0, return nothing and must not add entries, so size
    // stays 3.
    EXPECT_FALSE(repo.find(fnv("mould")));
    EXPECT_FALSE(repo.find(0));
    EXPECT_EQ(repo.size(), 3u);
    EXPECT_EQ(repo.list().size(), 3u);
    // The repository is a single shared instance.
    EXPECT_EQ(&repo, &get_patch_repository());
}

TEST(PatchRepository, PresetsOfTheDamageKinds) {
    struct Expected {
        const char* name;
        const char* id;
        bool warp_and_angle;
        float amount, size_balance, scale, scale_target_max;
    };
    const Expected expected[] = {
        {"Dust", "dust", true, 4, 50, 50, 2},
        {"Hairs", "hairs", true, 4, 50, 50, 2},
        {"Scratches", "scratches", false, 2, 25, 20, 1},
    };
    const auto& repo = get_patch_repository();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].id);
        const auto bundle = repo.find(kind_hashes[i]);
        ASSERT_TRUE(bundle);
        const auto& s = bundle->get_state();
        EXPECT_TRUE(s.enabled);
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.id, expected[i].id);
        EXPECT_EQ(s.amount_factor, 1.0f);
        EXPECT_EQ(s.reference_width, 3840u);
        EXPECT_TRUE(s.transform_flags.vary_scale_y);
        EXPECT_TRUE(s.transform_flags.vary_scale_x);
        EXPECT_EQ(s.transform_flags.vary_warp, expected[i].warp_and_angle);
        EXPECT_EQ(s.transform_flags.vary_rotation, expected[i].warp_and_angle);
        EXPECT_EQ(s.amount.value, expected[i].amount);
        EXPECT_EQ(s.amount.max, 128.0f);
        EXPECT_EQ(s.amount.target_max, 128.0f);
        EXPECT_EQ(s.negative_balance.value, 0.0f);
        EXPECT_EQ(s.size_balance.value, expected[i].size_balance);
        EXPECT_EQ(s.opacity.value, 100.0f);
        EXPECT_EQ(s.scale.value, expected[i].scale);
        EXPECT_EQ(s.scale.target_max, expected[i].scale_target_max);
        EXPECT_EQ(s.chromaticity.value, 100.0f);
        EXPECT_EQ(bundle->get_tags(), (std::vector<std::int32_t>{0, 1}));
    }
}

TEST(PatchRepository, BuiltInImagesAreGroupedByArea) {
    struct Expected {
        std::vector<std::uint64_t> areas;
        std::uint64_t per_group;
    };
    // Areas are sorted ascending and match the damage image sizes: e.g. dust at 16 x 16 = 256 up
    // to 128 x 128 = 16384, and scratches at 64 x 128 = 8192 up to 256 x 1024 = 262144.
    const Expected expected[] = {
        {{256, 1024, 4096, 16384}, 200},
        {{4096, 16384, 65536}, 200},
        {{8192, 32768, 65536, 262144}, 50},
    };
    const auto& repo = get_patch_repository();
    for (std::size_t i = 0; i < 3; ++i) {
        const auto bundle = repo.find(kind_hashes[i]);
        ASSERT_TRUE(bundle);
        EXPECT_EQ(bundle->get_areas(), expected[i].areas);
        EXPECT_EQ(bundle->group_limit(), expected[i].per_group);
        std::set<const void*> distinct;
        for (const auto area : expected[i].areas) {
            EXPECT_EQ(bundle->count(area), expected[i].per_group);
            for (std::uint64_t k = 0; k < expected[i].per_group; ++k) {
                const auto& image = bundle->get(area, k);
                ASSERT_TRUE(image);
                EXPECT_EQ(image->width * image->height, area);
                EXPECT_EQ(image->kind_hash, kind_hashes[i]);
                EXPECT_EQ(image->channels, 4u);
                distinct.insert(image.get());
            }
            // Indices wrap around the group, so index per_group returns the same object as index
            // 0.
            EXPECT_EQ(&bundle->get(area, expected[i].per_group), &bundle->get(area, 0));
        }
        // no image repeated or dropped
        EXPECT_EQ(distinct.size(), expected[i].areas.size() * expected[i].per_group);
        // An area with no images has a count of 0 and yields a null image.
        EXPECT_EQ(bundle->count(12345), 0u);
        EXPECT_FALSE(bundle->get(12345, 0));
    }
    const auto scratches = repo.find(kind_hashes[2]);
    // scratches are upright strips
    for (std::uint64_t k = 0; k < 50; ++k) {
        const auto& image = scratches->get(262144, k);
        EXPECT_EQ(image->width, 256u);
        EXPECT_EQ(image->height, 1024u);
    }
}

// A minimal state carrying only id and name; the bundle's kind_hash is the FNV-1a hash of that id.
states::PatchState kind(const char* id) {
    states::PatchState state;
    state.id = id;
    state.name = id;
    return state;
}

std::set<EncodedImage> group_data(const PatchBundle& bundle, std::uint64_t area) {
    std::set<EncodedImage> data;
    for (std::uint64_t i = 0; i < bundle.count(area); ++i) data.insert(bundle.get(area, i)->data);
    return data;
}

TEST(PatchBundle, SmallGroupsAreFilledWithRepeats) {
    const EncodedImageList images = {png(4, 4, 1), png(4, 4, 2), png(2, 3, 3), png(4, 4, 4)};
    // Two areas, 2 x 3 = 6 with one image and 4 x 4 = 16 with three; the limit becomes the largest
    // group's size, 3, well under the cap of 512.
    const PatchBundle bundle(kind("k"), images, {0}, 512);
    EXPECT_EQ(bundle.get_areas(), (std::vector<std::uint64_t>{6, 16}));
    EXPECT_EQ(bundle.group_limit(), 3u);
    EXPECT_EQ(bundle.count(16), 3u);
    ASSERT_EQ(bundle.count(6), 3u);
    // The single 6-area image fills all three slots.
    for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(bundle.get(6, i)->data, images[2]);
    EXPECT_EQ(group_data(bundle, 16), (std::set<EncodedImage>{images[0], images[1], images[3]}));
    EXPECT_EQ(bundle.get(6, 0)->kind_hash, fnv("k"));
    // 2^64 - 1 is divisible by 3, so the largest index wraps to slot 0.
    EXPECT_EQ(&bundle.get(16, ~std::uint64_t(0)), &bundle.get(16, ~std::uint64_t(0) % 3));
}

TEST(PatchBundle, BadImageIsLoggedAndSkipped) {
    CapturedLog log;
    const EncodedImageList images = {png(4, 4, 1), png(4, 4, 2), png(2, 2, 3), broken_png(2, 2), png(2, 2, 5),
                                     EncodedImage{}};
    // first pass: 16 -> 2 images, 4 -> 2; equal groups, so no second pass
    const PatchBundle even(kind("even"), images, {}, 512);
    EXPECT_EQ(even.count(4), 2u);
    EXPECT_EQ(even.count(16), 2u);
    EXPECT_EQ(count(log.text(), "PatchControllerImpl error: "), 2u);

    // one short group: the whole list is read again and the gap filled from its own first image
    const EncodedImageList uneven = {png(4, 4, 1), png(2, 2, 3), png(4, 4, 2), broken_png(2, 2)};
    // The 4-area group holds one image against two in the 16-area group, so the list is read a
    // second time; the broken image is logged again, taking the total from 2 to 4.
    const PatchBundle bundle(kind("uneven"), uneven, {}, 512);
    ASSERT_EQ(bundle.count(4), 2u);
    EXPECT_EQ(bundle.get(4, 0)->data, uneven[1]);
    EXPECT_EQ(bundle.get(4, 1)->data, uneven[1]);
    EXPECT_EQ(group_data(bundle, 16), (std::set<EncodedImage>{uneven[0], uneven[2]}));
    EXPECT_EQ(count(log.text(), "PatchControllerImpl error: "), 4u);
}

TEST(PatchBundle, GroupLimitKeepsTheFirstImagesInListOrder) {
    EncodedImageList images;
    for (int i = 0; i < 600; ++i) images.push_back(png(2, 2, i));
    // Every image is 2 x 2, so the single group of 600 is cut to the cap of 512.
    const PatchBundle bundle(kind("many"), images, {}, 512);
    EXPECT_EQ(bundle.group_limit(), 512u);
    ASSERT_EQ(bundle.count(4), 512u);
    EXPECT_EQ(group_data(bundle, 4), std::set<EncodedImage>(images.begin(), images.begin() + 512));
}

TEST(PatchBundle, NothingDecodable) {
    CapturedLog log;
    // Neither entry decodes, so the bundle has no groups, a limit of 0 and returns null for any
    // lookup.
    const PatchBundle bundle(kind("none"), {broken_png(4, 4), EncodedImage{1, 2, 3}}, {7}, 512);
    EXPECT_TRUE(bundle.get_areas().empty());
    EXPECT_EQ(bundle.count(16), 0u);
    EXPECT_FALSE(bundle.get(16, 3));
    EXPECT_EQ(bundle.group_limit(), 0u);

    // A null image list still yields a kind that can be listed and found, with no areas.
    const patch_repo repo({{kind("none"), nullptr, {7}}, {kind("other"), nullptr, {7, 8}}});
    EXPECT_EQ(repo.list(), (std::vector<std::uint64_t>{fnv("none"), fnv("other")}));
    // Order follows the kinds' definition order, not the order of the requested tags; "other"
    // appears twice because it carries both 8 and 7.
    EXPECT_EQ(repo.list({8, 7}), (std::vector<std::uint64_t>{fnv("none"), fnv("other"), fnv("other")}));
    ASSERT_TRUE(repo.find(fnv("none")));
    EXPECT_TRUE(repo.find(fnv("none"))->get_areas().empty());
}

TEST(PatchBundle, EachGroupIsShuffledOnItsOwn) {
    EncodedImageList images;
    // All images are 3 x 3, so they form one group of area 9 with all 64 images kept.
    for (int i = 0; i < 64; ++i) images.push_back(png(3, 3, i));
    const PatchBundle a(kind("a"), images, {}, 512);
    const PatchBundle b(kind("b"), images, {}, 512);
    std::vector<EncodedImage> order_a, order_b;
    for (std::uint64_t i = 0; i < 64; ++i) {
        order_a.push_back(a.get(9, i)->data);
        order_b.push_back(b.get(9, i)->data);
    }
    // each a permutation of the list; two independent shuffles of 64 agree with odds of 1 in 64!
    EXPECT_TRUE(std::is_permutation(order_a.begin(), order_a.end(), images.begin()));
    EXPECT_TRUE(std::is_permutation(order_b.begin(), order_b.end(), images.begin()));
    EXPECT_NE(order_a, order_b);
}

} // namespace
} // namespace quenatix
