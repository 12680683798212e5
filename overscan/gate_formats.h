#pragma once
// Figures of the built-in film formats that both the gate table and the image-set generator need.
#include <cstddef>

namespace quenatix::gate_formats {

struct FormatSpec {
    const char* id;
    const char* caption;
    float aspect;
    // frame, in pixels of the format's images
    int width;
    int height;
    // picture window: x0..x1, y0..y1
    int x0;
    int x1;
    int y0;
    int y1;
    int strip_width;
    int perforations_per_frame;
    bool strips_left;
    bool strips_right;
    float exposure_offset;
    std::size_t perforation_preset;
    // `value` of Neat Normal, Neat Sharp, Neat Rounded, OFF
    float shape_values[4];
    // formats whose film stock is the same share image lists: the format whose lists these are
    std::size_t shapes_from;
    std::size_t strips_from;
};

inline constexpr std::size_t format_count = 7;
inline constexpr std::size_t default_format = 4;

inline constexpr FormatSpec formats[format_count] = {
    {"film_gates_super_8mm_133", "Super 8mm 1.33:1", 1.33f, 4096, 2254, 780, 3640, 50, 2204, 1077, 1, true, false,
     0.0f, 0, {100, 25, 300, 0}, 0, 0},
    {"film_gates_standard_16mm_137", "Standard 16mm 1.37:1", 1.37f, 4096, 2254, 620, 3490, 50, 2204, 663, 1, true,
     true, 0.0f, 1, {50, 25, 175, 0}, 1, 1},
    {"film_gates_super_16mm_166", "Super 16mm 1.66:1", 1.66f, 4420, 2254, 580, 4260, 50, 2204, 663, 1, true, false,
     0.0f, 2, {75, 25, 200, 0}, 2, 1},
    {"film_gates_ultra_16mm_185", "Ultra 16mm 1.85:1", 1.85f, 4096, 2254, 380, 3740, 200, 2050, 663, 1, false, true,
     0.0f, 3, {50, 25, 200, 0}, 3, 1},
    {"film_gates_academy_super_35mm_137", "Super 35mm 1.37:1", 1.37f, 4096, 2254, 620, 3490, 50, 2204, 791, 4, true,
     true, 1.0f, 4, {50, 25, 175, 0}, 1, 4},
    {"film_gates_widescreen_35mm_185", "Widescreen 35mm 1.85:1", 1.85f, 4096, 1654, 624, 3490, 36, 1616, 790, 4, true,
     true, 1.0f, 5, {50, 25, 175, 0}, 5, 5},
    {"film_gates_ultra_panavision_65mm_276", "Ultra Panavision 65mm 2.76:1", 2.76f, 8400, 2808, 590, 7800, 50, 2750,
     790, 5, true, true, 1.0f, 6, {0, 25, 75, 250}, 6, 6},
};

inline constexpr std::size_t shape_count = 4;
inline constexpr const char* shape_captions[shape_count] = {"Neat Normal", "Neat Sharp", "Neat Rounded", "OFF"};
inline constexpr const char* shape_ids[shape_count] = {"film_gate_neat_normal", "film_gate_neat_sharp",
                                                        "film_gate_neat_rounded", "film_gate_empty"};
// Super 16mm spells its sharp shape with a capital S.
inline constexpr const char* super_16mm_sharp_id = "film_gate_neat_Sharp";
inline constexpr std::size_t super_16mm = 2;
inline constexpr std::size_t shape_off = 3;
// images per list: 10 variants of a shape or a strip set, one OFF image
inline constexpr std::size_t variants = 10;

inline constexpr std::size_t image_count(std::size_t shape) { return shape == shape_off ? 1 : variants; }

// Index of a list in the packed gate image set: six per format, the four shapes then the two strip sets.
inline constexpr std::size_t lists_per_format = 6;
inline constexpr std::size_t shape_list(std::size_t format, std::size_t shape) {
    return format * lists_per_format + shape;
}
inline constexpr std::size_t strip_list(std::size_t format, std::size_t set) {
    return format * lists_per_format + shape_count + set;
}

// Where the generator puts the variant mark: a square block whose grey level is mark_level(index).
inline constexpr int mark_level(std::size_t index) { return 24 + 8 * static_cast<int>(index); }
struct MarkBox {
    int x;
    int y;
    int size;
};
// In the opaque margin left of the window, half-way down.
inline constexpr MarkBox gate_mark(const FormatSpec& f) {
    const int size = f.width / 64;
    return {(f.x0 - size) / 2, (f.height - size) / 2, size};
}
// In the film base beside the holes ("edge print"), half-way down.
inline constexpr MarkBox strip_mark(const FormatSpec& f) {
    const int size = f.strip_width * 6 / 100;
    return {f.strip_width * 44 / 100, (f.height - size) / 2, size};
}
// From this column on a strip is fully transparent.
inline constexpr int strip_clear_from(const FormatSpec& f) { return f.strip_width * 70 / 100; }

} // namespace quenatix::gate_formats
