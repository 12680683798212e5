// The gate frame's assembly kernel on small part fixtures against a CPU computation of its rules,
// the parameter record on both sides, and the record the assembler fills for a format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu_core/cl_env.h"
#include "overscan/gate_repository.h"
#include "overscan/kernels/overscan_assembly.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

struct Parts {
    Picture left, right, top, bottom, strip_left, strip_right;
};

Rgba over(const Rgba& base, Rgba pixel, float alpha_scale) {
    pixel[3] *= alpha_scale;
    const float a = pixel[3] + base[3] * (1.0f - pixel[3]);
    const float d = a > 0.0f ? a : a + 1.0f;
    Rgba out;
    for (int i = 0; i < 3; ++i)
        out[i] = std::clamp((pixel[i] * pixel[3] + base[i] * base[3] * (1.0f - pixel[3])) / d, 0.0f, 1.0f);
    out[3] = std::clamp(a, 0.0f, 1.0f);
    return out;
}

bool inside(int x, int y, int W, int H) { return x >= 0 && y >= 0 && x < W && y < H; }

// The frame and the damage mask, pixel by pixel.
std::pair<Picture, Picture> assembly_reference(const Parts& p, int W, int H, const overscan_params_t& params) {
    Picture frame(W, H, Rgba{0, 0, 0, 0}), mask(W, H, Rgba{0, 0, 0, 0});
    const int Lw = p.left.width, Rw = p.right.width, Rh = p.right.height, Bh = p.bottom.height;
    const int Pw = p.strip_right.width;
    const float opacity = params.opacity;
    const auto& perf = params.perforation;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            Rgba c{0, 0, 0, 0};
            if (x < Lw) c = over(c, p.left.at(x, y), opacity);
            if (inside(x - W + Rw, y - H + Rh, W, H)) c = over(c, p.right.at(x - W + Rw, y - H + Rh), opacity);
            const int middle = W - Rw - Lw;
            if (x - Lw >= 0 && x - Lw < middle) c = over(c, p.top.at(x - Lw, y), opacity);
            if (x - Lw >= 0 && x - Lw < middle && y - H + Bh >= 0)
                c = over(c, p.bottom.at(x - Lw, y - H + Bh), opacity);
            float left_mask = 0, right_mask = 0;
            if (perf.left_opacity > 0) {
                const int sy = y - static_cast<int>(std::floor(perf.l_offset[1] * H));
                if (inside(x, sy, W, H)) {
                    left_mask = p.strip_left.at(x, sy)[3];
                    c = over(c, p.strip_left.at(x, sy), opacity * perf.left_opacity);
                }
            }
            if (perf.right_opacity > 0) {
                const int sx = Pw - (x - static_cast<int>(perf.r_offset[0] * W));
                const int sy = y - static_cast<int>(perf.r_offset[1] * H);
                if (inside(sx, sy, W, H)) {
                    right_mask = p.strip_right.at(sx, sy)[3];
                    c = over(c, p.strip_right.at(sx, sy), opacity * perf.right_opacity);
                }
            }
            const float lum = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
            if (lum < 0.5f || perf.exposure >= 0.0f) {
                for (int i = 0; i < 3; ++i) c[i] = std::clamp(c[i] * std::exp2(perf.exposure), 0.0f, 1.0f);
                c[3] = std::clamp(c[3], 0.0f, 1.0f);
            }
            const float m = std::clamp(1.0f - (left_mask + right_mask), 0.0f, 1.0f);
            frame.set(x, y, c);
            mask.set(x, y, Rgba{m, m, m, 1});
        }
    return {frame, mask};
}

// Noise parts whose alpha runs through 0, partial and 1, so that every blend and mask case shows.
Picture part(int w, int h, unsigned seed) {
    Picture p = test::noise(w, h, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = p.at(x, y);
            c[3] = (x + y) % 3 == 0 ? 0.0f : ((x + y) % 3 == 1 ? 1.0f : c[3]);
            p.set(x, y, c);
        }
    return p;
}

Parts fixture_parts() {
    return {part(4, 4, 1), part(4, 4, 2), part(4, 4, 3), part(4, 4, 4), part(4, 4, 5), part(4, 4, 6)};
}

std::pair<Picture, Picture> run_assembly(const Parts& p, int W, int H, const overscan_params_t& params) {
    const void* queue = test::shared_env().queue;
    const auto out = test::upload(Picture(W, H, Rgba{0, 0, 0, 0}));
    OverscanAssembleKernel kernel(queue, out, out, test::upload(p.left), test::upload(p.right), test::upload(p.top),
                                  test::upload(p.bottom), test::upload(p.strip_left), test::upload(p.strip_right),
                                  params, true);
    kernel.process();
    EXPECT_TRUE(kernel.get_damage_mask());
    return {test::download(out), test::download(kernel.get_damage_mask())};
}

