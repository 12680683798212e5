// The three placement kernels against CPU computations of their formulas: the picture scaled and
// shifted into the frame, the gate frame centred over the picture, and a picture placed inside a red
// texture.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu_core/cl_env.h"
#include "overscan/kernels/placement_kernels.h"
#include "support/image_reference.h"

namespace quenatix {
namespace {

using test::Picture;
using test::Rgba;

// --- CPU references --------------------------------------------------------------------------------

float coord(int g, int n) { return n > 1 ? static_cast<float>(g) / static_cast<float>(n - 1) : 0.5f; }

// Output texels whose mapped position falls outside the source become opaque black. With identity
// options on a 23-texel row, gx = 22 gives px = 1 and tx = 23, so that column is black too.
Picture transform_reference(const Picture& source, int W, int H, const TransformKernel::Options& o) {
    Picture out(W, H, Rgba{0, 0, 0, 0});
    // The aspect factor divides v before the rotation and multiplies it back afterwards, so the
    // turn is done in a space with square units.
    const float a = o.scale_x * W / (o.scale_y * H);
    // A non-positive scale becomes an inverse of 100000, which sends every texel far outside the
    // source and leaves the frame black instead of dividing by zero.
    const float ix = o.scale_x <= 0 ? 100000.0f : 1.0f / o.scale_x;
    const float iy = o.scale_y <= 0 ? 100000.0f : 1.0f / o.scale_y;
    for (int gy = 0; gy < H; ++gy)
        for (int gx = 0; gx < W; ++gx) {
            // coord maps a texel index to [0, 1] across the window and puts a one-texel window at
            // 0.5, so the "one texel" cases do not divide by n - 1 = 0.
            const float u = coord(gx, W) + o.x - 0.5f;
            const float v = (coord(gy, H) + o.y - 0.5f) / a;
            const float u1 = ix * (std::cos(o.angle) * u + std::sin(o.angle) * v);
            const float v1 = iy * (-std::sin(o.angle) * u + std::cos(o.angle) * v) * a;
            const float px = u1 + 0.5f, py = v1 + 0.5f;
            const int tx = static_cast<int>(px * W), ty = static_cast<int>(py * H);
            Rgba c{0, 0, 0, 1};
            if (tx >= 0 && tx < W && ty >= 0 && ty < H) c = test::linear_normalized(source, px, py);
            out.set(gx, gy, c);
        }
    return out;
}

// Samples at the centre of texel (x, y), where linear filtering returns that texel exactly and
// does not blend it with its neighbours.
Rgba texel(const Picture& p, float x, float y) { return test::linear_normalized(p, (x + 0.5f) / p.width, (y + 0.5f) / p.height); }

Picture overlay_reference(const Picture& source, const Picture& overlay, int W, int H, float opacity, bool hflip,
                          bool vflip) {
    const int Ow = overlay.width, Oh = overlay.height;
    // The overlay is centred and its offset truncated. For example W = 17 and Ow = 12 give 2.5,
    // which becomes 2.
    const int ox = static_cast<int>(W == Ow ? 0.0f : (W - Ow) / 2.0f);
    const int oy = static_cast<int>(H == Oh ? 0.0f : (H - Oh) / 2.0f);
    Picture out(W, H, Rgba{0, 0, 0, 0});
    for (int gy = 0; gy < H; ++gy)
        for (int gx = 0; gx < W; ++gx) {
            int cx = gx - ox, cy = gy - oy;
            // Texels left of or right of the overlay, but within its rows, keep this opaque black
            // base.
            Rgba base{0, 0, 0, 1};
            if (cx >= 0 && cx < Ow && cy >= 0 && cy < Oh) {
                base = texel(source, gx, gy);
            } else if (cy < 0) {
                const float k = std::ceil(static_cast<float>(-cy) / Oh);
                base = texel(source, gx, gy + k * Oh);
                cy += Oh;
            } else if (cy >= Oh) {
                const float k = std::floor(static_cast<float>(cy) / Oh);
                base = texel(source, gx, gy - k * Oh);
                cy -= Oh;
            }
            float qx = (cx + 0.5f) / Ow, qy = (cy + 0.5f) / Oh;
            if (hflip) qx = 1.0f - qx;
            if (vflip) qy = 1.0f - qy;
            const Rgba ov = test::linear_normalized(overlay, qx, qy);
            Rgba r;
            // Alpha-over on all four channels: each channel moves from base toward the overlay by
            // the overlay alpha. An alpha of 0 keeps base and an alpha of 1 takes the overlay.
            for (int i = 0; i < 4; ++i) r[i] = base[i] + (ov[i] - base[i]) * ov[3];
            // The opacity reaches test::blend together with the base and the composited colour, so
            // a reduced opacity lets the base show through.
            out.set(gx, gy, test::blend(base, r, 0, Rgba{opacity, opacity, opacity, opacity}));
        }
    return out;
}

Picture viewport_reference(const Picture& overlay, int W, int H, int ox, int oy) {
    // Everything outside the placed overlay stays opaque red.
    Picture out(W, H, Rgba{1, 0, 0, 1});
    for (int gy = 0; gy < H; ++gy)
        for (int gx = 0; gx < W; ++gx) {
            const int cx = gx - ox, cy = gy - oy;
            if (cx < 0 || cy < 0 || cx >= overlay.width || cy >= overlay.height) continue;
            const Rgba ov = texel(overlay, cx, cy);
            // Inside the overlay the colour is premultiplied and the alpha is 1 - a + a². An alpha
            // of 0 gives opaque black, 1 gives the opaque overlay, and 0.5 gives alpha 0.75.
            out.set(gx, gy, Rgba{ov[0] * ov[3], ov[1] * ov[3], ov[2] * ov[3], 1.0f - ov[3] + ov[3] * ov[3]});
        }
    return out;
}

// Noise with alpha spread over [0, 1], a few texels fully transparent and a few opaque.
Picture with_alpha(int w, int h, unsigned seed) {
    Picture p = test::noise(w, h, seed);
    for (int i = 0; i < w; ++i) {
        Rgba c = p.at(i, 0);
        // Only row 0 is forced, to alternating exact 0 and 1 (every third texel transparent), so
        // both ends of the alpha range are exercised.
        c[3] = i % 3 == 0 ? 0.0f : 1.0f;
        p.set(i, 0, c);
    }
    return p;
}

// --- transform -----------------------------------------------------------------------------------

TEST(TransformKernel, MatchesTheFormula) {
    struct Case {
        const char* name;
        int source_w, source_h, w, h;
        TransformKernel::Options options;
    };
    const Case cases[] = {
        {"identity", 23, 17, 23, 17, {0, 0, 0, 1, 1}},
        {"enlarged", 23, 17, 23, 17, {0, 0, 0, 1.7f, 1.7f}},
        {"reduced, black around", 23, 17, 23, 17, {0, 0, 0, 0.6f, 0.6f}},
        {"shifted", 23, 17, 23, 17, {-0.13f, 0.21f, 0, 1.1f, 1.1f}},
        {"turned", 19, 19, 19, 19, {0.05f, 0, 0.4f, 1.2f, 0.9f}},
        {"into a larger frame", 11, 7, 25, 15, {0, 0, 0, 1, 1}},
        // A render window one texel wide or high divides by W - 1 in the plain formula.
        {"one texel wide", 9, 13, 1, 13, {0, 0, 0, 1, 1}},
        {"one texel", 9, 13, 1, 1, {0.1f, 0, 0, 1.3f, 1.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture source = test::noise(c.source_w, c.source_h, 3);
        const auto destination = test::upload(Picture(c.w, c.h, Rgba{0, 0, 0, 0}));
        TransformKernel(test::shared_env().queue, c.options, test::upload(source), destination, true).process();
        const Picture out = test::download(destination);
        // The finite check comes first, so a division by zero in the kernel fails here plainly
        // rather than as a NaN comparison.
        for (float v : out.pixels) ASSERT_TRUE(std::isfinite(v));
        test::expect_pictures_close(out, transform_reference(source, c.w, c.h, c.options), 2e-4f, c.name);
    }
}

TEST(TransformKernel, WorksInPlaceAndNeedsADestination) {
    const Picture source = test::noise(15, 9, 4);
    const auto texture = test::upload(source);
    const TransformKernel::Options options{0.1f, 0, 0, 1.4f, 1.4f};
    // With one texture as both source and destination, the result must still match the reference
    // computed from the untouched CPU copy.
    TransformKernel(test::shared_env().queue, options, texture, texture, true).process();
    test::expect_pictures_close(test::download(texture), transform_reference(source, 15, 9, options), 2e-4f, "in place");
    // Without a destination nothing runs (and nothing throws).
    TransformKernel(test::shared_env().queue, options, texture, nullptr, true).process();
}

// --- overscan overlay ----------------------------------------------------------------------------

TEST(OverscanOverlayKernel, MatchesTheFormula) {
    struct Case {
        const char* name;
        int w, h, ow, oh;
        float opacity;
        bool hflip, vflip;
    };
    const Case cases[] = {
        {"same size", 17, 11, 17, 11, 1.0f, false, false},
        {"narrower and shorter, odd differences", 17, 11, 12, 6, 1.0f, false, false},
        {"shorter only: the picture tiles above and below", 15, 21, 15, 5, 1.0f, false, false},
        {"half opacity, flipped", 13, 9, 13, 9, 0.5f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture source = test::noise(c.w, c.h, 7);
        const Picture overlay = with_alpha(c.ow, c.oh, 8);
        const auto destination = test::upload(Picture(c.w, c.h, Rgba{0, 0, 0, 0}));
        OverscanOverlayKernel kernel(test::shared_env().queue, test::upload(source), destination,
                                     test::upload(overlay), {c.opacity, c.hflip, c.vflip}, true);
        kernel.process();
        // The reported offset is the unrounded centring, e.g. (17 - 12) / 2 = 2.5, while the
        // reference truncates it to 2 for placement.
        EXPECT_EQ(kernel.get_offset().x, c.w == c.ow ? 0.0f : (c.w - c.ow) / 2.0f);
        test::expect_pictures_close(test::download(destination),
                                    overlay_reference(source, overlay, c.w, c.h, c.opacity, c.hflip, c.vflip), 2e-4f,
                                    c.name);
    }
}

TEST(OverscanOverlayKernel, AClearFrameLeavesThePictureSharp) {
    // Sampling between texels would shift the picture by half a texel and soften it under every frame.
    const Picture source = test::noise(19, 13, 9);
    const auto destination = test::upload(Picture(19, 13, Rgba{0, 0, 0, 0}));
    // The overlay is the same size as the picture and fully transparent, so the composite equals
    // the base and the output must equal the source to 1e-5.
    OverscanOverlayKernel(test::shared_env().queue, test::upload(source), destination,
                          test::upload(Picture(19, 13, Rgba{1, 1, 1, 0})), {}, true)
        .process();
    const Picture out = test::download(destination);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
            for (int i = 0; i < 3; ++i) ASSERT_NEAR(out.at(x, y)[i], source.at(x, y)[i], 1e-5f) << x << ", " << y;
}

TEST(OverscanOverlayKernel, OverlayAndTexturesCanBeReplacedBetweenDispatches) {
    // Built with no textures; the setters below supply them before each dispatch, and the offset
    // follows the current overlay: (9 - 5) / 2 = 2, then (9 - 9) / 2 = 0.
    OverscanOverlayKernel kernel(test::shared_env().queue, nullptr, nullptr, nullptr, {});
    const Picture source = test::noise(9, 7, 10);
    const Picture first = with_alpha(5, 3, 11), second = with_alpha(9, 7, 12);
    const auto out1 = test::upload(Picture(9, 7, Rgba{0, 0, 0, 0}));
    const auto out2 = test::upload(Picture(9, 7, Rgba{0, 0, 0, 0}));
    kernel.set_source(test::upload(source));
    kernel.set_destination(out1);
    kernel.set_overlay(test::upload(first));
    kernel.process();
    EXPECT_EQ(kernel.get_offset().x, 2.0f);
    kernel.set_destination(out2);
    kernel.set_overlay(test::upload(second));
    kernel.process();
    EXPECT_EQ(kernel.get_offset().x, 0.0f);
    // Both outputs are checked after both dispatches, so changing the destination and overlay must
    // not have touched out1.
    test::expect_pictures_close(test::download(out1), overlay_reference(source, first, 9, 7, 1, false, false), 2e-4f,
                                "first");
    test::expect_pictures_close(test::download(out2), overlay_reference(source, second, 9, 7, 1, false, false), 2e-4f,
                                "second");
}

// --- viewport overlay ----------------------------------------------------------------------------

TEST(ViewportOverlayKernel, PaintsRedOnlyOutsideThePlacedOverlay) {
    struct Case {
        const char* name;
        int w, h, ow, oh;
        float ox, oy;
    };
    const Case cases[] = {
        {"fills the destination", 13, 9, 13, 9, 0, 0},
        {"inside, fractional offset truncated", 21, 15, 9, 7, 5.8f, 3.4f},
        {"partly outside", 11, 9, 9, 7, 6, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture overlay = with_alpha(c.ow, c.oh, 13);
        const auto destination = test::upload(Picture(c.w, c.h, Rgba{0, 0, 0, 0}));
        ViewportOverlayKernel(test::shared_env().queue, destination, destination, test::upload(overlay),
                              math::float2(c.ox, c.oy), true)
            .process();
        const Picture out = test::download(destination);
        // The reference truncates the fractional offsets, so 5.8 and 3.4 place the overlay at 5
        // and 3.
        const Picture expected = viewport_reference(overlay, c.w, c.h, static_cast<int>(c.ox), static_cast<int>(c.oy));
        test::expect_pictures_close(out, expected, 2e-4f, c.name);
        int red = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) red += out.at(x, y) == Rgba{1, 0, 0, 1};
        const int ox = static_cast<int>(c.ox), oy = static_cast<int>(c.oy);
        // The covered area is clipped at the right and bottom edges. For "partly outside" it is
        // (11 - 6) × (9 - 4) = 25, which leaves 99 - 25 = 74 red texels.
        const int covered = (std::min(c.w, ox + c.ow) - ox) * (std::min(c.h, oy + c.oh) - oy);
        EXPECT_EQ(red, c.w * c.h - covered);
    }
}

} // namespace
} // namespace quenatix
