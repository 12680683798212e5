// Draws the built-in gate, perforation and damage image sets and packs them for embedding.
//
//   quenatix_image_sets GATES_PACK DAMAGE_PACK [--dump FOLDER]
//
// Everything is derived from fixed seeds, so every build produces the same bytes. The drawings are
// checked against what the overscan and damage kernels rely on; a failed check fails the build.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "overscan/damage_formats.h"
#include "overscan/gate_formats.h"
#include "overscan/image_pack.h"
#include "png_writer.h"

namespace qx = quenatix;
namespace gf = quenatix::gate_formats;
namespace df = quenatix::damage_formats;
using quenatix::generators::PngChunk;
using quenatix::generators::PngWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Every failed check ends in this exception. main catches it, prints it and exits with 1; run_jobs
// first stores it in the failing job.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// The message is only built when the check fails: the checks run for every pixel.
#define CHECK(condition, message)      \
    do {                               \
        if (!(condition)) fail(message); \
    } while (false)

// Uniform numbers from the standard engine only: the standard distributions differ between libraries.
struct Rng {
    // The standard fixes mt19937's output sequence, so a seed gives the same numbers with any
    // library.
    explicit Rng(std::uint32_t seed) : engine(seed) {}
    // Dividing by 2^32 puts the result in [0, 1).
    double uniform() { return engine() * (1.0 / 4294967296.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Because uniform() stays below 1, the result lies in lo..hi inclusive. For example,
    // integer(8, 14) scales by 7, truncates to 0..6 and adds 8.
    int integer(int lo, int hi) { return lo + static_cast<int>(uniform() * (hi - lo + 1)); }
    bool chance(double p) { return uniform() < p; }
    std::mt19937 engine;
};

// FNV-1a over the text's bytes with the standard 64-bit offset basis and prime, folded to 32 bits
// by XOR of the two halves. Each distinct title therefore seeds its own stream.
std::uint32_t seed_of(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

double smoothstep(double edge0, double edge1, double x) {
    // An empty or reversed edge range becomes a hard step at edge0 instead of dividing by zero.
    if (edge1 <= edge0) return x < edge0 ? 0.0 : 1.0;
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Clamps to 0..255 and rounds half up by adding 0.5 before truncation, so 127.5 becomes 128.
std::uint8_t to_byte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); }

// Signed distance to a rounded rectangle given by its edges; negative inside.
double rounded_rect_distance(double x, double y, double left, double right, double top, double bottom, double r) {
    // dx and dy are how far the point lies beyond the rectangle shrunk by r on every side.
    // Example: edges 0, 100, 0, 50, r 10, point (5, 25) give dx = 5 and dy = -15. The point is
    // beside the left edge, at distance 5 - 10 = -5.
    const double dx = std::max(left + r - x, x - (right - r));
    const double dy = std::max(top + r - y, y - (bottom - r));
    if (dx <= 0.0 || dy <= 0.0) return std::max(dx, dy) - r;  // beside an edge, not a corner
    // With both positive the point lies off a corner and is measured to that corner's circle of
    // radius r.
    return std::sqrt(dx * dx + dy * dy) - r;
}

// Hashes unencoded pixel rows, not PNG bytes; check_distinct uses it to find identical images.
struct PixelHash {
    std::uint64_t value = 14695981039346656037ull;
    // Eight bytes a step: it runs over every pixel of every frame.
    void add(const std::uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        // Any tail shorter than eight bytes falls back to byte-wise FNV-1a steps.
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            value = (value ^ word) * 0x9e3779b97f4a7c15ull;
            value ^= value >> 29;
        }
        for (; i < size; ++i) value = (value ^ data[i]) * 1099511628211ull;
    }
};

// The title goes in as the dc:title of an XMP packet carried by every gate and strip PNG.
std::string xmp_packet(const std::string& title) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:CreatorTool=\"Quenatix image-set generator\">"
           "<dc:title>" +
           title + "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"r\"?>";
}

std::vector<PngChunk> gate_chunks(const std::string& title) {
    // Each gate and strip PNG gets a pHYs chunk, and the XMP packet as an iTXt chunk under the XMP
    // keyword.
    return {quenatix::generators::png_phys(2835), quenatix::generators::png_itxt("XML:com.adobe.xmp", xmp_packet(title))};
}

// Because pixel_hash covers the pixels, two images alike in pixels are caught whatever their
// encoded bytes.
struct Image {
    Bytes png;
    std::uint64_t pixel_hash = 0;
};

// ---------------------------------------------------------------------------------------------
// Gate edges

struct GateStyle {
    double radius;  // corner radius of the opening
    double soft;    // width of the edge ramp, outside the window
    double wobble;  // how far an edge may bulge outward
    double glow;    // grey level that light leaking over the edge reaches
};

