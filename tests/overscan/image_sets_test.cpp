/*
 * Checks the built-in overscan image sets, the image pack format that stores them, and the damage
 * image lists, against the catalogue of film formats in `formats`. Gate shape lists (four per
 * format) and perforation lists (two per format) are fetched by format index, checked at the PNG
 * chunk level by `expect_gate_form`, then decoded with OpenCV and probed at fixed fractions of
 * each frame or strip. A grey mark block, read back by `mark_index`, must match each image's list
 * position. The per-format pixel checks are split into a parameterised suite, while counts,
 * sharing between formats, pack parsing and damage images each have their own plain test.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "overscan/damage_images.h"
#include "overscan/gate_images.h"
#include "overscan/image_pack.h"
#include "overscan/png_test_support.h"

namespace quenatix {
namespace {

using test::png_chunks;
using test::png_header;

// Frame, window and strip of each format, as the catalogue gives them; perforations per frame of the stock.
struct Format {
    const char* name;
    int width, height, x0, x1, y0, y1, strip_width, perforations;
};
const Format formats[] = {
    {"Super 8mm", 4096, 2254, 780, 3640, 50, 2204, 1077, 1},
    {"Standard 16mm", 4096, 2254, 620, 3490, 50, 2204, 663, 1},
    {"Super 16mm", 4420, 2254, 580, 4260, 50, 2204, 663, 1},
    {"Ultra 16mm", 4096, 2254, 380, 3740, 200, 2050, 663, 1},
    {"Super 35mm", 4096, 2254, 620, 3490, 50, 2204, 791, 4},
    {"Widescreen 35mm", 4096, 1654, 624, 3490, 36, 1616, 790, 4},
    {"Ultra Panavision 65mm", 8400, 2808, 590, 7800, 50, 2750, 790, 5},
};

// Wraps the encoded bytes in a one-row Mat header without copying them, then decodes keeping any
// alpha channel; OpenCV returns colour channels in BGR(A) order.
cv::Mat decode(const EncodedImage& bytes) {
    const cv::Mat buffer(1, int(bytes.size()), CV_8UC1, const_cast<std::uint8_t*>(bytes.data()));
    return cv::imdecode(buffer, cv::IMREAD_UNCHANGED);
}

// Into the caller's image, whose memory is reused from frame to frame.
void decode_into(const EncodedImage& bytes, cv::Mat& image) {
    const cv::Mat buffer(1, int(bytes.size()), CV_8UC1, const_cast<std::uint8_t*>(bytes.data()));
    cv::imdecode(buffer, cv::IMREAD_UNCHANGED, &image);
}

// The variant mark: a grey block of level 24 + 8 x index.
int mark_index(const cv::Mat& bgra, int x, int y, int size) {
    // Samples only the block's centre pixel; e.g. a mark at (358, 1095) with size 64 is read at
    // (390, 1127), where level 48 gives index 3.
    const auto p = bgra.at<cv::Vec4b>(y + size / 2, x + size / 2);
    // Anything not fully opaque, not neutral grey, or off the 8-step ladder yields -1, which never
    // equals a list position.
    if (p[3] != 255 || p[0] != p[1] || p[1] != p[2] || (p[0] - 24) % 8 != 0) return -1;
    return (p[0] - 24) / 8;
}

// Checks the PNG container rather than the pixels: exact chunk order, 8-bit RGBA (PNG colour type
// 6), no interlace, and a fixed pHYs payload.
void expect_gate_form(const EncodedImage& bytes, int width, int height) {
    ASSERT_TRUE(test::has_png_signature(bytes));
    const auto chunks = png_chunks(bytes);
    std::vector<std::string> types;
    for (const auto& c : chunks) types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "pHYs", "iTXt", "IDAT", "IEND"}));
    const auto header = png_header(chunks);
    EXPECT_EQ(header.width, std::uint32_t(width));
    EXPECT_EQ(header.height, std::uint32_t(height));
    EXPECT_EQ(header.bit_depth, 8);
    EXPECT_EQ(header.colour_type, 6);
    EXPECT_EQ(header.interlace, 0);
    // Guards the index below, since a wrong chunk list is only an EXPECT failure and does not stop
    // the test.
    ASSERT_GE(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].data, (std::vector<std::uint8_t>{0, 0, 0x0b, 0x13, 0, 0, 0x0b, 0x13, 1}));
}

TEST(GateImages, ListCountsAndSizes) {
    std::size_t total = 0;
    // Each format has 3 gate shapes of 10 images plus one OFF shape of 1 image, and 2 perforation
    // sets of 10: 51 per format, 357 over the 7 formats.
    for (std::size_t f = 0; f < 7; ++f) {
        SCOPED_TRACE(formats[f].name);
        for (std::size_t s = 0; s < 4; ++s) {
            const auto& list = gate_shape_images(f, s);
            EXPECT_EQ(list.size(), s == 3 ? 1u : 10u);
            total += list.size();
            for (const auto& image : list) {
                const auto header = png_header(png_chunks(image));
                EXPECT_EQ(header.width, std::uint32_t(formats[f].width));
                EXPECT_EQ(header.height, std::uint32_t(formats[f].height));
            }
        }
        for (std::size_t set = 0; set < 2; ++set) {
            const auto& list = perforation_images(f, set);
            EXPECT_EQ(list.size(), 10u);
            total += list.size();
            for (const auto& image : list) {
                const auto header = png_header(png_chunks(image));
                EXPECT_EQ(header.width, std::uint32_t(formats[f].strip_width));
                EXPECT_EQ(header.height, std::uint32_t(formats[f].height));
            }
        }
    }
    EXPECT_EQ(total, 357u);
    // Out-of-range indices, a format past the seventh and a third perforation set, give empty
    // lists.
    EXPECT_TRUE(gate_shape_images(7, 0).empty());
    EXPECT_TRUE(perforation_images(0, 2).empty());
}

TEST(GateImages, SharedAndDistinctLists) {
    // Formats on the same stock share their lists image for image; every other list is its own.
    for (std::size_t s = 0; s < 3; ++s) EXPECT_EQ(gate_shape_images(1, s), gate_shape_images(4, s));
    for (std::size_t set = 0; set < 2; ++set) {
        EXPECT_EQ(perforation_images(1, set), perforation_images(2, set));
        EXPECT_EQ(perforation_images(1, set), perforation_images(3, set));
        // separate lists nonetheless
        EXPECT_NE(&perforation_images(1, set), &perforation_images(2, set));
    }
    // Keyed by encoded bytes, so a second list holding the same image fails the emplace and
    // reports where it first appeared.
    std::map<EncodedImage, std::string> owner;
    for (std::size_t f = 0; f < 7; ++f) {
        // Layers 0 to 3 are gate shapes and 4 to 5 perforation sets; the skips leave out exactly
        // the lists asserted equal above, so any other repeat is an error.
        for (std::size_t layer = 0; layer < 6; ++layer) {
            if (f == 4 && layer < 3) continue;
            if ((f == 2 || f == 3) && layer >= 4) continue;
            const auto& list = layer < 4 ? gate_shape_images(f, layer) : perforation_images(f, layer - 4);
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string name = std::to_string(f) + "/" + std::to_string(layer) + "/" + std::to_string(i);
                const auto inserted = owner.emplace(list[i], name);
                EXPECT_TRUE(inserted.second) << name << " repeats " << inserted.first->second;
            }
        }
    }
    // The OFF frames of the 4096 x 2254 formats: the same pixels, told apart by their metadata.
    const cv::Mat off = decode(gate_shape_images(0, 3)[0]);
    // Formats 0, 1, 3 and 4 are all 4096 x 2254; an infinity norm of zero means every pixel
    // matches, yet the encoded bytes must differ.
    for (std::size_t f : {1, 3, 4}) {
        const cv::Mat other = decode(gate_shape_images(f, 3)[0]);
        ASSERT_EQ(other.size(), off.size());
        EXPECT_EQ(cv::norm(off, other, cv::NORM_INF), 0.0);
        EXPECT_NE(gate_shape_images(f, 3)[0], gate_shape_images(0, 3)[0]);
    }
}

// Decoding every frame takes a while: one test per format, so they run side by side.
class GateFormatImages : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GateFormatImages, FramesFitTheAssembly) {
    const Format& f = formats[GetParam()];
    // Kept outside the loops so decode_into and split can reuse their buffers across all frames.
    cv::Mat image;
    std::vector<cv::Mat> planes;
    for (std::size_t shape = 0; shape < 4; ++shape) {
        const auto& list = gate_shape_images(GetParam(), shape);
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE("shape " + std::to_string(shape) + " image " + std::to_string(i));
            expect_gate_form(list[i], f.width, f.height);
            decode_into(list[i], image);
            ASSERT_EQ(image.type(), CV_8UC4);
            ASSERT_EQ(image.cols, f.width);
            ASSERT_EQ(image.rows, f.height);
            cv::split(image, planes);
            const cv::Mat& alpha = planes[3];
            if (shape == 3) {
                // no gate at all
                EXPECT_EQ(cv::countNonZero(alpha), 0);
                continue;
            }
            // The assembly stretches the row at a quarter of the height over the picture: the window
            // must be clear there, and the gate solid towards the frame's sides.
            const int row = f.height / 4;
            // Probes only the single row inside the window; the inset rectangle below then covers
            // the window's interior 300 pixels in from each edge.
            EXPECT_EQ(cv::countNonZero(alpha(cv::Rect(f.x0, row, f.x1 - f.x0, 1))), 0);
            EXPECT_EQ(cv::countNonZero(alpha(cv::Rect(f.x0 + 300, f.y0 + 300, f.x1 - f.x0 - 600, f.y1 - f.y0 - 600))), 0);
            // Top, bottom, left and right bands lying 24 pixels outside the window; for Super 8mm
            // the top band is 4096 x 26 because y0 is 50.
            const cv::Rect borders[] = {{0, 0, f.width, f.y0 - 24},
                                        {0, f.y1 + 24, f.width, f.height - f.y1 - 24},
                                        {0, 0, f.x0 - 24, f.height},
                                        {f.x1 + 24, 0, f.width - f.x1 - 24, f.height}};
            for (const auto& border : borders) {
                double low = 0;
                cv::minMaxLoc(alpha(border), &low);
                EXPECT_EQ(low, 255.0) << "gate not opaque";
                for (int c = 0; c < 3; ++c) {
                    double high = 0;
                    // Planes 0 to 2 are blue, green and red, each of which must stay at or below
                    // 100 in the gate.
                    cv::minMaxLoc(planes[c](border), nullptr, &high);
                    EXPECT_LE(high, 100.0) << "gate not dark";
                }
            }
            // The mark sits centred in the gate left of the window; for a 4096-wide frame size is
            // 64 and the block starts at ((780 - 64) / 2, (2254 - 64) / 2).
            const int size = f.width / 64;
            EXPECT_EQ(mark_index(image, (f.x0 - size) / 2, (f.height - size) / 2, size), int(i));
        }
    }
}

TEST_P(GateFormatImages, PerforationStrips) {
    const Format& f = formats[GetParam()];
    cv::Mat image;
    std::vector<cv::Mat> planes;
    for (std::size_t set = 0; set < 2; ++set) {
        const auto& list = perforation_images(GetParam(), set);
        for (std::size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE("set " + std::to_string(set) + " image " + std::to_string(i));
            expect_gate_form(list[i], f.strip_width, f.height);
            decode_into(list[i], image);
            ASSERT_EQ(image.type(), CV_8UC4);
            cv::split(image, planes);
            // the inner columns, and so the last one that the assembly repeats, are clear
            const int clear_from = f.strip_width * 70 / 100;
            EXPECT_EQ(cv::countNonZero(planes[3].colRange(clear_from, f.strip_width)), 0);
            // the film edge is opaque
            double low = 0;
            cv::minMaxLoc(planes[3].colRange(0, f.strip_width / 4), &low);
            EXPECT_EQ(low, 255.0);
            // holes: bright runs down the strip, as many as the stock has per frame
            int holes = 0;
            bool inside = false;
            // Counts rising edges of bright red at 27% across the strip (column 179 for 663), so
            // each hole adds one however many rows it spans.
            for (int y = 0; y < f.height; ++y) {
                const bool bright = image.at<cv::Vec4b>(y, f.strip_width * 27 / 100)[2] > 180;
                holes += bright && !inside;
                inside = bright;
            }
            EXPECT_EQ(holes, f.perforations);
            // For a 663-wide strip the block is 39 pixels, placed from column 291 and centred
            // vertically.
            const int size = f.strip_width * 6 / 100;
            EXPECT_EQ(mark_index(image, f.strip_width * 44 / 100, (f.height - size) / 2, size), int(i));
            // negative base is warm, positive base near black
            const auto base = image.at<cv::Vec4b>(f.height / 2 + f.height / (2 * f.perforations) - 2,
                                                  f.strip_width / 2);
            // Channels are BGRA, so index 2 is red and index 0 is blue.
            if (set == 0) EXPECT_GT(base[2], base[0] + 20);
            else EXPECT_LT(std::max({base[0], base[1], base[2]}), 40);
        }
    }
}

// Instantiates formats 0 to 6; the range's upper bound is exclusive.
INSTANTIATE_TEST_SUITE_P(Formats, GateFormatImages, ::testing::Range<std::size_t>(0, 7));

TEST(ImagePack, RoundTripAndDamagedPacks) {
    const image_pack::Bytes a{1, 2, 3}, b{9};
    // Three lists over two files: {a, b}, an empty list, and {b, b}.
    const auto pack = image_pack::build({{0, 1}, {}, {1, 1}}, {&a, &b});
    const auto lists = image_pack::parse(pack.data(), pack.size());
    ASSERT_EQ(lists.size(), 3u);
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(image_pack::Bytes(lists[0][0].data, lists[0][0].data + lists[0][0].size), a);
    EXPECT_EQ(image_pack::Bytes(lists[0][1].data, lists[0][1].data + lists[0][1].size), b);
    EXPECT_TRUE(lists[1].empty());
    ASSERT_EQ(lists[2].size(), 2u);
    EXPECT_EQ(lists[2][0].data, lists[0][1].data) << "a file shared by two lists is stored once";

    // every cut of the pack is refused, never read past its end
    for (std::size_t size = 0; size + 1 < pack.size() - b.size(); ++size)
        EXPECT_THROW(image_pack::parse(pack.data(), size), std::runtime_error) << size;
    auto bad_offset = pack;
    // The test takes the first file's offset to begin after a 16-byte prefix.
    bad_offset[16] = 0xff;  // first file's offset beyond the pack
    EXPECT_THROW(image_pack::parse(bad_offset.data(), bad_offset.size()), std::runtime_error);
    auto bad_index = pack;
    // Past the prefix and two 16-byte file entries, 4 more bytes reach the first file number; 7
    // names a file beyond the two stored.
    bad_index[16 + 2 * 16 + 4] = 7;  // first list's first file number
    EXPECT_THROW(image_pack::parse(bad_index.data(), bad_index.size()), std::runtime_error);
}

TEST(DamageImages, CountsSizesFormAndOrder) {
    struct Group {
        int width, height, count;
    };
    // Groups are listed in the order the images are stored: 800 dust, 600 hairs and 200 scratches.
    const std::vector<std::pair<const EncodedImageList*, std::vector<Group>>> sets = {
        {&dust_images(), {{128, 128, 200}, {16, 16, 200}, {32, 32, 200}, {64, 64, 200}}},
        {&hairs_images(), {{128, 128, 200}, {256, 256, 200}, {64, 64, 200}}},
        {&scratches_images(), {{256, 1024, 50}, {64, 128, 50}, {128, 256, 50}, {128, 512, 50}}},
    };
    // Holds each image's raw decoded pixels, so two images with the same pixels but different
    // bytes still count as a repeat.
    std::set<std::vector<std::uint8_t>> pixels;
    for (const auto& [list, groups] : sets) {
        std::size_t at = 0;
        for (const auto& group : groups) {
            for (int i = 0; i < group.count; ++i, ++at) {
                ASSERT_LT(at, list->size());
                const auto& bytes = (*list)[at];
                SCOPED_TRACE("image " + std::to_string(at));
                ASSERT_TRUE(test::has_png_signature(bytes));
                const auto chunks = png_chunks(bytes);
                std::vector<std::string> types;
                for (const auto& c : chunks) types.push_back(c.type);
                EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
                const auto header = png_header(chunks);
                // Colour type 2 is 8-bit RGB with no alpha.
                EXPECT_EQ(header.colour_type, 2);
                EXPECT_EQ(header.bit_depth, 8);
                EXPECT_EQ(header.interlace, 0);

                const cv::Mat image = decode(bytes);
                ASSERT_EQ(image.type(), CV_8UC3);
                ASSERT_EQ(image.cols, group.width);
                ASSERT_EQ(image.rows, group.height);
                // light marks on black: black leaves the frame alone
                cv::Mat grey;
                cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
                double high = 0;
                cv::minMaxLoc(grey, nullptr, &high);
                EXPECT_GE(high, 96.0);
                // At least 30% of pixels must be pure black; for a 16 x 16 image that is 76 of
                // 256.
                EXPECT_GE(grey.total() - cv::countNonZero(grey), grey.total() * 3 / 10);
                // Both outer columns must be fully black.
                EXPECT_EQ(cv::countNonZero(grey.col(0)) + cv::countNonZero(grey.col(grey.cols - 1)), 0);
                EXPECT_TRUE(pixels.insert(std::vector<std::uint8_t>(image.datastart, image.dataend)).second)
                    << "two damage images alike";
            }
        }
        // Ensures no images are left over after the last group.
        EXPECT_EQ(at, list->size());
    }
    // 800 + 600 + 200 images, all distinct.
    EXPECT_EQ(pixels.size(), 1600u);
}

} // namespace
} // namespace quenatix
