/*
 * Tests the Crop, Flip and Rotate90 transforms of TextureHolder on the GPU against a host
 * reference. Picture fills a width x height RGBA float picture whose texels all differ and uploads
 * it through the shared kernel queue. Each result is read back to floats and compared with
 * reference, which builds the expected picture by copying, for every destination texel, the source
 * texel a mapping names. The cases cover margin clamping, crops that leave nothing, every flip and
 * quarter-turn mode, one-texel extents, half-float outputs and the refusal of null or 3D sources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "gpu/texture.h"
#include "kernel_env.h"

namespace quenatix {
namespace {

// A picture whose texels all differ: channel c of (x, y) = x + 1000 y + c / 8 (exact in float and,
// for small pictures, in half).
struct Picture {
    // Width and height, with four floats per texel stored row by row.
    std::uint64_t w, h;
    std::vector<float> pixels;

    // For example, texel (2, 1) channel 3 holds 2 + 1000 + 0.375 = 1002.375.
    Picture(std::uint64_t width, std::uint64_t height) : w(width), h(height), pixels(width * height * 4) {
        for (std::uint64_t y = 0; y < h; ++y)
            for (std::uint64_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) pixels[(y * w + x) * 4 + c] = static_cast<float>(x + 1000 * y) + c / 8.0f;
    }
    // Address of the first of the four channels of (x, y), in row-major order.
    const float* texel(std::int64_t x, std::int64_t y) const { return &pixels[(y * w + x) * 4]; }

    // The "source" label lets the Crop tests check that results carry the label of their input.
    std::shared_ptr<TextureHolder> upload() const {
        TextureDesc desc;
        desc.width = w;
        desc.height = h;
        desc.label = "source";
        return desc.make(test::kernel_queue(), pixels.data());
    }
};

// Reads width x height x 4 floats, so it suits float textures only.
std::vector<float> read_back(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> out(texture->get_width() * texture->get_height() * 4);
    EXPECT_FALSE(texture->get_contents(out.data(), out.size() * sizeof(float)));
    return out;
}

// Reference: every destination texel (x, y) of a w x h result copies source texel from(x, y).
using Mapping = std::function<std::pair<std::int64_t, std::int64_t>(std::int64_t, std::int64_t)>;
// Builds a w x h expected picture; w and h may differ from the source's, as for quarter turns.
std::vector<float> reference(const Picture& source, std::uint64_t w, std::uint64_t h, const Mapping& from) {
    std::vector<float> out(w * h * 4);
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            auto [sx, sy] = from(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
            // Fails the test when a mapping points outside the source picture.
            EXPECT_TRUE(sx >= 0 && sy >= 0 && sx < static_cast<std::int64_t>(source.w) &&
                        sy < static_cast<std::int64_t>(source.h));
            std::copy_n(source.texel(sx, sy), 4, &out[(y * w + x) * 4]);
        }
    return out;
}

TEST(Crop, MarginsAndOrigins) {
    struct Case {
        std::uint64_t w, h;
        float left, right, top, bottom;
        std::uint64_t expected_w, expected_h;
        std::int64_t origin_left, origin_top;
    };
    // The expected numbers take each margin as share times size rounded down: for 97 x 61 with
    // 0.25, 0.125, 0.3 and 0.2, the margins are 24, 12, 18 and 12, which leaves 61 x 31 with
    // origin (24, 18).
    const Case cases[] = {
        {1000, 500, 0.1f, 0.1f, 0.0f, 0.0f, 800, 500, 100, 0},
        {333, 5, 0.5f, 0.0f, 0.0f, 0.0f, 167, 5, 166, 0},
        {97, 61, 0.25f, 0.125f, 0.3f, 0.2f, 61, 31, 24, 18},
        // Shares outside [0, 1] and NaN are clamped instead of wrapping the size.
        {97, 61, -0.5f, 0.0f, 0.0f, -3.0f, 97, 61, 0, 0},
        {97, 61, NAN, 0.5f, 0.0f, 0.0f, 49, 61, 0, 0},
        // One-texel results and sources.
        {97, 61, 0.0f, 0.99f, 0.0f, 0.99f, 1, 1, 0, 0},
        {1, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1, 1, 0, 0},
        {1, 9, 0.9f, 0.0f, 0.5f, 0.0f, 1, 5, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " left " + std::to_string(c.left));
        const Picture source(c.w, c.h);
        // Shares are given as left, right, top and bottom, in that order.
        auto cropped = TextureHolder::Crop(source.upload(), c.left, c.right, c.top, c.bottom);
        ASSERT_TRUE(cropped);
        EXPECT_EQ(cropped->get_width(), c.expected_w);
        EXPECT_EQ(cropped->get_height(), c.expected_h);
        EXPECT_EQ(cropped->get_pixel_format(), TextureDesc::rgba32float);
        EXPECT_EQ(cropped->get_desc().label, "source");
        // Result texel (x, y) must equal source texel (x + origin_left, y + origin_top).
        EXPECT_EQ(read_back(cropped), reference(source, c.expected_w, c.expected_h, [&](std::int64_t x, std::int64_t y) {
                      return std::make_pair(x + c.origin_left, y + c.origin_top);
                  }));
    }
}

// When no column or no row is left, Crop returns an empty pointer instead of throwing.
TEST(Crop, NothingLeftGivesAnEmptyPointer) {
    const Picture source(96, 10);
    auto texture = source.upload();
    // 0.5 plus 0.5 of 96 columns takes every column.
    EXPECT_FALSE(TextureHolder::Crop(texture, 0.5f, 0.5f, 0.0f, 0.0f));
    // 0.7 plus 0.7 of the height takes more than every row.
    EXPECT_FALSE(TextureHolder::Crop(texture, 0.0f, 0.0f, 0.7f, 0.7f));
    EXPECT_FALSE(TextureHolder::Crop(texture, 1.5f, 0.0f, 0.0f, 0.0f));  // clamped to 1: no column left
    // An infinite share takes every row.
    EXPECT_FALSE(TextureHolder::Crop(texture, 0.0f, 0.0f, 0.0f, INFINITY));
}

TEST(Flip, Modes) {
    {
        // A, B, C, D -> D, C, B, A
        const Picture line(4, 1);
        auto flipped = TextureHolder::Flip(line.upload(), FlipMode::horizontal);
        const auto back = read_back(flipped);
        // Channel 0 of texel x holds x here, because y is 0.
        for (int x = 0; x < 4; ++x) EXPECT_EQ(back[x * 4], static_cast<float>(3 - x));
    }
    const Picture source(97, 61);
    auto texture = source.upload();
    struct Case {
        FlipMode mode;
        bool mirror_x, mirror_y;
    };
    // Both flags together mirror both axes, which is a half turn.
    for (const Case& c : {Case{FlipMode::none, false, false}, Case{FlipMode::horizontal, true, false},
                          Case{FlipMode::vertical, false, true},
                          Case{FlipMode::horizontal | FlipMode::vertical, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto flipped = TextureHolder::Flip(texture, c.mode);
        ASSERT_EQ(flipped->get_width(), 97u);
        ASSERT_EQ(flipped->get_height(), 61u);
        EXPECT_EQ(read_back(flipped), reference(source, 97, 61, [&](std::int64_t x, std::int64_t y) {
                      // The mirror of x in a 97-wide picture is 96 - x, and of y in a 61-high one
                      // is 60 - y.
                      return std::make_pair(c.mirror_x ? 96 - x : x, c.mirror_y ? 60 - y : y);
                  }));
    }
}

TEST(Rotate90, Modes) {
    const Picture source(97, 61);
    auto texture = source.upload();
    struct Case {
        Rotate90Mode mode;
        std::uint64_t w, h;
        Mapping from;
    };
    // Up gives 61 x 97, with result (x, y) from source (96 - y, x), so result (0, 0) is source
    // (96, 0); down takes (y, 60 - x), so result (0, 0) is source (0, 60).
    const Case cases[] = {
        {Rotate90Mode::up, 61, 97, [](std::int64_t x, std::int64_t y) { return std::make_pair(96 - y, x); }},
        {Rotate90Mode::down, 61, 97, [](std::int64_t x, std::int64_t y) { return std::make_pair(y, 60 - x); }},
        {Rotate90Mode::none, 97, 61, [](std::int64_t x, std::int64_t y) { return std::make_pair(x, y); }},
        // An unknown mode copies, at the source size.
        {static_cast<Rotate90Mode>(7), 97, 61, [](std::int64_t x, std::int64_t y) { return std::make_pair(x, y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        auto turned = TextureHolder::Rotate90(texture, c.mode);
        ASSERT_EQ(turned->get_width(), c.w);
        ASSERT_EQ(turned->get_height(), c.h);
        EXPECT_EQ(read_back(turned), reference(source, c.w, c.h, c.from));
    }
    // A quarter turn up and one down give the picture back.
    auto round_trip = TextureHolder::Rotate90(TextureHolder::Rotate90(texture, Rotate90Mode::up), Rotate90Mode::down);
    EXPECT_EQ(read_back(round_trip), source.pixels);
}

TEST(Rotate90, FullHdCorners) {
    const Picture source(1920, 1080);
    auto texture = source.upload();
    auto up = TextureHolder::Rotate90(texture, Rotate90Mode::up);
    ASSERT_EQ(up->get_width(), 1080u);
    ASSERT_EQ(up->get_height(), 1920u);
    const auto up_pixels = read_back(up);
    // Result (0, 0) of the up turn is source (1919, 0).
    EXPECT_EQ(up_pixels[0], source.texel(1919, 0)[0]);
    auto down = TextureHolder::Rotate90(texture, Rotate90Mode::down);
    const auto down_pixels = read_back(down);
    EXPECT_EQ(down_pixels[0], source.texel(0, 1079)[0]);
    // The last float, channel 3 of down result (1079, 1919), maps through (y, 1079 - x) to source
    // (1919, 0).
    EXPECT_EQ(down_pixels.back(), source.texel(1919, 0)[3]);
}

TEST(TextureTransforms, OneTexelExtents) {
    // Extents of 1 make size - 1 equal 0, which catches mappings that step off an edge.
    for (auto [w, h] : {std::pair<std::uint64_t, std::uint64_t>{1, 1}, {1, 7}, {7, 1}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Picture source(w, h);
        auto texture = source.upload();
        const auto iw = static_cast<std::int64_t>(w), ih = static_cast<std::int64_t>(h);
        EXPECT_EQ(read_back(TextureHolder::Flip(texture, FlipMode::horizontal | FlipMode::vertical)),
                  reference(source, w, h, [&](std::int64_t x, std::int64_t y) {
                      return std::make_pair(iw - 1 - x, ih - 1 - y);
                  }));
        EXPECT_EQ(read_back(TextureHolder::Rotate90(texture, Rotate90Mode::up)),
                  reference(source, h, w, [&](std::int64_t x, std::int64_t y) { return std::make_pair(iw - 1 - y, x); }));
        EXPECT_EQ(read_back(TextureHolder::Rotate90(texture, Rotate90Mode::down)),
                  reference(source, h, w, [&](std::int64_t x, std::int64_t y) { return std::make_pair(y, ih - 1 - x); }));
    }
}

TEST(TextureTransforms, HalfFloatResults) {
    const Picture source(37, 23);
    auto texture = source.upload();
    // Returns zeros when result is null, so the caller's loops still run over the right count; a
    // half texture holds 8 bytes per texel.
    const auto check = [&](const std::shared_ptr<TextureHolder>& result, std::uint64_t w, std::uint64_t h) {
        std::vector<std::uint16_t> halves(w * h * 4);
        EXPECT_TRUE(result);
        if (!result) return halves;
        EXPECT_EQ(result->get_pixel_format(), TextureDesc::rgba16float);
        EXPECT_EQ(result->get_width(), w);
        EXPECT_EQ(result->get_height(), h);
        EXPECT_EQ(result->get_length(), w * h * 8);
        EXPECT_FALSE(result->get_contents(halves.data(), halves.size() * 2));
        return halves;
    };
    // Left 0.1 of 37 gives a margin of 3 and width 34; bottom 0.5 of 23 removes 11 rows and leaves
    // 12.
    const auto cropped = check(TextureHolder::Crop(texture, 0.1f, 0.0f, 0.0f, 0.5f, TextureDesc::rgba16float), 34, 12);
    const auto expected_crop = reference(source, 34, 12, [](std::int64_t x, std::int64_t y) { return std::make_pair(x + 3, y); });
    for (std::size_t i = 0; i < cropped.size(); ++i)
        ASSERT_EQ(test::decode_half(cropped[i]), test::round_to_half(expected_crop[i])) << i;

    // Only shape and format are checked for the flip.
    check(TextureHolder::Flip(texture, FlipMode::vertical, TextureDesc::rgba16float), 37, 23);
    const auto turned = check(TextureHolder::Rotate90(texture, Rotate90Mode::up, TextureDesc::rgba16float), 23, 37);
    // The up turn of 37 x 23 takes result (x, y) from source (36 - y, x).
    const auto expected_turn = reference(source, 23, 37, [](std::int64_t x, std::int64_t y) { return std::make_pair(36 - y, x); });
    for (std::size_t i = 0; i < turned.size(); ++i)
        ASSERT_EQ(test::decode_half(turned[i]), test::round_to_half(expected_turn[i])) << i;
}

TEST(TextureTransforms, RefuseMissingAndNon2dSources) {
    // A null source throws for each transform.
    EXPECT_THROW(TextureHolder::Flip(nullptr, FlipMode::horizontal), std::runtime_error);
    EXPECT_THROW(TextureHolder::Crop(nullptr, 0, 0, 0, 0), std::runtime_error);
    EXPECT_THROW(TextureHolder::Rotate90(nullptr, Rotate90Mode::up), std::runtime_error);

    // A 3D texture is refused by all three transforms.
    TextureDesc volume;
    volume.width = 4;
    volume.height = 4;
    volume.depth = 4;
    volume.type = TextureDesc::i3d;
    auto texture = volume.make(test::kernel_queue());
    EXPECT_THROW(TextureHolder::Flip(texture, FlipMode::horizontal), std::runtime_error);
    EXPECT_THROW(TextureHolder::Rotate90(texture, Rotate90Mode::up), std::runtime_error);
    EXPECT_THROW(TextureHolder::Crop(texture, 0.1f, 0, 0, 0), std::runtime_error);
}

} // namespace
} // namespace quenatix