// Neat Normal and the default case take the corner radius from the format's shape value, with a
// floor of 8; Neat Sharp ignores the value. Example, Super 8: Neat Normal value 100 gives radius
// max(8, 25) = 25, and Neat Rounded value 300 gives 300.
GateStyle gate_style(std::size_t shape, float value) {
    switch (shape) {
    case 0: return {std::max(8.0, value / 4.0), 10.0, 2.5, 30.0};
    case 1: return {3.0, 1.5, 0.8, 14.0};
    default: return {std::max(8.0, double(value)), 7.0, 2.0, 26.0};
    }
}

// One edge's outward bulge along its length: two slow waves with the variant's own phases.
struct EdgeWave {
    double amplitude, f1, p1, f2, p2;
    // Whole pixels: between the steps the rows repeat exactly, which keeps the frames small.
    double at(double t) const {
        // The two sines together span ±0.5 around 0.5, so the factor stays in [0, 1]. An edge
        // therefore only ever moves outward, by 0 to amplitude pixels.
        return std::round(amplitude * (0.5 + 0.25 * std::sin(t * f1 + p1) + 0.25 * std::sin(t * f2 + p2)));
    }
};

// The long wave's period is 200 to 600 pixels and the short one's 40 to 90. The order of the five
// draws fixes what each variant gets, so reordering them changes every image.
EdgeWave make_wave(Rng& rng, double amplitude) {
    const double two_pi = 6.283185307179586;
    return {amplitude, two_pi / rng.uniform(200, 600), rng.uniform(0, two_pi), two_pi / rng.uniform(40, 90),
            rng.uniform(0, two_pi)};
}

