// The false-colours monitor: its zones against a CPU rule, the legend laid over the frame at its
// place, the legend left out when its picture is missing; the overlay image cache; the built-in
// legend pictures.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gpu/base/log.h"
#include "gpu_core/cl_env.h"
#include "processor/kernels/false_colors.h"
#include "processor/overlay/image_cache.h"
#include "state/global_settings.h"
#include "support/image_reference.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// Every kernel and cache lookup here runs on this one shared queue, so the overlay caches, which
// keep a texture per queue and size class, hand back the same textures across tests.
const test::ClEnv& env() { return test::shared_env(); }

// Rec. 709 weights in double. They sum to 1, so a grey of value g has luminance g and the grey
// fixtures below can be read straight off as zones.
double luminance(const Rgba& c) { return 0.2125 * c[0] + 0.7154 * c[1] + 0.0721 * c[2]; }

// A luminance within rounding below a zone's edge counts as reaching it (white is zone 15).
int zone(double l) { return std::clamp(static_cast<int>(std::trunc(l * 15 + 1e-4)), 0, 15); }

// The palette colour for zone z, with the pixel's own alpha because the kernel leaves alpha as it
// was. z must lie in 0..15, as it does for zone() results and the loop indices.
Rgba zone_colour(int z, float alpha) {
    const auto& c = false_color_palette[static_cast<std::size_t>(z)];
    return {c.x, c.y, c.z, alpha};
}

// The zone whose colour a pixel shows, or -1.
int shown_zone(const Rgba& c) {
    // Matches RGB only, within 1e-6 per channel, against each entry in turn. Alpha comes from the
    // pixel, so it never decides the match.
    for (int z = 0; z < 16; ++z) {
        const Rgba p = zone_colour(z, c[3]);
        if (std::fabs(p[0] - c[0]) < 1e-6f && std::fabs(p[1] - c[1]) < 1e-6f && std::fabs(p[2] - c[2]) < 1e-6f)
            return z;
    }
    // Blended pixels land here, such as the translucent legend panel over a zone colour.
    return -1;
}

// Runs the kernel once on an upload of `in`. With `in_place`, source and destination are one
// texture. Otherwise the destination starts at -3 in every channel, so a pixel the kernel never
// writes cannot pass for a palette colour.
Picture run(const Picture& in, bool scale, bool in_place, bool drop_legend = false) {
    auto source = test::upload(in);
    auto destination = in_place ? source : test::upload(Picture(in.width, in.height, Rgba{-3, -3, -3, -3}));
    FalseColorsKernel kernel(env().queue, source, destination, true);
    kernel.set_scale_enabled(scale);
    if (drop_legend) {
        // The legend has two pictures: the gradient bar held by the kernel and the scale panel
        // held by its scale overlay. Both are cleared, as when neither picture could be decoded.
        kernel.set_overlay(nullptr);
        kernel.get_scale_overlay()->set_overlay(nullptr);
    }
    kernel.process();
    return test::download(destination);
}

TEST(FalseColors, ZonesFollowRec709Luminance) {
    // Greys on the zone table's edges, then random colours beyond both ends of the range.
    Picture in = test::noise(13, 11, 3, -0.2f, 1.3f);
    // Expected zones: 0 and -0.1 (clamped) give 0. 0.5 gives trunc(7.5) = 7, 0.999 gives
    // trunc(14.985) = 14, 1.0 gives 15, 1.7 gives 25.5 clamped to 15, and 7/15 + 0.01 gives 7.15,
    // zone 7.
    const float greys[] = {0.0f, -0.1f, 0.5f, 0.999f, 1.0f, 1.7f, 7.0f / 15.0f + 0.01f};
    // Alphas cycle 0, 0.25, 0.5, 0.75 along the row, so the exact check below also shows alpha
    // passing through unchanged.
    for (int i = 0; i < 7; ++i) in.set(i, 0, Rgba{greys[i], greys[i], greys[i], 0.25f * (i % 4)});
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "into another texture");
        // Scale off, so no legend is drawn and every pixel must be a zone colour.
        const Picture out = run(in, false, in_place);
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) {
                const Rgba c = in.at(x, y);
                const double l = luminance(c);
                // Sums of the products may round either way at a zone's edge.
                if (std::fabs(l * 15 - std::round(l * 15)) < 1e-4 && std::round(l * 15) != 15) continue;
                // Of the greys, only black at (0, 0) is skipped by the edge test, since 0 * 15 is
                // exactly whole. White is kept because zone() adds 1e-4 before truncating, so a
                // sum a hair under 15 still counts as zone 15.
                const Rgba expected = zone_colour(zone(l), c[3]);
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(out.at(x, y)[ch], expected[ch]) << x << "," << y << " l " << l << " ch " << ch;
            }
        // Black zone 0, mid grey zone 7, the last zone only from 1 up.
        EXPECT_EQ(shown_zone(out.at(0, 0)), 0);
        EXPECT_EQ(shown_zone(out.at(1, 0)), 0);
        EXPECT_EQ(shown_zone(out.at(2, 0)), 7);
        EXPECT_EQ(shown_zone(out.at(3, 0)), 14);
        EXPECT_EQ(shown_zone(out.at(4, 0)), 15);
        EXPECT_EQ(shown_zone(out.at(5, 0)), 15);
    }
}

