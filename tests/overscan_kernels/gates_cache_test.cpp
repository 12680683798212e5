// The gate texture cache on the built-in image sets, each test with a cache of its own and the draw
// engine seeded: which image a frame gets (the generated images carry a grey variant mark), what
// resets the cache, the keys, the decoded-image reuse, and the gates that cannot be made.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "gpu/base/log.h"
#include "gpu_core/cl_env.h"
#include "overscan/gate_formats.h"
#include "overscan/gate_repository.h"
#include "overscan/kernels/decoded_images.h"
#include "overscan/kernels/gates_cache.h"
#include "support/image_reference.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

using impl::gates_cache;

// Looked up both in the gate repository and, by variant_mark, in the generated format table.
constexpr const char* super_35 = "film_gates_academy_super_35mm_137";

TextureDesc picture(std::uint64_t width, std::uint64_t height) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    return desc;
}

// Every option not set here keeps the default of states::Overscan; the reset test edits these
// defaults one at a time.
states::Overscan settings(const char* id = super_35, const char* shape = "film_gate_neat_normal") {
    states::Overscan ov;
    ov.enabled = true;
    ov.id = id;
    ov.gate_shape_id = shape;
    return ov;
}

// The engine is seeded before the cache exists, so its picks of gate and strip images depend only
// on the seed. set_bundle comes before set_overscan, and tests that count resets take their
// baseline after both.
std::shared_ptr<gates_cache> fresh_cache(const states::Overscan& ov, std::uint64_t seed = 7) {
    gates_cache::seed_random_engine(seed);
    auto cache = std::make_shared<gates_cache>();
    cache->set_bundle(gate_repo::get(ov.id));
    cache->set_overscan(ov);
    return cache;
}

const void* queue() { return test::shared_env().queue; }

// The variant whose mark the left part of a processed gate image carries (-1 when none matches).
int variant_mark(const OverscanSplit& split, const char* format_id) {
    // format_id must be in gate_formats::formats: the loop stops only on a match.
    std::size_t f = 0;
    while (std::string(gate_formats::formats[f].id) != format_id) ++f;
    const gate_formats::FormatSpec& spec = gate_formats::formats[f];
    const gate_formats::MarkBox box = gate_formats::gate_mark(spec);
    // The mark box is in pixels of the format's full-size image and is mapped into the gate by the
    // ratio of widths. For example, a 4000-wide spec drawn 1000 wide gives 0.25, so a box at x 100
    // of size 40 is sampled at column (100 + 20) * 0.25 = 30.
    const float scale = static_cast<float>(split.desc.width) / static_cast<float>(spec.width);
    const int x = static_cast<int>((box.x + box.size / 2.0f) * scale);
    const int y = static_cast<int>((box.y + box.size / 2.0f) * scale);
    const float grey = test::download(split.left).at(x, y)[0];
    // Mark levels are on a 0 to 256 scale. A reading within 2/256 of a level counts as that
    // variant, so a level of 128 matches red values strictly between 126/256 and 130/256.
    for (std::size_t i = 0; i < gate_formats::variants; ++i)
        if (std::fabs(grey - gate_formats::mark_level(i) / 256.0f) < 2.0f / 256.0f) return static_cast<int>(i);
    return -1;
}

// A missing or unreadable file gives an empty string, so a log check then fails instead of
// throwing.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Points the log at a file of the test's own for its lifetime.
class LogCapture {
public:
    // dir_ is declared before path_, so it already exists when path_ is built from it.
    LogCapture() : path_(dir_.path() + "/log.txt") { testing::reset_log_path(path_); }
    // The destructor body runs before dir_ is destroyed, so logging leaves the temporary file
    // before that file goes away.
    ~LogCapture() { testing::reset_log_path(compute_log_path()); }
    std::string text() const { return read_file(path_); }

private:
    test::TempDir dir_;
    std::string path_;
};