// Draws one RGBA gate frame row by row straight into the PNG writer. Each finished row is checked
// against the window and margin rules, then written and hashed.
Image draw_gate(const gf::FormatSpec& f, std::size_t shape, std::size_t variant, const std::string& title) {
    const int W = f.width, H = f.height;
    PngWriter writer(W, H, 4, gate_chunks(title), 2, true);
    std::vector<std::uint8_t> row(std::size_t(W) * 4);
    PixelHash hash;

    if (shape == gf::shape_off) {
        // No gate: the picture shows up to the frame's edge.
        std::fill(row.begin(), row.end(), 0);
        for (int y = 0; y < H; ++y) {
            writer.add_row(row.data());
            hash.add(row.data(), row.size());
        }
        return {writer.finish(), hash.value};
    }

    const GateStyle style = gate_style(shape, f.shape_values[shape]);
    // The seed joins format id, shape id and variant, so each variant of each format gets its own
    // waves.
    Rng rng(seed_of(std::string(f.id) + "/" + gf::shape_ids[shape] + "/" + std::to_string(variant)));
    const EdgeWave left = make_wave(rng, style.wobble), right = make_wave(rng, style.wobble);
    const EdgeWave top = make_wave(rng, style.wobble), bottom = make_wave(rng, style.wobble);
    // Solid gate grey runs from 5 to 8, stepping with the variant.
    const double base = 5.0 + double(variant % 4);
    const auto mark = gf::gate_mark(f);
    // Variant 0 gives 24 and variant 9 gives 24 + 8 × 9 = 96. The highest level stays under the
    // 100 the dark check allows.
    const int mark_level = gf::mark_level(variant);
    const double reach = style.soft + style.wobble + 2.0;  // beyond this the gate is solid

    // Top and bottom edges depend on x, so they are worked out once per column. The side edges
    // depend on y: they are set each row into left_edge and right_edge, which the pixel lambda
    // reads.
    std::vector<double> top_edge(W), bottom_edge(W);
    for (int x = 0; x < W; ++x) {
        top_edge[x] = f.y0 - top.at(x + 0.5);
        bottom_edge[x] = f.y1 + bottom.at(x + 0.5);
    }
    double left_edge = 0, right_edge = 0;
    auto pixel = [&](int x, double yc, std::uint8_t* p) {
        const double xc = x + 0.5;
        const double d = rounded_rect_distance(xc, yc, left_edge, right_edge, top_edge[x], bottom_edge[x], style.radius);
        // Alpha rises from 0 at the wobbling edge to 1 at soft pixels outside it, so the window
        // and its rounded corners stay fully transparent.
        const double a = smoothstep(0.0, style.soft, d);
        if (a <= 0.0) {
            std::memset(p, 0, 4);
            return;
        }
        // Grey falls from glow at the edge to base in the solid gate; blue sits one level above
        // red and green.
        const std::uint8_t c = to_byte(base + (style.glow - base) * (1.0 - a));
        p[0] = c;
        p[1] = c;
        p[2] = to_byte(c + 1.0);
        p[3] = to_byte(255.0 * a);
    };
    const std::uint8_t solid[4] = {to_byte(base), to_byte(base), to_byte(base + 1.0), 255};
    auto fill_solid = [&](int from, int to) {
        for (int x = std::max(from, 0); x < std::min(to, W); ++x) std::memcpy(&row[std::size_t(x) * 4], solid, 4);
    };

    // The window check also runs on the row a quarter of the way down, whatever the shape's
    // radius.
    const int quarter_row = H / 4;
    for (int y = 0; y < H; ++y) {
        const double yc = y + 0.5;
        left_edge = f.x0 - left.at(yc);
        right_edge = f.x1 + right.at(yc);
        // Rows more than reach above or below the window are solid gate throughout.
        if (yc < f.y0 - reach || yc > f.y1 + reach) {
            fill_solid(0, W);
        } else if (yc < f.y0 + style.radius + 1.0 || yc > f.y1 - style.radius - 1.0) {
            for (int x = 0; x < W; ++x) pixel(x, yc, &row[std::size_t(x) * 4]);
        } else {
            // Between the corners only the side edges need working out.
            const int l0 = int(f.x0 - reach) - 1, l1 = f.x0 + 1, r0 = f.x1 - 1, r1 = int(f.x1 + reach) + 2;
            // l0..l1 and r0..r1 bracket the side ramps with a pixel of margin; memset clears the
            // window between them, and the rest is solid. Example, Super 35 Neat Normal: reach
            // 14.5, so l0 = int(605.5) - 1 = 604, l1 = 621, r0 = 3489, r1 = 3506.
            fill_solid(0, l0);
            for (int x = std::max(l0, 0); x < l1; ++x) pixel(x, yc, &row[std::size_t(x) * 4]);
            std::memset(&row[std::size_t(l1) * 4], 0, std::size_t(r0 - l1) * 4);
            for (int x = r0; x < std::min(r1, W); ++x) pixel(x, yc, &row[std::size_t(x) * 4]);
            fill_solid(r1, W);
        }
        // The mark is drawn after the gate, opaque at the variant's grey, so the checks below see
        // it.
        if (y >= mark.y && y < mark.y + mark.size) {
            for (int x = mark.x; x < mark.x + mark.size; ++x) {
                std::uint8_t* p = &row[std::size_t(x) * 4];
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(mark_level);
                p[3] = 255;
            }
        }

        // What the frame assembly relies on, checked on the finished row.
        const bool in_window_rows = y >= f.y0 + style.radius && y < f.y1 - style.radius;
        if (in_window_rows || y == quarter_row) {
            bool clear = true;
            for (int x = f.x0; x < f.x1; ++x) clear &= row[std::size_t(x) * 4 + 3] == 0;
            CHECK(clear, title + ": window not transparent in row " + std::to_string(y));
        }
        // The margin is ceil(reach) + 1 pixels from the window, e.g. 16 for a reach of 14.5.
        // Beyond it every pixel must be opaque, with each channel at most 100.
        const int solid_from = int(std::ceil(reach)) + 1;
        auto solid_and_dark = [&](int from, int to) {
            bool ok = true;
            for (int x = std::max(from, 0); x < std::min(to, W); ++x) {
                const std::uint8_t* p = &row[std::size_t(x) * 4];
                ok &= p[3] == 255 && p[0] <= 100 && p[1] <= 100 && p[2] <= 100;
            }
            return ok;
        };
        const bool outside_rows = y < f.y0 - solid_from || y >= f.y1 + solid_from;
        CHECK(outside_rows ? solid_and_dark(0, W)
                           : solid_and_dark(0, f.x0 - solid_from) && solid_and_dark(f.x1 + solid_from, W),
              title + ": gate not opaque and dark in row " + std::to_string(y));
        // Reads back the centre pixel of the mark, which lies in the left margin halfway between
        // frame edge and window.
        if (y == mark.y + mark.size / 2)
            CHECK(row[std::size_t(mark.x + mark.size / 2) * 4] == mark_level, title + ": mark unreadable");

        writer.add_row(row.data());
        hash.add(row.data(), row.size());
    }
    return {writer.finish(), hash.value};
}

// ---------------------------------------------------------------------------------------------
// Perforation strips

struct HoleStyle {
    double height_of_pitch;
    double width_of_strip;
    double radius_of_width;
};

// One perforation per frame with a strip wider than 1000 pixels is Super 8's 1077; otherwise it is
// 16mm's 663. Formats with 4 or 5 per frame share one style.
HoleStyle hole_style(const gf::FormatSpec& f) {
    if (f.perforations_per_frame == 1) {
        // Super 8 holes are tall; 16mm holes are wide and low.
        return f.strip_width > 1000 ? HoleStyle{0.26, 0.28, 0.25} : HoleStyle{0.17, 0.34, 0.30};
    }
    return {0.42, 0.30, 0.18};
}

