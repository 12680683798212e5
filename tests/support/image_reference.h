#pragma once
// CPU references shared by the kernel tests of several folders (library kernels, morphology, blend,
// overlay and edges, halation, the film-tool kernels, transfers): RGBA float pictures, the samplers and
// interpolations the kernels use, and the colour formulas.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpu/texture.h"

namespace quenatix::test {

using Rgba = std::array<float, 4>;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<float> pixels;  // RGBA, row after row

    Picture() = default;
    Picture(int w, int h, std::vector<float> p) : width(w), height(h), pixels(std::move(p)) {}
    Picture(int w, int h, const Rgba& fill);

    // Reads beyond the edge clamp to it.
    Rgba at(int x, int y) const;
    void set(int x, int y, const Rgba& value);
};

// The shared OpenCL environment of the test program (one queue: the kernels are built once).
const struct ClEnv& shared_env();
std::shared_ptr<TextureHolder> upload(const Picture& picture);
// A half-float texture holding the picture (rounded to half precision on upload).
std::shared_ptr<TextureHolder> upload_half(const Picture& picture);
Picture download(const std::shared_ptr<TextureHolder>& texture);
// width x height RGBA noise in [low, high).
Picture noise(int width, int height, unsigned seed, float low = 0.0f, float high = 1.0f);

float round_to_half(float value);
Picture round_to_half(const Picture& picture);

// --- samplers and interpolations (texel coordinates, with the library's -0.1 texel shift) ---
Rgba bilinear(const Picture& p, float x, float y);
Rgba bicubic(const Picture& p, float x, float y);
Rgba box_average(const Picture& p, float x, float y);
// The OpenCL linear filter at normalised coordinates with mirrored repeat addressing.
Rgba linear_normalized(const Picture& p, float u, float v);
Rgba smooth_bicubic(const Picture& p, float x, float y);
// The colour of destination texel (x, y) of a dw x dh target taken from a source of any size, by
// interpolation mode (0 bilinear, 1 bicubic, 2 smooth bicubic, 3 box average, others bilinear).
Rgba sampled(const Picture& p, int dw, int dh, int x, int y, int mode = 0);

// --- colour formulas ---
float lum(const Rgba& c);
Rgba blend(const Rgba& base, const Rgba& overlay, int mode, const Rgba& opacity);
std::array<float, 3> rgb_to_lab(const std::array<float, 3>& rgb);
std::array<float, 3> lab_to_rgb(const std::array<float, 3>& lab);

// Largest absolute difference, with the index of the first worst float.
struct Difference {
    float value = 0.0f;
    std::size_t index = 0;
};
Difference max_difference(const Picture& a, const Picture& b);

// Every value within `tolerance` of the expected one, relative to it with an absolute floor of 1 (so
// half-float work textures, rounding to about 5e-4, pass at 1e-3); the worst one is reported.
void expect_pictures_close(const Picture& out, const Picture& expected, float tolerance, const std::string& what);

} // namespace quenatix::test