TEST(GatesCache, AStaticGateKeepsItsImageUntilAReset) {
    const auto cache = fresh_cache(settings());
    const TextureDesc d = picture(641, 361);
    const auto first = cache->get_gate(queue(), d);
    ASSERT_TRUE(first);
    // The index that was picked for the first frame; the mark read back from the image must agree
    // with it.
    const int index = cache->get_last_gate_index();
    EXPECT_EQ(variant_mark(*first, super_35), index);
    for (int frame = 0; frame < 3; ++frame) {
        // For a static gate, later frames of the same size get back the very same pointer, not an
        // equal copy.
        EXPECT_EQ(cache->get_gate(queue(), d), first);
        EXPECT_EQ(cache->get_last_gate_index(), index);
    }
    // reset_locked drops the entries and sets the last index to -1, so the next request builds a
    // new split.
    cache->reset_locked();
    EXPECT_EQ(cache->get_last_gate_index(), -1);
    const auto after = cache->get_gate(queue(), d);
    ASSERT_TRUE(after);
    EXPECT_NE(after, first);  // the entries went with the reset
    EXPECT_EQ(variant_mark(*after, super_35), cache->get_last_gate_index());
}

TEST(GatesCache, AChangingGateNeverRepeatsTheLastImage) {
    states::Overscan ov = settings();
    // Not static: every frame picks an image again.
    ov.static_gate = false;
    const auto cache = fresh_cache(ov, 11);
    const TextureDesc d = picture(321, 181);
    int last = -1;
    for (int frame = 0; frame < 6; ++frame) {
        const auto split = cache->get_gate(queue(), d);
        ASSERT_TRUE(split);
        const int index = cache->get_last_gate_index();
        // With seed 11 the sequence is fixed, so this no-repeat check is deterministic.
        EXPECT_NE(index, last) << "frame " << frame;
        last = index;
    }
    // A shape with one image ("OFF") has nothing else to show.
    ov.gate_shape_id = "film_gate_empty";
    cache->set_overscan(ov);
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(cache->get_gate(queue(), d));
        // With only index 0 to choose from, the no-repeat rule gives way.
        EXPECT_EQ(cache->get_last_gate_index(), 0);
    }
}

TEST(GatesCache, TheTwoStripsOfAFrameDiffer) {
    // Strips must change with each request whether or not the gate itself is static.
    for (bool static_gate : {true, false}) {
        states::Overscan ov = settings();
        ov.static_gate = static_gate;
        const auto cache = fresh_cache(ov, 5);
        const auto split = cache->get_gate(queue(), picture(321, 181));
        ASSERT_TRUE(split);
        int before = cache->get_last_strip_index();
        for (int frame = 0; frame < 3; ++frame) {
            const auto left = cache->get_perforation(queue(), split->left->get_desc());
            const int a = cache->get_last_strip_index();
            const auto right = cache->get_perforation(queue(), split->right->get_desc());
            const int b = cache->get_last_strip_index();
            ASSERT_TRUE(left && right && left->texture && right->texture);
            EXPECT_NE(a, before);
            EXPECT_NE(a, b);
            // The right strip of one frame is the baseline for the left strip of the next, so the
            // no-repeat rule holds across frames.
            before = b;
            // Resized to the gate's height.
            EXPECT_EQ(left->texture->get_height(), split->left->get_height());
        }
    }
}