// Draws one perforation strip in RGBA: holes spaced by frame height over the perforation count,
// and film base fading to transparent toward the picture. The seed comes from the title, so every
// variant differs.
Image draw_strip(const gf::FormatSpec& f, bool positive, std::size_t variant, const std::string& title) {
    const int W = f.strip_width, H = f.height;
    PngWriter writer(W, H, 4, gate_chunks(title), 2, true);
    std::vector<std::uint8_t> row(std::size_t(W) * 4);
    PixelHash hash;
    Rng rng(seed_of(title));

    const HoleStyle hs = hole_style(f);
    const int n = f.perforations_per_frame;
    // Example, Super 35 with 4 per frame over 2254 rows: pitch 563.5, and the first centre at
    // 281.75, moved by up to ±56.35.
    const double pitch = double(H) / n;
    const double hole_h = pitch * hs.height_of_pitch * rng.uniform(0.98, 1.02);
    const double hole_w = W * hs.width_of_strip * rng.uniform(0.98, 1.02);
    const double hole_r = std::min(hole_w, hole_h) * hs.radius_of_width;
    const double hole_cx = W * 0.27;
    const double phase = pitch * (0.5 + rng.uniform(-0.1, 0.1));
    // Across the strip: dark holder up to about 5% of the width, film base to 56%, then a fade to
    // nothing by 66%, ahead of strip_clear_from at 70%.
    const double edge = W * 0.05, base_end = W * 0.56, fade_end = W * 0.66;
    const double tone = rng.uniform(0.92, 1.08);
    // The negative base is brighter and redder than the near-black positive one; tone shifts the
    // base brightness by up to 8%.
    const double base[3] = {positive ? 16.0 * tone : 72.0 * tone, positive ? 14.0 * tone : 38.0 * tone,
                            positive ? 13.0 * tone : 20.0 * tone};
    const double hole[3] = {positive ? 228.0 : 240.0, positive ? 232.0 : 236.0, positive ? 236.0 : 230.0};
    const double holder = 6.0;
    const auto mark = gf::strip_mark(f);
    const int mark_level = gf::mark_level(variant);
    const int clear_from = gf::strip_clear_from(f);

    int holes_seen = 0;
    bool in_hole = false;
    const int probe = int(hole_cx);
    for (int y = 0; y < H; ++y) {
        const double yc = y + 0.5;
        // nearest hole centre
        const double k = std::clamp(std::floor((yc - phase) / pitch + 0.5), 0.0, double(n - 1));
        const double hy = phase + k * pitch;
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &row[std::size_t(x) * 4];
            const double xc = x + 0.5;
            if (xc >= fade_end) {
                std::memset(p, 0, 4);
                continue;
            }
            const double film = smoothstep(edge - 1.5, edge + 1.5, xc);
            const double d = rounded_rect_distance(xc, yc, hole_cx - hole_w / 2, hole_cx + hole_w / 2, hy - hole_h / 2,
                                                   hy + hole_h / 2, hole_r);
            // Light ramps over about one pixel across the hole outline, so hole edges are
            // antialiased.
            const double light = std::clamp(0.5 - d, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                // The colour mixes from holder to base across the outer film edge, then toward the
                // hole colour inside a hole.
                const double film_colour = holder + (base[c] - holder) * film;
                p[c] = to_byte(film_colour + (hole[c] - film_colour) * light);
            }
            p[3] = to_byte(255.0 * (1.0 - smoothstep(base_end, fade_end, xc)));
        }
        if (y >= mark.y && y < mark.y + mark.size) {
            for (int x = mark.x; x < mark.x + mark.size; ++x) {
                std::uint8_t* p = &row[std::size_t(x) * 4];
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(mark_level);
                p[3] = 255;
            }
        }

        // Every row must be transparent from clear_from to the end, or the build fails.
        bool clear = true;
        for (int x = clear_from; x < W; ++x) clear &= row[std::size_t(x) * 4 + 3] == 0;
        CHECK(clear, title + ": inner columns not transparent");
        // Counts rising edges in the column through the hole centres: a row brighter than 180
        // after a darker one starts a hole. The total must equal the format's count.
        const bool bright = row[std::size_t(probe) * 4] > 180;
        if (bright && !in_hole) ++holes_seen;
        in_hole = bright;
        if (y == mark.y + mark.size / 2)
            CHECK(row[std::size_t(mark.x + mark.size / 2) * 4] == mark_level, title + ": mark unreadable");

        writer.add_row(row.data());
        hash.add(row.data(), row.size());
    }
    CHECK(holes_seen == n, title + ": " + std::to_string(holes_seen) + " holes, the format has " + std::to_string(n) +
                               " per frame");
    return {writer.finish(), hash.value};
}

