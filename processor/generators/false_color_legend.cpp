// Draws the two pictures of the false-colour legend (3840 x 2160 RGBA, 8 bits): the grey gradient bar
// and the translucent scale panel with its labels and ticks, checks the geometry it drew and writes
// them as PNG files. Usage: false_color_legend GRADIENT.png SCALE.png
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "overscan/generators/png_writer.h"

namespace {

// Output frame size in pixels; drawing, checks and PNG encoding all use it, so every Image holds
// width * height * 4 bytes.
constexpr int width = 3840;
constexpr int height = 2160;

// The bar.
constexpr int bar_left = 163, bar_right = 222, bar_top = 151, bar_bottom = 2008, bar_white_end = 191;
// The panel.
constexpr int panel_right = 162, panel_top = 105, panel_bottom = 2054, corner_radius = 24;
// panel_grey is the straight, unpremultiplied grey of uncovered panel pixels and panel_alpha their
// alpha byte; check_scale requires exactly these two values wherever coverage is zero.
constexpr int panel_grey = 127, panel_alpha = 129;
// Labels, right-aligned at one column; ticks at the panel's right edge.
constexpr int label_right = 119, label_height = 38, tick_left = 145, tick_rows = 10;
// top is the label's first inked row and tick_top the first of its tick's tick_rows rows, both
// counted in frame rows.
struct Label {
    const char* text;
    int top;
    int tick_top;
};
// The tops lie far apart (148, 1083, 1974), so check_scale's 200-row window round one label never
// reaches another.
constexpr Label labels[] = {{"109", 148, 151}, {"50", 1083, 1096}, {"0", 1974, 1999}};

// Prints the message on stderr and ends the process with status 1, so nothing after a failed check
// runs.
[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "false_color_legend: %s\n", what.c_str());
    std::exit(1);
}

void check(bool condition, const std::string& what) {
    if (!condition) fail(what);
}

using Image = std::vector<std::uint8_t>;
// Pixels are stored row by row, four bytes (R, G, B, A) each; there is no bounds check, so callers
// keep 0 <= x < width and 0 <= y < height.
std::uint8_t* at(Image& image, int x, int y) { return &image[(static_cast<std::size_t>(y) * width + x) * 4]; }
const std::uint8_t* at(const Image& image, int x, int y) {
    return &image[(static_cast<std::size_t>(y) * width + x) * 4];
}

// 255 down to bar_white_end, then a linear ramp floored at 1, and 0 for rows 2006 to 2008.
// Example: row 1100 gives 255 * 908.5 / 1820.6 ≈ 127.2, so 127; row 2005 gives about 0.49, which
// is lifted to 1.
int bar_level(int row) {
    if (row <= bar_white_end) return 255;
    if (row > 2005) return 0;
    const double v = 255.0 * (2008.5 - row) / 1820.6;
    return std::max(1, static_cast<int>(std::lround(v)));
}

Image draw_gradient() {
    // Zero-filled, so everything outside the bar stays transparent black.
    Image image(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = bar_top; y <= bar_bottom; ++y)
        for (int x = bar_left; x <= bar_right; ++x) {
            std::uint8_t* p = at(image, x, y);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(bar_level(y));
            p[3] = 255;
        }
    return image;
}

void check_gradient(const Image& image) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = at(image, x, y);
            const bool in_bar = x >= bar_left && x <= bar_right && y >= bar_top && y <= bar_bottom;
            if (!in_bar) {
                check(p[3] == 0, "gradient: opaque outside the bar");
                continue;
            }
            check(p[3] == 255 && p[0] == p[1] && p[1] == p[2], "gradient: the bar is not opaque grey");
            // The ramp without the floor of 1; the tolerance of 1 absorbs both rounding and that
            // floor (row 2005 holds 1 against an expected 0.49).
            const double expected = y <= bar_white_end ? 255.0 : std::clamp(255.0 * (2008.5 - y) / 1820.6, 0.0, 255.0);
            check(std::fabs(p[0] - expected) <= 1.0, "gradient: row " + std::to_string(y) + " off the ramp");
            if (y >= 2006) check(p[0] == 0, "gradient: the last rows are not black");
        }
}

// Inside the panel: the rounded corners are at its left edge.
bool in_panel(int x, int y) {
    if (x < 0 || x > panel_right || y < panel_top || y > panel_bottom) return false;
    const double r = corner_radius;
    const double cx = r - 0.5;
    // The centres of the two left corner arcs are (23.5, 128.5) and (23.5, 2030.5). Comparing cy
    // with half the frame height tells the top arc, tested on rows above it, from the bottom arc,
    // tested on rows below it.
    for (double cy : {panel_top + r - 0.5, panel_bottom - r + 0.5}) {
        const bool in_corner_box = x < r && (cy < height / 2 ? y < cy : y > cy);
        // Example: the panel's top-left pixel (0, 105) lies about 33.2 from its centre, more than
        // 24, so it is cut off; (23, 105) lies about 23.5 away and stays.
        if (in_corner_box && std::hypot(x - cx, y - cy) > r) return false;
    }
    return true;
}