TEST(GatesCache, ResetsOnWhatChangesTheImagesAndOnNothingElse) {
    struct Edit {
        const char* name;
        std::function<void(states::Overscan&)> change;
        bool resets;
    };
    // The enabled, present and tiny exposure edits must not reset the cache, while every edit that
    // changes the images must reset it exactly once; an exposure step of 0.0005 stays inside the
    // comparison tolerance but 0.01 does not.
    const Edit edits[] = {
        {"nothing", [](states::Overscan&) {}, false},
        {"enabled", [](states::Overscan& o) { o.enabled = false; }, false},
        {"present", [](states::Overscan& o) { o.present = false; }, false},
        {"exposure within its tolerance", [](states::Overscan& o) { o.exposure += 0.0005f; }, false},
        {"exposure", [](states::Overscan& o) { o.exposure += 0.01f; }, true},
        {"shape", [](states::Overscan& o) { o.gate_shape_id = "film_gate_neat_rounded"; }, true},
        {"scale", [](states::Overscan& o) { o.scale.value = 10; }, true},
        {"defocus", [](states::Overscan& o) { o.gate_defocus.value = 10; }, true},
        {"lens zoom", [](states::Overscan& o) { o.lens_zoom.value = 50; }, true},
        {"offset x", [](states::Overscan& o) { o.offset_x.value = 5; }, true},
        {"offset y", [](states::Overscan& o) { o.offset_y.value = -5; }, true},
        {"static gate", [](states::Overscan& o) { o.static_gate = false; }, true},
        {"perforation mode", [](states::Overscan& o) { o.perforation_mode = 1; }, true},
        {"film orientation", [](states::Overscan& o) { o.film_orientation = 1; }, true},
        {"flip", [](states::Overscan& o) { o.flip = true; }, true},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const states::Overscan ov = settings();
        const auto cache = fresh_cache(ov);
        // The baseline is taken after fresh_cache, whose own set_bundle and set_overscan calls may
        // already have counted resets.
        const std::uint64_t before = cache->reset_count();
        states::Overscan edited = ov;
        e.change(edited);
        cache->set_overscan(edited);
        EXPECT_EQ(cache->reset_count() - before, e.resets ? 1u : 0u);
    }

    const auto cache = fresh_cache(settings());
    const std::uint64_t start = cache->reset_count();
    // The same format again, even as another copy, keeps the cache.
    cache->set_bundle(std::make_shared<OverscanBundleDefinition>(*gate_repo::get(super_35)));
    EXPECT_EQ(cache->reset_count(), start);
    // A different format counts one reset, and reset_locked counts as one as well.
    cache->set_bundle(gate_repo::get("film_gates_super_8mm_133"));
    EXPECT_EQ(cache->reset_count(), start + 1);
    cache->reset_locked();
    EXPECT_EQ(cache->reset_count(), start + 2);
}

TEST(GatesCache, PicturesWhoseSizesMixToOneSumGetTheirOwnGates) {
    // 10,000,000 x 641 + 100,000 x 361 = 10,000,000 x 644 + 100,000 x 61.
    const auto cache = fresh_cache(settings());
    const auto a = cache->get_gate(queue(), picture(641, 361));
    const auto b = cache->get_gate(queue(), picture(644, 61));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->desc.width, 641u);
    EXPECT_EQ(b->desc.width, 644u);
    // Two entries, not one of them replaced by the other under a shared key.
    EXPECT_EQ(cache->gate_entry_count(), 2u);
}

TEST(GatesCache, ASliderChangeDoesNotDecodeTheImagesAgain) {
    // One image in the shape, so the frame after the reset asks for the same one.
    states::Overscan ov = settings(super_35, "film_gate_empty");
    const auto cache = fresh_cache(ov);
    const TextureDesc d = picture(321, 181);
    // The first request decodes the shape's single image; the count taken next leaves that decode
    // out.
    ASSERT_TRUE(cache->get_gate(queue(), d));
    const std::uint64_t decoded = impl::get_decoded_images().decode_count();
    // Flip and exposure reset the cache but leave the images' size alone.
    ov.flip = true;
    cache->set_overscan(ov);
    // The flip reset emptied the gate entries.
    EXPECT_EQ(cache->gate_entry_count(), 0u);
    const auto flipped = cache->get_gate(queue(), d);
    ASSERT_TRUE(flipped);
    // The decoded image outlives the cache reset in the store that get_decoded_images returns, so
    // the flipped frame is built from it without decoding again.
    EXPECT_EQ(impl::get_decoded_images().decode_count(), decoded);
    EXPECT_LE(impl::get_decoded_images().size(), impl::decoded_images::max_entries);
}

TEST(GatesCache, AGateLargerThanTheDevicesLargestImageIsRefusedBeforeAnyTextureIsMade) {
    LogCapture log;
    const auto cache = fresh_cache(settings());
    // The count is taken before the request, so an unchanged count afterwards shows the refusal
    // came before any decode.
    const std::uint64_t decoded = impl::get_decoded_images().decode_count();
    // The processed gate is as wide as the picture at the smallest scale.
    EXPECT_FALSE(cache->get_gate(queue(), picture(40000, 1000)));
    EXPECT_EQ(impl::get_decoded_images().decode_count(), decoded);
    // Nothing is stored for the refused size.
    EXPECT_EQ(cache->gate_entry_count(), 0u);
    const std::string text = log.text();
    EXPECT_NE(text.find("exceeds the device's largest image"), std::string::npos) << text;
}