// ---------------------------------------------------------------------------------------------
// Damage: light marks on black, drawn supersampled and reduced

cv::Scalar tinted(Rng& rng, double brightness, double tint) {
    // Each channel varies on its own by up to ±tint around brightness, capped at 1, and the Scalar
    // is filled in OpenCV's BGR order.
    const double r = brightness * (1.0 + rng.uniform(-tint, tint));
    const double g = brightness * (1.0 + rng.uniform(-tint, tint));
    const double b = brightness * (1.0 + rng.uniform(-tint, tint));
    return cv::Scalar(std::min(b, 1.0) * 255.0, std::min(g, 1.0) * 255.0, std::min(r, 1.0) * 255.0);
}

// 8 to 14 corners at jittered radii, squashed vertically by stretch. They are returned in fixed
// point with shift fractional bits, to match the shift the caller passes to fillPoly.
std::vector<cv::Point> blob(Rng& rng, cv::Point2d centre, double radius, int shift) {
    const int corners = rng.integer(8, 14);
    std::vector<cv::Point> points;
    const double spin = rng.uniform(0, 6.283185307179586);
    const double stretch = rng.uniform(0.6, 1.0);
    for (int i = 0; i < corners; ++i) {
        const double angle = spin + 6.283185307179586 * i / corners;
        const double r = radius * rng.uniform(0.65, 1.0);
        const double px = centre.x + r * std::cos(angle);
        const double py = centre.y + r * std::sin(angle) * stretch;
        points.emplace_back(int(std::lround(px * (1 << shift))), int(std::lround(py * (1 << shift))));
    }
    return points;
}

cv::Mat draw_dust(int size, Rng& rng) {
    // Drawn at 8 times the size for 32 pixels and below, 4 times above, then area-reduced. For
    // example, size 16 draws on a 128 canvas.
    const int scale = size <= 32 ? 8 : 4;
    const int S = size * scale;
    cv::Mat canvas(S, S, CV_8UC3, cv::Scalar::all(0));
    // 55% of images hold one speck and the rest 2 to 4; the first speck is drawn from the larger
    // radius range.
    const int specks = rng.chance(0.55) ? 1 : rng.integer(2, 4);
    for (int i = 0; i < specks; ++i) {
        const double radius = S * (i == 0 ? rng.uniform(0.08, 0.18) : rng.uniform(0.03, 0.09));
        const cv::Point2d centre(S * rng.uniform(0.32, 0.68), S * rng.uniform(0.32, 0.68));
        const auto colour = tinted(rng, rng.uniform(0.55, 1.0), 0.08);
        const std::vector<std::vector<cv::Point>> polygon{blob(rng, centre, radius, 4)};
        // The last argument is the four fractional bits that blob produced.
        cv::fillPoly(canvas, polygon, colour, cv::LINE_AA, 4);
    }
    if (rng.chance(0.3)) {
        // a short fibre caught with the speck
        const cv::Point2d a(S * rng.uniform(0.3, 0.7), S * rng.uniform(0.3, 0.7));
        const double angle = rng.uniform(0, 6.283185307179586), length = S * rng.uniform(0.1, 0.22);
        const cv::Point2d b(a.x + length * std::cos(angle), a.y + length * std::sin(angle));
        cv::line(canvas, a, b, tinted(rng, rng.uniform(0.4, 0.8), 0.05), std::max(1, S / 90), cv::LINE_AA);
    }
    // Blur scales with the canvas, so after reduction it is alike at every size.
    const double sigma = S * rng.uniform(0.008, 0.03);
    cv::GaussianBlur(canvas, canvas, cv::Size(0, 0), sigma);
    cv::Mat out;
    cv::resize(canvas, out, cv::Size(size, size), 0, 0, cv::INTER_AREA);
    return out;
}