TEST(OverscanAssembleKernel, MatchesTheRulesOnSmallParts) {
    struct Case {
        const char* name;
        int W, H;
        float left_opacity, right_opacity, exposure, opacity, l_offset_y, r_offset_x, r_offset_y;
    };
    const Case cases[] = {
        {"both strips, no exposure", 13, 11, 1, 1, 0, 1, 0, 1 - 4.0f / 13, 0},
        {"darker", 13, 11, 1, 1, -1, 1, 0, 1 - 4.0f / 13, 0},
        {"brighter", 13, 11, 1, 1, 1, 1, 0, 1 - 4.0f / 13, 0},
        {"left strip only, moved down", 11, 9, 1, 0, 0, 1, 0.25f, 1 - 4.0f / 11, 0},
        {"right strip only, moved down", 11, 9, 0, 1, 0, 1, 0, 1 - 4.0f / 11, 0.3f},
        {"strips off", 13, 11, 0, 0, 0.5f, 1, 0, 1 - 4.0f / 13, 0},
        {"half opacity", 9, 7, 1, 0.5f, 0, 0.5f, 0, 1 - 4.0f / 9, 0},
        {"frame narrower than the parts", 6, 5, 1, 1, 0, 1, 0, 0.3f, 0},
    };
    const Parts parts = fixture_parts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overscan_params_t params;
        params.perforation.left_opacity = c.left_opacity;
        params.perforation.right_opacity = c.right_opacity;
        params.perforation.exposure = c.exposure;
        params.opacity = c.opacity;
        params.perforation.l_offset[1] = c.l_offset_y;
        params.perforation.r_offset[0] = c.r_offset_x;
        params.perforation.r_offset[1] = c.r_offset_y;
        const auto [frame, mask] = run_assembly(parts, c.W, c.H, params);
        const auto [frame_ref, mask_ref] = assembly_reference(parts, c.W, c.H, params);
        test::expect_pictures_close(frame, frame_ref, 1e-5f, std::string(c.name) + ": frame");
        test::expect_pictures_close(mask, mask_ref, 1e-6f, std::string(c.name) + ": mask");
    }
}

// Opaque one-colour parts make the layout readable pixel by pixel.
Picture flat(int w, int h, const Rgba& c) { return Picture(w, h, c); }

TEST(OverscanAssembleKernel, AnchorsThePartsAndRepeatsTheirEdges) {
    Parts p;
    p.left = flat(2, 3, {1, 0, 0, 1});
    p.right = flat(2, 3, {0, 1, 0, 1});
    p.top = flat(3, 2, {0, 0, 1, 1});
    p.bottom = flat(3, 1, {1, 1, 0, 1});
    p.strip_left = flat(1, 1, {0, 0, 0, 0});
    p.strip_right = flat(1, 1, {0, 0, 0, 0});
    // The top part's last row stands for every row below it, down to the bottom part.
    p.top.set(1, 1, {0.5f, 0.5f, 0.5f, 1});
    overscan_params_t params;
    params.perforation.left_opacity = params.perforation.right_opacity = 0;
    const int W = 9, H = 7;
    const auto frame = run_assembly(p, W, H, params).first;
    const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, yellow{1, 1, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    // Left at the top-left corner, rows below its height repeat its last row (clamped reads).
    EXPECT_EQ(frame.at(0, 0), red);
    EXPECT_EQ(frame.at(1, 6), red);
    // Right anchored at the bottom-right corner: its rows start at H - Rh.
    EXPECT_EQ(frame.at(8, 6), green);
    EXPECT_EQ(frame.at(7, 4), green);
    EXPECT_EQ(frame.at(7, 3), (Rgba{0, 0, 0, 0}));  // above the right part: the top part ends at W - Rw
    // Top between the side parts; its second column's last row repeats downwards.
    EXPECT_EQ(frame.at(2, 0), blue);
    EXPECT_EQ(frame.at(3, 1), grey);
    EXPECT_EQ(frame.at(3, 4), grey);
    // Bottom anchored at the bottom edge, over the top part.
    EXPECT_EQ(frame.at(3, 6), yellow);
}

TEST(OverscanAssembleKernel, StripsAndTheDamageMask) {
    Parts p;
    p.left = p.right = p.top = p.bottom = flat(4, 4, {0, 0, 0, 0});
    // Strip columns: opaque, half, clear; the last column repeats beyond the strip.
    p.strip_left = flat(3, 2, {0.2f, 0.2f, 0.2f, 1});
    p.strip_left.set(1, 0, {0.2f, 0.2f, 0.2f, 0.5f});
    p.strip_left.set(1, 1, {0.2f, 0.2f, 0.2f, 0.5f});
    p.strip_left.set(2, 0, {0, 0, 0, 0});
    p.strip_left.set(2, 1, {0, 0, 0, 0});
    p.strip_right = p.strip_left;
    const int W = 11, H = 5;
    overscan_params_t params;
    params.perforation.r_offset[0] = 8.5f / W;
    const auto [frame, mask] = run_assembly(p, W, H, params);
    // Left strip: opaque column 0, half column 1, clear from column 2 on.
    EXPECT_FLOAT_EQ(mask.at(0, 2)[0], 0.0f);
    EXPECT_FLOAT_EQ(mask.at(1, 2)[0], 0.5f);
    EXPECT_FLOAT_EQ(mask.at(5, 2)[0], 1.0f);
    // Right strip mirrored from its left edge at trunc(r_offset.x W): x = W - 1 reads column
    // Pw - (W - 1 - 8) = 1, the half one, and x = W - 2 the clear one.
    const int xoff = static_cast<int>(params.perforation.r_offset[0] * W);
    EXPECT_EQ(xoff, 8);
    EXPECT_FLOAT_EQ(mask.at(10, 2)[0], 0.5f);
    EXPECT_FLOAT_EQ(mask.at(9, 2)[0], 1.0f);
    EXPECT_EQ(mask.at(3, 2)[3], 1.0f);
    // Switched off, a strip leaves no trace in the mask.
    params.perforation.left_opacity = params.perforation.right_opacity = 0;
    const auto off = run_assembly(p, W, H, params).second;
    for (float v : off.pixels) EXPECT_EQ(v, 1.0f);
    // Exposure -1 on the dark strip: 0.2 becomes 0.1.
    params.perforation.left_opacity = 1;
    params.perforation.exposure = -1;
    EXPECT_NEAR(run_assembly(p, W, H, params).first.at(0, 0)[0], 0.1f, 1e-6f);
}

TEST(OverscanAssembleKernel, NegativeExposureDarkensOnlyDarkPixels) {
    struct Case {
        Rgba pixel;
        float exposure;
        Rgba expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 1}, -1, {0, 0, 0, 1}},
        {{0.6f, 0.6f, 0.6f, 1}, -1, {0.6f, 0.6f, 0.6f, 1}},  // luminance 0.6: untouched
        {{0.4f, 0.2f, 0.1f, 1}, -1, {0.2f, 0.1f, 0.05f, 1}},
        {{0.6f, 0.6f, 0.6f, 1}, 1, {1, 1, 1, 1}},
        {{0.3f, 0.2f, 0.1f, 1}, 1, {0.6f, 0.4f, 0.2f, 1}},
    };
    for (const Case& c : cases) {
        Parts p;
        p.left = p.right = p.top = p.bottom = flat(2, 2, c.pixel);
        p.strip_left = p.strip_right = flat(1, 1, {0, 0, 0, 0});
        overscan_params_t params;
        params.perforation.exposure = c.exposure;
        const Rgba got = run_assembly(p, 5, 4, params).first.at(0, 0);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << c.pixel[0] << " at " << c.exposure;
    }
}