TEST(GatesCache, AShapeTheFormatLacksDrawsNothingAndSaysSo) {
    LogCapture log;
    // Super 16mm spells its sharp shape with a capital S.
    const auto cache = fresh_cache(settings("film_gates_super_16mm_166", "film_gate_neat_sharp"));
    // The shape lookup has no fallback: get_gate returns null and the log names the id that was
    // asked for.
    EXPECT_FALSE(cache->get_gate(queue(), picture(321, 181)));
    EXPECT_NE(log.text().find("GateCache exception: "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("film_gate_neat_sharp"), std::string::npos) << log.text();
}

TEST(GatesCache, StripsOffFromTheStartStillGiveStrips) {
    // Strips drawn with opacity 0 are still fetched: a cache that starts with them off needs a draw.
    for (std::int32_t mode : {2, 0}) {
        states::Overscan ov = settings();
        ov.perforation_mode = mode;
        const auto cache = fresh_cache(ov);
        const auto split = cache->get_gate(queue(), picture(321, 181));
        ASSERT_TRUE(split);
        const auto strip = cache->get_perforation(queue(), split->left->get_desc());
        ASSERT_TRUE(strip && strip->texture) << "mode " << mode;
    }
}

// Sum of the differences between horizontal neighbours: less for a blurred picture.
double roughness(const test::Picture& p) {
    // Only the red channel is read, and the sum has (width - 1) terms per row, so only pictures of
    // equal size compare fairly, as the three left parts below are.
    double sum = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 1; x < p.width; ++x) sum += std::fabs(p.at(x, y)[0] - p.at(x - 1, y)[0]);
    return sum;
}

TEST(GatesCache, DefocusBlursTheGateOnlyAboveZero) {
    const TextureDesc d = picture(641, 361);
    states::Overscan ov = settings();
    // All three caches use seed 3, so they pick the same image and differ only in defocus.
    const auto sharp = fresh_cache(ov, 3)->get_gate(queue(), d);
    // A defocus of exactly 0 must give the same pixels as the default settings.
    ov.gate_defocus.value = 0.0f;
    const auto zero = fresh_cache(ov, 3)->get_gate(queue(), d);
    ov.gate_defocus.value = 60.0f;
    const auto soft = fresh_cache(ov, 3)->get_gate(queue(), d);
    ASSERT_TRUE(sharp && zero && soft);
    const test::Picture a = test::download(sharp->left), b = test::download(zero->left), c = test::download(soft->left);
    EXPECT_EQ(a.pixels, b.pixels);
    // A defocus of 60 must remove more than a fifth of the neighbour differences.
    EXPECT_LT(roughness(c), 0.8 * roughness(a));
    // The split: outer quarters at full height, the middle half at a quarter of the height.
    const double W = 641, H = static_cast<double>(soft->desc.height);
    EXPECT_EQ(soft->left->get_width(), soft->right->get_width());
    // With W = 641 the side parts are about 160.25 wide (within 1) and the top about 320.5 wide
    // (within 2).
    EXPECT_NEAR(static_cast<double>(soft->left->get_width()), W / 4, 1.0);
    EXPECT_EQ(soft->left->get_height(), soft->desc.height);
    EXPECT_NEAR(static_cast<double>(soft->top->get_width()), W / 2, 2.0);
    EXPECT_NEAR(static_cast<double>(soft->top->get_height()), H / 4, 1.0);
    EXPECT_EQ(soft->bottom->get_height(), soft->top->get_height());
}

TEST(DecodedImages, PngHeaderSizes) {
    const EncodedImage& png = gate_shape_images(4, 0).front();
    const auto size = impl::png_size(png);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 4096u);
    EXPECT_EQ(size->height, 2254u);
    // Three bytes cannot hold a signature and a header.
    EXPECT_FALSE(impl::png_size(EncodedImage{1, 2, 3}));
    EncodedImage broken = png;
    // Bytes 12 to 15 hold the first chunk's type, which must read IHDR, so changing byte 13 makes
    // the header unreadable.
    broken[13] = 'X';
    EXPECT_FALSE(impl::png_size(broken));
}

} // namespace
} // namespace quenatix