cv::Mat draw_hair(int size, Rng& rng) {
    // 128 and 256 are drawn at twice the size, 64 at four times.
    const int scale = size >= 128 ? 2 : 4;
    const int S = size * scale;
    cv::Mat canvas(S, S, CV_8UC3, cv::Scalar::all(0));
    const int hairs = rng.chance(0.8) ? 1 : 2;
    for (int h = 0; h < hairs; ++h) {
        // a random walk whose turning rate drifts: a curled fibre
        std::vector<cv::Point2d> path;
        double angle = rng.uniform(0, 6.283185307179586), turn = rng.uniform(-0.06, 0.06);
        const double curl = rng.uniform(0.002, 0.012);
        cv::Point2d p(0, 0);
        // 60 to 140 unit steps, turning more or less as turn drifts within ±0.12 radians a step.
        const int steps = rng.integer(60, 140);
        for (int i = 0; i < steps; ++i) {
            path.push_back(p);
            turn = std::clamp(turn + rng.uniform(-curl, curl), -0.12, 0.12);
            angle += turn;
            p += cv::Point2d(std::cos(angle), std::sin(angle));
        }
        // fit the walk into the middle of the square, keeping its shape
        double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (const auto& q : path) {
            minx = std::min(minx, q.x), maxx = std::max(maxx, q.x);
            miny = std::min(miny, q.y), maxy = std::max(maxy, q.y);
        }
        // The walk's bounding box scales to 55 to 82% of the canvas. The 1e-6 floor keeps the
        // divisor positive.
        const double extent = std::max({maxx - minx, maxy - miny, 1e-6});
        const double fit = S * rng.uniform(0.55, 0.82) / extent;
        const cv::Point2d centre(S * 0.5 + S * rng.uniform(-0.05, 0.05), S * 0.5 + S * rng.uniform(-0.05, 0.05));
        std::vector<cv::Point> points;
        for (const auto& q : path) {
            const cv::Point2d r = centre + (q - cv::Point2d((minx + maxx) / 2, (miny + maxy) / 2)) * fit;
            // Times 16 gives the four fractional bits passed to polylines.
            points.emplace_back(int(std::lround(r.x * 16)), int(std::lround(r.y * 16)));
        }
        // At least scale pixels thick on the canvas, so about one pixel or more after reduction.
        const int thickness = std::max(scale, int(std::lround(scale * rng.uniform(0.8, 1.8))));
        const std::vector<std::vector<cv::Point>> lines{points};
        cv::polylines(canvas, lines, false, tinted(rng, rng.uniform(0.7, 1.0), 0.06), thickness, cv::LINE_AA, 4);
    }
    cv::GaussianBlur(canvas, canvas, cv::Size(0, 0), scale * 0.4);
    cv::Mat out;
    cv::resize(canvas, out, cv::Size(size, size), 0, 0, cv::INTER_AREA);
    return out;
}

// Each line runs near vertically from within the top 12% to within the bottom 12%, drifting and
// waving sideways. It is drawn as 48 segments whose brightness walks between 40% of its start and
// 1.
cv::Mat draw_scratch(int width, int height, Rng& rng) {
    const int scale = 2;
    const int Wc = width * scale, Hc = height * scale;
    cv::Mat canvas(Hc, Wc, CV_8UC3, cv::Scalar::all(0));
    // 70% of scratches are a single line, the rest 2 or 3; the first is the brightest range.
    const int lines = rng.chance(0.7) ? 1 : rng.integer(2, 3);
    for (int l = 0; l < lines; ++l) {
        const double x0 = Wc * rng.uniform(0.3, 0.7);
        const double drift = Wc * rng.uniform(-0.12, 0.12);
        const double amplitude = Wc * rng.uniform(0.0, 0.05), cycles = rng.uniform(0.3, 2.0);
        const double phase = rng.uniform(0, 6.283185307179586);
        const double start = Hc * rng.uniform(0.0, 0.12), end = Hc * rng.uniform(0.88, 1.0);
        const double brightness = (l == 0 ? rng.uniform(0.7, 1.0) : rng.uniform(0.3, 0.6));
        const int thickness = std::max(1, int(std::lround(scale * rng.uniform(0.7, 2.2))));
        const int segments = 48;
        double level = brightness;
        for (int s = 0; s < segments; ++s) {
            const double t0 = double(s) / segments, t1 = double(s + 1) / segments;
            level = std::clamp(level + rng.uniform(-0.12, 0.12), brightness * 0.4, 1.0);
            // The level has already stepped, so a skipped segment still moves the walk on.
            if (rng.chance(0.04)) continue;  // the scratch skips where the film lifted
            auto at = [&](double t) {
                return cv::Point2d(x0 + drift * t + amplitude * std::sin(6.283185307179586 * cycles * t + phase),
                                   start + (end - start) * t);
            };
            const cv::Point2d a = at(t0), b = at(t1);
            // Coordinates are truncated to four fractional bits to match the shift argument.
            cv::line(canvas, cv::Point(int(a.x * 16), int(a.y * 16)), cv::Point(int(b.x * 16), int(b.y * 16)),
                     cv::Scalar::all(level * 255.0), thickness, cv::LINE_AA, 4);
        }
        (void)l;
    }
    cv::Mat halo;
    cv::GaussianBlur(canvas, halo, cv::Size(0, 0), scale * 1.5);
    // Adds half of a blurred copy as a glow; 8-bit saturation caps the sum at 255.
    cv::addWeighted(canvas, 1.0, halo, 0.5, 0.0, canvas);
    cv::Mat out;
    cv::resize(canvas, out, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return out;
}

// Zeroes near-black pixels and the outer columns, and for square kinds the outer rows too. It then
// requires a peak grey of at least 96 and at least 30% black pixels, and encodes 8-bit RGB.
Image finish_damage(cv::Mat image, const std::string& title, bool black_top_bottom) {
    // Black means "no damage": clear the faint tails of the blur completely.
    cv::Mat faint;
    cv::cvtColor(image, faint, cv::COLOR_BGR2GRAY);
    // Every pixel whose grey is below 3 becomes exactly 0.
    image.setTo(cv::Scalar::all(0), faint < 3);
    image.col(0).setTo(cv::Scalar::all(0));
    image.col(image.cols - 1).setTo(cv::Scalar::all(0));
    if (black_top_bottom) {
        image.row(0).setTo(cv::Scalar::all(0));
        image.row(image.rows - 1).setTo(cv::Scalar::all(0));
    }
    cv::Mat gray;
    cv::cvtColor(image, gray, cv::COLOR_BGR2GRAY);
    double low = 0, high = 0;
    cv::minMaxLoc(gray, &low, &high);
    CHECK(high >= 96, title + ": nothing visible");
    // The share of grey pixels that are exactly zero.
    const double black_share = 1.0 - double(cv::countNonZero(gray)) / double(gray.total());
    CHECK(black_share >= 0.3, title + ": not on black");

    cv::Mat rgb;
    // OpenCV holds BGR; the PNG and the hash both use the same RGB bytes.
    cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB);
    CHECK(rgb.isContinuous(), title + ": image not continuous");
    PixelHash hash;
    hash.add(rgb.data, rgb.total() * 3);
    const std::vector<PngChunk> chunks{quenatix::generators::png_text("Software", "Quenatix image-set generator")};
    return {quenatix::generators::encode_png(rgb.data, rgb.cols, rgb.rows, 3, chunks, 6), hash.value};
}

