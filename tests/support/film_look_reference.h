#pragma once
// CPU references of the film-look kernels, written from their per-pixel formulas: each takes the
// kernel's arguments as the kernel receives them (mapped values) and one input colour.
#include <array>
#include <functional>
#include <vector>

#include "support/image_reference.h"

namespace quenatix::test::film {

using Rgb = std::array<double, 3>;

// A 3D LUT of n^3 RGBA texels, red fastest, as a texture holds it.
struct Cube {
    int n = 0;
    std::vector<float> texels;

    Rgba at(int r, int g, int b) const;
    // Node (r, g, b) stands for the colour (r, g, b) / (n - 1).
    static Cube make(int n, const std::function<Rgba(double, double, double)>& node);
};

// A colour looked up as the device does: clamped to [0, 1], normalised coordinates, linear filtering
// between the texel centres (an identity 65-cube maps 0.25 to 0.24609).
Rgba lut_lookup(const Cube& cube, const Rgba& colour);

struct SourceBoostArgs {
    float exposure = 0, gain = 0, base_line_in = 0, gain_color = 1, color_boost = 0;
    bool developer_enabled = false;
};
Rgba source_boost(const Rgba& in, const SourceBoostArgs& a);

struct CompressionArgs {
    float tone = 0.6f, threshold = 0.27f, white_point = 1.0f, preserve_saturation = 0.5f;
};
Rgba film_compression(const Rgba& in, const CompressionArgs& a);

struct FilmProfileArgs {
    float opacity = 1, iso_index = 0, mixing_opacity = 1;
    bool compression_enabled = true;
    float compression_impact = 1;
    bool compensate_paper = false;
};
Rgba film_profile(const Rgba& in, const Cube& under, const Cube& normal, const Cube& over, const FilmProfileArgs& a);
Rgba clut_normalize(const Rgba& in, bool direction);

struct PrintArgs {
    float exposure = 0;
    bool emulation = false;
    float contrast = 0, print_density = 4, color_density = 0;
    int model = 200;
};
// The print LUT node for the colour rgb (alpha 1).
Rgba print_lut_node(const Rgb& rgb, const PrintArgs& a);
// The whole print LUT, n nodes an axis.
Cube print_lut(int n, const PrintArgs& a);
Rgba film_print(const Rgba& in, const Cube& lut, float opacity);

Rgba film_expand(const Rgba& in, float black, float white, float impact, int mode);

struct ColorHeadArgs {
    float yellow = 0, magenta = 0, cyan = 0, compensation = 1, preserve_exposure = 1;
    float shadows = 0, midtones = 0, highlights = 0, opacity = 1;
    int blending = 0;
};
// `mask` is the mask's colour at the pixel, or null when the mask limits nothing.
Rgba color_head(const Rgba& in, const ColorHeadArgs& a, const Rgba* mask = nullptr);

Rgba film_saturation(const Rgba& in, float level, float saturation);
Rgba output_blend(const Rgba& processed, const Rgba& source, float opacity);

} // namespace quenatix::test::film