// Sets the process-wide false-colour mode for one scope. `saved` is initialised before the
// constructor body runs, so it holds the earlier mode, and the destructor restores it even when an
// ASSERT leaves the test early.
struct FlipMode {
    std::int32_t saved = false_color_mode();
    explicit FlipMode(std::int32_t mode) { set_false_color_mode(mode); }
    ~FlipMode() { set_false_color_mode(saved); }
};

// The legend on a flat grey frame about a tenth of the pictures' size.
TEST(FalseColors, LegendIsLaidOverTheFrameAtItsPlace) {
    const int w = 385, h = 217;
    const float grey = 0.3f;  // zone 4
    const Picture in(w, h, Rgba{grey, grey, grey, 1});
    // The legend is laid out in 3840 x 2160 coordinates. Here m = min(385 / 3840, 217 / 2160) =
    // 0.10026 maps them onto the frame.
    const float m = std::min(static_cast<float>(w) / 3840, static_cast<float>(h) / 2160);
    // 192.5 is the middle of the gradient bar's columns 163..222 in the legend picture. 192.5 *
    // 0.10026 rounds to column 19.
    const int bar_x = static_cast<int>(std::lround(192.5f * m));
    for (std::int32_t mode : {false_color_modes::none, false_color_modes::flip_vertical}) {
        SCOPED_TRACE(mode);
        const FlipMode flip(mode);
        const Picture out = run(in, true, false);
        // Down the bar the zones fall from the top zones to 0 (rise, when flipped).
        std::vector<int> zones;
        // Rows 175 * m (17) to 1985 * m (199) lie inside the bar's rows 151..2008 scaled (15.1 to
        // 201.3), so every sampled pixel must show a zone.
        for (int y = static_cast<int>(175 * m); y <= static_cast<int>(1985 * m); ++y) {
            const int z = shown_zone(out.at(bar_x, y));
            ASSERT_GE(z, 0) << "row " << y;
            zones.push_back(z);
        }
        // Reversing the flipped bar lets the same top-to-bottom checks serve both modes.
        if (mode == false_color_modes::flip_vertical) std::reverse(zones.begin(), zones.end());
        std::string listed;
        for (int z : zones) listed += std::to_string(z) + " ";
        SCOPED_TRACE(listed);
        EXPECT_GE(zones.front(), 14);
        EXPECT_EQ(zones.back(), 0);
        EXPECT_TRUE(std::is_sorted(zones.rbegin(), zones.rend()));
        // Mid-bar is mid grey.
        EXPECT_NEAR(zones[zones.size() / 2], 7, 1);

        // Right of the legend: the frame's zone.
        for (int y : {5, h / 2, h - 5}) EXPECT_EQ(shown_zone(out.at(bar_x + 20, y)), 4) << y;
        // On the panel, away from the labels: its translucent grey over the zone colour.
        const int panel_y = mode == false_color_modes::flip_vertical ? h - 1 - static_cast<int>(600 * m)
                                                                     : static_cast<int>(600 * m);
        // The scale panel's pixel is grey 127 at alpha 129 in 8 bits. Over the opaque zone-4
        // frame, the expected colour is the zone colour mixed toward that grey by that alpha,
        // within 0.02.
        const Rgba z4 = zone_colour(4, 1);
        const float a = 129.0f / 256.0f, g = 127.0f / 256.0f;
        // Column 60 * m = 6 is inside the panel (legend columns below 163, about 16 here) and left
        // of the bar. Row 60, or its mirror 156 when flipped, falls between labels.
        const Rgba p = out.at(static_cast<int>(60 * m), panel_y);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(p[ch], z4[ch] * (1 - a) + g * a, 0.02f) << ch;
        // Above and below the panel (rows 0 .. 104 and 2055 on) the frame's zone shows.
        EXPECT_EQ(shown_zone(out.at(static_cast<int>(60 * m), 2)), 4);
        // Row h - 3 = 214 maps back to about legend row 2134, past 2055, where the scale picture
        // is transparent.
        EXPECT_EQ(shown_zone(out.at(static_cast<int>(60 * m), h - 3)), 4);
    }
}