// ---------------------------------------------------------------------------------------------

struct Job {
    // draw runs on a worker thread; its result or the exception text lands in the job's own slot.
    std::function<Image()> draw;
    Image result;
    std::string error;
};

// Runs every job on up to 16 threads that take indexes from a shared atomic counter. Each job
// writes only its own slot, so the jobs need no lock. Once all threads have joined, the first
// recorded error in job order is rethrown.
void run_jobs(std::vector<Job>& jobs) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // From the back: the largest frames come last in table order, and should start first.
        for (std::size_t n = next++; n < jobs.size(); n = next++) {
            // n counts up while i counts down from the last job.
            const std::size_t i = jobs.size() - 1 - n;
            try {
                jobs[i].result = jobs[i].draw();
            } catch (const std::exception& e) {
                jobs[i].error = e.what();
            }
        }
    };
    // hardware_concurrency may report 0; max keeps at least one thread.
    const unsigned count = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < count; ++i) threads.emplace_back(worker);
    for (auto& t : threads) t.join();
    for (const auto& job : jobs) CHECK(job.error.empty(), job.error);
}

// Lists of job indexes; a job's PNG is stored once however many lists use it.
struct PackPlan {
    std::vector<std::vector<std::size_t>> lists;
};

void write_file(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    CHECK(file != nullptr, "cannot write " + path);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose is checked too, since buffered data may fail only when flushed.
    CHECK(std::fclose(file) == 0 && ok, "cannot write " + path);
}

// Pointers to every job's PNG in job order; the plan's lists refer to them by index.
void write_pack(const std::string& path, const PackPlan& plan, const std::vector<Job>& jobs) {
    std::vector<const Bytes*> images;
    for (const auto& job : jobs) images.push_back(&job.result.png);
    write_file(path, quenatix::image_pack::build(plan.lists, images));
}

void dump(const std::string& folder, const std::string& prefix, const std::vector<Job>& jobs) {
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        char name[64];
        // Files are numbered by job index in four digits, e.g. gate_0012.png.
        std::snprintf(name, sizeof name, "%s_%04zu.png", prefix.c_str(), i);
        write_file(folder + "/" + name, jobs[i].result.png);
    }
}

void check_distinct(const std::vector<Job>& jobs, const std::vector<std::size_t>& which, const std::string& what) {
    std::set<std::uint64_t> seen;
    // insert returns false for a hash already seen, failing on the first pair of identical images.
    for (std::size_t i : which) CHECK(seen.insert(jobs[i].result.pixel_hash).second, what + ": two images are alike");
}

} // namespace