// White label coverage, placed so that its inked rows start at `top` and its last inked column is
// `right`.
void draw_label(cv::Mat& coverage, const std::string& text, int top, int right) {
    const int font = cv::FONT_HERSHEY_SIMPLEX;
    int baseline = 0;
    const cv::Size unit = cv::getTextSize(text, font, 1.0, 1, &baseline);
    // unit.height is the text height at scale 1, so this scale brings the text to about
    // label_height rows.
    const double scale = static_cast<double>(label_height) / unit.height;
    const int thickness = std::max(1, static_cast<int>(std::lround(scale * 1.6)));
    // The text is drawn loosely on a 114 x 152 scratch canvas and then cut to its inked box, so
    // its final placement comes from that box and not from putText's origin.
    cv::Mat ink = cv::Mat::zeros(label_height * 3, label_height * 4, CV_8UC1);
    cv::putText(ink, text, cv::Point(label_height / 2, label_height * 2), font, scale, cv::Scalar(255), thickness,
                cv::LINE_AA);
    // The inked box, then its rows scaled to the label's height.
    cv::Mat points;
    cv::findNonZero(ink, points);
    check(!points.empty(), "scale: nothing drawn for " + text);
    const cv::Rect box = cv::boundingRect(points);
    cv::Mat glyphs;
    // Keeps the box's aspect ratio at 38 rows: for example, a 60 x 40 box becomes 57 x 38.
    const int w = std::max(1, static_cast<int>(std::lround(box.width * static_cast<double>(label_height) / box.height)));
    cv::resize(ink(box), glyphs, cv::Size(w, label_height), 0, 0, cv::INTER_AREA);
    // Resizing may leave the first or last row without ink; keep the rows exact.
    for (int row : {0, label_height - 1})
        if (cv::countNonZero(glyphs.row(row)) == 0) glyphs.at<std::uint8_t>(row, w / 2) = 128;
    // This one-column loop forces ink into the last column, so check_scale finds that column
    // exactly at label_right.
    for (int col : {w - 1})
        if (cv::countNonZero(glyphs.col(col)) == 0) glyphs.at<std::uint8_t>(label_height / 2, col) = 128;
    // The glyph block's last column lands on `right`, which right-aligns it.
    glyphs.copyTo(coverage(cv::Rect(right - w + 1, top, w, label_height)));
}

// The coverage (0 for panel, 255 for white) is returned through the parameter because check_scale
// needs it; the picture composites white at that coverage over the translucent grey.
Image draw_scale(cv::Mat& coverage) {
    coverage = cv::Mat::zeros(height, width, CV_8UC1);
    for (const Label& label : labels) {
        draw_label(coverage, label.text, label.top, label_right);
        // The tick spans the 18 columns tick_left..panel_right at full coverage, so it comes out
        // opaque white.
        coverage(cv::Rect(tick_left, label.tick_top, panel_right - tick_left + 1, tick_rows)).setTo(255);
    }
    Image image(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = panel_top; y <= panel_bottom; ++y)
        for (int x = 0; x <= panel_right; ++x) {
            if (!in_panel(x, y)) continue;
            const double a = coverage.at<std::uint8_t>(y, x) / 255.0;
            std::uint8_t* p = at(image, x, y);
            // White at coverage a is laid over the panel in premultiplied form, then the colour is
            // divided back by the alpha. Example: a = 0 gives ≈ 64.25 / 0.506, that is 127 with
            // alpha 129; a = 0.5 gives ≈ 159.6 / 0.753 ≈ 212 with alpha 192.
            const double grey = panel_grey * (1 - a) * panel_alpha / 255.0 + 255.0 * a;
            const double alpha = panel_alpha / 255.0 * (1 - a) + a;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::lround(std::min(255.0, grey / alpha)));
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0));
        }
    return image;
}

void check_scale(const Image& image, const cv::Mat& coverage) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = at(image, x, y);
            if (!in_panel(x, y)) {
                check(p[3] == 0, "scale: opaque outside the panel at " + std::to_string(x) + "," + std::to_string(y));
                continue;
            }
            if (coverage.at<std::uint8_t>(y, x) == 0)
                check(p[0] == panel_grey && p[1] == panel_grey && p[2] == panel_grey && p[3] == panel_alpha,
                      "scale: the panel's colour at " + std::to_string(x) + "," + std::to_string(y));
            else
                check(p[0] >= panel_grey && p[0] == p[1] && p[1] == p[2], "scale: a label is not white");
        }
    for (const Label& label : labels) {
        // The label's inked rows and its right edge.
        int first = -1, last = -1, right = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < tick_left; ++x)
                if (coverage.at<std::uint8_t>(y, x) && std::abs(y - label.top) < 200) {
                    if (first < 0) first = y;
                    last = y;
                    right = std::max(right, x);
                }
        // These hold because draw_label forces ink into the first and last glyph rows and the last
        // column.
        check(first == label.top && last == label.top + label_height - 1,
              std::string("scale: rows of label ") + label.text);
        check(right == label_right, std::string("scale: label ") + label.text + " is not right-aligned");
        for (int y = label.tick_top; y < label.tick_top + tick_rows; ++y)
            for (int x = tick_left; x <= panel_right; ++x) {
                const std::uint8_t* p = at(image, x, y);
                check(p[0] == 255 && p[3] == 255, std::string("scale: tick of ") + label.text);
            }
    }
}

// A failed open or write leaves the stream bad, and the check then ends the run.
void write(const std::string& path, const Image& image) {
    const auto png = quenatix::generators::encode_png(image.data(), width, height, 4, {}, 9);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    check(static_cast<bool>(out), "cannot write " + path);
}

} // namespace

// All drawing and checks finish before the first write, so a failed check leaves neither file
// written.
int main(int argc, char** argv) {
    if (argc != 3) fail("usage: false_color_legend GRADIENT.png SCALE.png");
    const Image gradient = draw_gradient();
    check_gradient(gradient);
    cv::Mat coverage;
    const Image scale = draw_scale(coverage);
    check_scale(scale, coverage);
    write(argv[1], gradient);
    write(argv[2], scale);
    return 0;
}