// The device's own sizeof of the record, read back through a probe kernel.
const char* const size_probe = R"CL(
__kernel void overscan_params_size(__global float* out) {
    overscan_params_t v;
    out[0] = (float)sizeof(overscan_params_t);
    out[1] = (float)((char*)&v.perforation - (char*)&v);
    out[2] = (float)((char*)&v.opacity - (char*)&v);
}
)CL";

TEST(OverscanParams, HostAndDeviceLayouts) {
    EXPECT_EQ(sizeof(overscan_params_t), 68u);
    const test::ClEnv& env = test::shared_env();
    const cl_program program = test::build_with_library(env, size_probe);
    const auto out = test::run_buffer_kernel(env, program, "overscan_params_size", 1, 3, 0, {});
    EXPECT_EQ(out[0], static_cast<float>(overscan_params_device_size));
    EXPECT_EQ(out[1], 32.0f);
    EXPECT_EQ(out[2], 64.0f);
}

TEST(OverscanAssembler, FillsTheRecordFromTheFormat) {
    struct Case {
        const char* format;
        std::int32_t mode;
        bool flip;
        float left, right;
    };
    // Super 8 and Super 16 carry a left strip only, Ultra 16 a right one; flip swaps the sides.
    const Case cases[] = {
        {"film_gates_super_8mm_133", 0, false, 1, 0},
        {"film_gates_super_8mm_133", 1, true, 0, 1},
        {"film_gates_super_16mm_166", 0, false, 1, 0},
        {"film_gates_ultra_16mm_185", 1, false, 0, 1},
        {"film_gates_academy_super_35mm_137", 0, false, 1, 1},
        {"film_gates_academy_super_35mm_137", 2, false, 0, 0},
        {"film_gates_super_8mm_133", 2, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " mode " + std::to_string(c.mode));
        const auto format = gate_repo::get(c.format);
        ASSERT_TRUE(format);
        states::Overscan ov;
        ov.perforation_mode = c.mode;
        ov.flip = c.flip;
        ov.exposure = -0.5f;
        const overscan_params_t p = OverscanAssembler::make_params(*format, ov, 2000, 500);
        EXPECT_EQ(p.perforation.left_opacity, c.left);
        EXPECT_EQ(p.perforation.right_opacity, c.right);
        EXPECT_FLOAT_EQ(p.perforation.r_offset[0], 0.75f);
        EXPECT_EQ(p.perforation.r_offset[1], 0.0f);
        EXPECT_FLOAT_EQ(p.perforation.exposure, -0.5f + format->exposure_offset);
        EXPECT_EQ(p.opacity, 1.0f);
        EXPECT_EQ(p.perforation.l_offset[1], 0.0f);
    }
}

} // namespace
} // namespace quenatix