int main(int argc, char** argv) {
    // Accepts exactly two paths, or two paths followed by --dump and a folder.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--dump")) {
        std::fprintf(stderr, "usage: %s GATES_PACK DAMAGE_PACK [--dump FOLDER]\n", argv[0]);
        return 2;
    }
    try {
        // Gate and strip lists. Formats on the same stock share lists, drawn once.
        std::vector<Job> gates;
        PackPlan gate_plan;
        // Six lists per format, at the positions shape_list and strip_list compute.
        gate_plan.lists.resize(gf::format_count * gf::lists_per_format);
        std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> drawn;  // (format, layer) -> jobs
        std::vector<std::size_t> distinct;
        for (std::size_t fi = 0; fi < gf::format_count; ++fi) {
            const auto& f = gf::formats[fi];
            for (std::size_t layer = 0; layer < gf::lists_per_format; ++layer) {
                const bool strip = layer >= gf::shape_count;
                // Strips come from strips_from and shapes from shapes_from, but the OFF image is
                // always the format's own. Example, Super 35 (format 4): shapes_from 1 reuses
                // Standard 16mm's shape lists, while strips_from 4 draws its own strips.
                const std::size_t owner = strip ? f.strips_from : (layer == gf::shape_off ? fi : f.shapes_from);
                auto& list = gate_plan.lists[fi * gf::lists_per_format + layer];
                const auto key = std::make_pair(owner, layer);
                // A list already drawn for this owner and layer is copied as job indexes, so its
                // PNGs are stored once.
                if (auto found = drawn.find(key); found != drawn.end()) {
                    list = found->second;
                    continue;
                }
                // Shape lists hold 10 images and the OFF list 1; strip lists always hold 10.
                const std::size_t count = strip ? gf::variants : gf::image_count(layer);
                for (std::size_t v = 0; v < count; ++v) {
                    const std::string title =
                        strip ? std::string(f.id) + (layer == gf::shape_count ? " negative" : " positive") +
                                    " perforations " + std::to_string(v)
                              : (layer == gf::shape_off ? std::string(f.id) + " " + gf::shape_ids[layer]
                                                        : std::string(gf::shape_ids[layer]) + " " +
                                                              std::to_string(f.width) + "x" + std::to_string(f.height) +
                                                              " " + std::to_string(v));
                    if (strip) {
                        const bool positive = layer == gf::shape_count + 1;
                        // f refers into the static formats table, which outlives the jobs.
                        gates.push_back({[&f, positive, v, title] { return draw_strip(f, positive, v, title); }, {}, {}});
                    } else {
                        gates.push_back({[&f, layer, v, title] { return draw_gate(f, layer, v, title); }, {}, {}});
                    }
                    list.push_back(gates.size() - 1);
                    // OFF images stay out of the distinct check: each is an all-zero frame, so
                    // formats of the same size give equal hashes.
                    if (layer != gf::shape_off) distinct.push_back(gates.size() - 1);
                }
                drawn[key] = list;
            }
        }
        // Gate jobs all run before any damage job is built.
        run_jobs(gates);
        check_distinct(gates, distinct, "gate images");

        std::vector<Job> damage;
        PackPlan damage_plan;
        for (std::size_t kind = 0; kind < df::kind_count; ++kind) {
            std::vector<std::size_t> list;
            for (const auto& group : df::kinds[kind].groups) {
                // Titles name kind, size and index, and each job seeds its Rng from its own title.
                // The drawing therefore does not depend on which thread runs it.
                for (int i = 0; i < group.count; ++i) {
                    const std::string title = std::string(df::kinds[kind].id) + " " + std::to_string(group.width) +
                                              "x" + std::to_string(group.height) + " " + std::to_string(i);
                    const int w = group.width, h = group.height;
                    damage.push_back({[kind, w, h, title] {
                                          Rng rng(seed_of(title));
                                          if (kind == 0) return finish_damage(draw_dust(w, rng), title, true);
                                          if (kind == 1) return finish_damage(draw_hair(w, rng), title, true);
                                          return finish_damage(draw_scratch(w, h, rng), title, false);
                                      },
                                      {},
                                      {}});
                    list.push_back(damage.size() - 1);
                }
            }
            // One list per kind, in kind order, holding each size group in turn.
            damage_plan.lists.push_back(list);
        }
        run_jobs(damage);
        // Every damage image must differ from every other, across kinds too.
        std::vector<std::size_t> all(damage.size());
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
        check_distinct(damage, all, "damage images");

        // Both packs are written only after all checks have passed, so any failure above leaves
        // neither file written.
        write_pack(argv[1], gate_plan, gates);
        write_pack(argv[2], damage_plan, damage);
        if (argc == 5) {
            dump(argv[4], "gate", gates);
            dump(argv[4], "damage", damage);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "image sets: %s\n", e.what());
        return 1;
    }
    return 0;
}