TEST(FalseColors, WithoutLegendOnlyTheZonesAreDrawn) {
    // Grey 0.3 is zone 4 (4.5 truncated), so every pixel in each case must show zone 4.
    const Picture in(97, 55, Rgba{0.3f, 0.3f, 0.3f, 1});
    struct Case {
        const char* what;
        bool scale;
        bool drop_legend;
    };
    // A legend picture that could not be decoded: the legend passes are left out and the frame still
    // renders.
    test::TempDir dir;
    const std::string log = dir.file("log.txt");
    quenatix::testing::reset_log_path(log);
    // Scale off never needs the pictures. The missing-pictures case runs twice, so a message
    // repeated per frame would show up as a second line.
    for (const Case& c : {Case{"scale off", false, false}, Case{"legend pictures missing", true, true},
                          Case{"legend pictures missing again", true, true}}) {
        SCOPED_TRACE(c.what);
        const Picture out = run(in, c.scale, false, c.drop_legend);
        for (int y = 0; y < in.height; ++y)
            for (int x = 0; x < in.width; ++x) ASSERT_EQ(shown_zone(out.at(x, y)), 4) << x << "," << y;
    }
    // Logging is pointed back at its usual path before the temp file is read.
    quenatix::testing::reset_log_path(compute_log_path());
    // Said once for the process, not once a frame.
    std::ifstream file(log);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string line = "image is not available; the legend is left out";
    // The message must appear, and no second copy may follow the first.
    const auto first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << text;
}

// A kernel built from the queue alone has no legend yet. A destination 97 pixels wide picks size
// class 0 (widths up to 1024), and the kernel must then hold the very textures the caches give for
// that class.
TEST(FalseColors, DestinationChoosesTheLegendSize) {
    FalseColorsKernel kernel(env().queue);
    EXPECT_FALSE(kernel.get_overlay());
    auto frame = test::upload(Picture(97, 55, Rgba{0, 0, 0, 1}));
    kernel.set_destination(frame);
    std::shared_ptr<TextureHolder> expected;
    overlay::gradient_images().get(expected, env().queue, 0);
    ASSERT_TRUE(expected);
    EXPECT_EQ(kernel.get_overlay(), expected);
    overlay::scale_images().get(expected, env().queue, 0);
    EXPECT_EQ(kernel.get_scale_overlay()->get_overlay(), expected);
    EXPECT_TRUE(kernel.get_fitted_overlay());
}

// --- the image cache --------------------------------------------------------------------------------

TEST(OverlayImageCache, SizeClassesByWidth) {
    struct Case {
        std::uint64_t width;
        int size_class;
    };
    // Class edges: widths up to 1024 are class 0, 1025 to 4096 class 1, and 4097 to 8192 class 2.
    for (const Case& c : {Case{1, 0}, Case{1024, 0}, Case{1025, 1}, Case{1920, 1}, Case{3840, 1}, Case{4096, 1},
                          Case{4097, 2}, Case{8192, 2}})
        EXPECT_EQ(overlay::image_size_index(c.width), c.size_class) << c.width;
    // The texture overload goes by the texture's width: 1025 x 1 is class 1.
    EXPECT_EQ(overlay::image_size_index(test::upload(Picture(1025, 1, Rgba{0, 0, 0, 0}))), 1);
}

TEST(OverlayImageCache, OneTexturePerQueueAndSizeClass) {
    auto& cache = overlay::scale_images();
    std::shared_ptr<TextureHolder> a, b, c, d;
    cache.get(a, env().queue, 1);
    // A second request for the same queue and class returns the same shared texture.
    cache.get(b, env().queue, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->get_width(), 3840u);
    EXPECT_EQ(a->get_height(), 2160u);
    EXPECT_EQ(a->get_pixel_format(), TextureDesc::rgba32float);
    // Class 2 gets its own texture, even though every list entry points at the same bytes.
    cache.get(c, env().queue, 2);
    EXPECT_NE(c, a);
    const test::ClEnv other = test::make_cl_env();
    // Another OpenCL environment's queue gets a texture of its own, bound to that queue.
    cache.get(d, other.queue, 1);
    ASSERT_TRUE(d);
    EXPECT_NE(d, a);
    EXPECT_EQ(d->get_command_queue(), other.queue);
    // No entry of that size class.
    std::shared_ptr<TextureHolder> none = a;
    cache.get(none, env().queue, 3);
    EXPECT_FALSE(none);
}

// A cache whose one entry, class 0, holds nine bytes that start like a PNG signature and then
// stop, so decoding fails.
class BrokenImages : public overlay::image_cache {
public:
    BrokenImages() : image_cache(5) {}
    const overlay::ImageList& image_list() const override { return list_; }
    // `bytes` is declared before `list_`, so it is built first and `list_` can take its data
    // pointer and size. Swapping the two would point the entry at an unbuilt vector.
    std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5};
    overlay::ImageList list_{{0, "broken", bytes.data(), bytes.size()}};
};

TEST(OverlayImageCache, UndecodableOrMissingBytesGiveAnEmptyTexture) {
    test::TempDir dir;
    const std::string log = dir.path() + "/log.txt";
    quenatix::testing::reset_log_path(log);
    BrokenImages cache;
    std::shared_ptr<TextureHolder> texture;
    cache.get(texture, env().queue);
    EXPECT_FALSE(texture);
    EXPECT_EQ(cache.size(), 0u);
    // Tried again, not remembered as a failure.
    cache.get(texture, env().queue);
    EXPECT_FALSE(texture);
    // Null data of size zero also yields no texture and adds no entry.
    cache.make_texture(texture, env().queue, 0, nullptr, 0, StreamSpace());
    EXPECT_FALSE(texture);
    EXPECT_EQ(cache.size(), 0u);
    quenatix::testing::reset_log_path(compute_log_path());
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t lines = 0;
    for (std::size_t at = text.find("**** overlay cache error: "); at != std::string::npos;
         at = text.find("**** overlay cache error: ", at + 1))
        ++lines;
    // Three failed attempts leave exactly two overlay-cache error lines, and the decoder's message
    // appears in the log.
    EXPECT_EQ(lines, 2u) << text;
    EXPECT_NE(text.find("image buffer is not VALID. message = "), std::string::npos) << text;
}

// --- the built-in pictures --------------------------------------------------------------------------

cv::Mat decode(const overlay::BuiltinImage& image) {
    // IMREAD_UNCHANGED keeps the alpha channel, so the pictures decode as four 8-bit channels. An
    // undecodable buffer gives an empty Mat, which fails the size checks.
    const std::vector<std::uint8_t> bytes(image.data, image.data + image.size);
    return cv::imdecode(bytes, cv::IMREAD_UNCHANGED);
}

TEST(LegendPictures, ListsCarryOnePictureInThreeSizes) {
    // Each list has three entries, size classes 0, 1 and 2 in order, all sharing one data pointer,
    // so a single picture serves every size class.
    for (const overlay::ImageList* list : {&overlay::gradient_images().image_list(), &overlay::scale_images().image_list()}) {
        ASSERT_EQ(list->size(), 3u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ((*list)[k].size_class, k);
            EXPECT_EQ((*list)[k].data, (*list)[0].data);
        }
    }
    EXPECT_EQ(overlay::gradient_images().image_list()[1].name, "falsecolor_gradient_4k");
    EXPECT_EQ(overlay::scale_images().image_list()[2].name, "falsecolor_scale_8k");
}

TEST(LegendPictures, GradientIsAGreyBarOnTransparency) {
    const cv::Mat image = decode(overlay::gradient_images().image_list()[0]);
    ASSERT_EQ(image.cols, 3840);
    ASSERT_EQ(image.rows, 2160);
    ASSERT_EQ(image.type(), CV_8UC4);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x) {
            const cv::Vec4b p = image.at<cv::Vec4b>(y, x);
            // Only the bar is opaque: columns 163..222 and rows 151..2008. Every other pixel has
            // alpha 0.
            const bool bar = x >= 163 && x <= 222 && y >= 151 && y <= 2008;
            if (!bar) {
                ASSERT_EQ(p[3], 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(p[3], 255);
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
            // White through row 191, then a linear fall. Row 1100 expects 255 * 908.5 / 1820.6 =
            // 127.2, row 2005 expects 0.49, and from row 2006 on the value must be exactly 0.
            const double expected = y <= 191 ? 255 : std::max(0.0, 255 * (2008.5 - y) / 1820.6);
            ASSERT_LE(std::fabs(p[0] - expected), 1.0) << "row " << y;
            if (y >= 2006) ASSERT_EQ(p[0], 0);
        }
}

TEST(LegendPictures, ScaleIsATranslucentPanelWithThreeLabels) {
    const cv::Mat image = decode(overlay::scale_images().image_list()[0]);
    ASSERT_EQ(image.cols, 3840);
    ASSERT_EQ(image.rows, 2160);
    ASSERT_EQ(image.type(), CV_8UC4);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 163; x < image.cols; ++x) ASSERT_EQ(image.at<cv::Vec4b>(y, x)[3], 0) << x << "," << y;
    // Left of column 163, the first and last rows and the rows just outside the panel (104 and
    // 2055) are transparent.
    for (int y : {0, 104, 2055, 2159})
        for (int x = 0; x < 163; ++x) ASSERT_EQ(image.at<cv::Vec4b>(y, x)[3], 0) << x << "," << y;
    // The panel's colour between the labels.
    for (int y : {300, 700, 1500, 1900})
        for (int x : {40, 100, 150}) EXPECT_EQ(image.at<cv::Vec4b>(y, x), cv::Vec4b(127, 127, 127, 129)) << x << "," << y;
    // Each label's inked rows, right edge and tick.
    struct Label {
        int top, tick_top;
    };
    // Each label has 38 inked rows (top to top + 37) and ink reaching column 119. Ink means a
    // first channel above the panel's 127. Each tick is 10 opaque white rows across columns
    // 145..162.
    for (const Label& l : {Label{148, 151}, Label{1083, 1096}, Label{1974, 1999}}) {
        int first = -1, last = -1, right = -1;
        // The scan starts 30 rows above the expected top and runs 70 rows past it, so ink that
        // starts early or runs long would show.
        for (int y = l.top - 30; y < l.top + 70; ++y)
            for (int x = 0; x < 140; ++x)
                if (image.at<cv::Vec4b>(y, x)[0] > 127) {
                    if (first < 0) first = y;
                    last = y;
                    right = std::max(right, x);
                }
        EXPECT_EQ(first, l.top);
        EXPECT_EQ(last, l.top + 37);
        EXPECT_EQ(right, 119);
        for (int y = l.tick_top; y < l.tick_top + 10; ++y)
            for (int x = 145; x <= 162; ++x) ASSERT_EQ(image.at<cv::Vec4b>(y, x), cv::Vec4b(255, 255, 255, 255));
        // Panel grey just above and just below shows the tick is exactly 10 rows tall.
        EXPECT_EQ(image.at<cv::Vec4b>(l.tick_top - 1, 150)[0], 127);
        EXPECT_EQ(image.at<cv::Vec4b>(l.tick_top + 10, 150)[0], 127);
    }
}

} // namespace
} // namespace quenatix
