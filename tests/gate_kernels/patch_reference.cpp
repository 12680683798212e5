/*
 * A CPU model of the colour one patch leaves at a picture pixel. reference_patch first keeps
 * pixels outside a box around the patch centre, and all pixels when a scale is not positive,
 * unchanged. Otherwise patch_texel maps the pixel back through flips, inverse scale, rotation and
 * the column-major warp to a patch texel, and lay_over blends that texel over the picture colour.
 * The blend uses the texel's luma, the opacity, chromaticity, inverse and overlay settings, and an
 * optional mask. Because truncations splits positions near a texel edge, the caller receives every
 * colour the device may produce.
 */
#include "gate_kernels/patch_reference.h"

#include <algorithm>
#include <cmath>

namespace quenatix::test {

namespace {

// The texels a position may truncate to: its own, and the neighbour across an edge it lies on.
std::vector<float> truncations(float q) {
    // A position within 2e-3 of an integer r lies on the edge between texels r - 1 and r.
    // Returning r ± 0.5 makes the later trunc reach both, for example 5.0005 giving 4.5 and 5.5,
    // then 4 and 5.
    const float r = std::round(q);
    if (std::fabs(q - r) < 2e-3f) return {r - 0.5f, r + 0.5f};
    return {q};
}

Rgba texel_at(const Picture& P, float qx, float qy, float alpha) {
    const int w = P.width, h = P.height;
    const int ix = static_cast<int>(std::trunc(qx)), iy = static_cast<int>(std::trunc(qy));
    // Positions off the patch give opaque black, with alpha 1 rather than the alpha argument.
    if (!(qx > -1 && qx < w && qy > -1 && qy < h) || ix < 0 || ix > w - 1 || iy < 0 || iy > h - 1)
        return {0, 0, 0, 1};
    const Rgba v = P.at(ix, iy);
    return {v[0], v[1], v[2], alpha};
}

std::vector<Rgba> patch_texel(const Picture& P, int tx, int ty, const patch_params_t& p) {
    const int w = P.width, h = P.height;
    if (p.flip_horizontal) tx = w - 1 - tx;
    if (p.flip_vertical) ty = h - 1 - ty;
    // Alpha is read at the flipped texel before any transform, while the colour comes from the
    // warped position.
    const float alpha = P.at(tx, ty)[3];
    // A non-positive scale inverts to 100000, which sends the position far outside the patch so
    // texel_at returns black.
    const float ix = p.scale[0] <= 0 ? 100000.0f : 1.0f / p.scale[0];
    const float iy = p.scale[1] <= 0 ? 100000.0f : 1.0f / p.scale[1];
    // k is the patch's aspect after scaling. Dividing uy by k before the rotation and multiplying
    // after makes the rotation act in square units.
    const float k = (w * p.scale[0]) / (h * p.scale[1]);
    float ux = static_cast<float>(tx) / w - 0.5f;
    float uy = (static_cast<float>(ty) / h - 0.5f) / k;
    const float A = p.angle;
    const float rx = ix * (std::cos(A) * ux + std::sin(A) * uy);
    const float ry = iy * (-std::sin(A) * ux + std::cos(A) * uy);
    ux = rx + 0.5f;
    uy = ry * k + 0.5f;
    // The warp matrix works with Y pointing up, so y is flipped before the projection and again
    // when wy is formed.
    const float X = ux, Y = 1.0f - uy;
    const float* m = p.warp;
    const float d = m[2] * X + m[5] * Y + m[8];
    const float wx = (m[0] * X + m[3] * Y + m[6]) / d;
    const float wy = 1.0f - (m[1] * X + m[4] * Y + m[7]) / d;
    const float qx = wx * w, qy = wy * h;
    std::vector<Rgba> out;
    for (float x : truncations(qx))
        for (float y : truncations(qy)) out.push_back(texel_at(P, x, y, alpha));
    return out;
}

Rgba lay_over(const Rgba& c, Rgba v, int gx, int gy, const patch_params_t& p, const Picture* mask) {
    if (mask && mask->width > 1 && mask->height > 1) {
        const Rgba m = mask->at(gx, gy);
        for (int i = 0; i < 4; ++i) v[i] *= m[i];
    }
    // Luma from the Rec. 601 weights.
    const float l = 0.299f * v[0] + 0.587f * v[1] + 0.114f * v[2];
    const Rgba z = v;
    const float a = p.opacity * (p.inverse ? 0.99f * l * l : 1.0f);
    // Green and red are scaled by sqrt(a·l^1.8) and sqrt(a·l^4), and blue is left alone.
    // Chromaticity then mixes from the untinted colour (0) to this tint (1).
    v[1] *= std::sqrt(a * std::pow(l, 1.8f));
    v[0] *= std::sqrt(a * std::pow(l, 4.0f));
    for (int i = 0; i < 4; ++i) v[i] = z[i] + (v[i] - z[i]) * p.chromaticity;
    Rgba out = c;
    // In overlay mode the tint, or its complement when inverse, replaces the picture by alpha (or
    // 1 - alpha) times opacity.
    if (p.overlay) {
        for (int i = 0; i < 4; ++i) {
            const float o = p.inverse ? 1 - v[i] : v[i];
            out[i] = c[i] + (o - c[i]) * (p.inverse ? 1 - v[3] : v[3]) * p.opacity;
        }
        return out;
    }
    for (int i = 0; i < 4; ++i) {
        // Otherwise the tint is added, or subtracted when inverse, clamped to [0, 1], and mixed in
        // by luma times opacity.
        const float y = std::clamp(p.inverse ? c[i] - v[i] : c[i] + v[i], 0.0f, 1.0f);
        out[i] = c[i] + (y - c[i]) * l * p.opacity;
    }
    return out;
}

} // namespace

std::vector<Rgba> reference_patch(const Rgba& c, int gx, int gy, int width, int height, const Picture& P,
                                  const patch_params_t& p, const Picture* mask) {
    // Written as a negation so that NaN scales also return the colour unchanged.
    if (!(p.scale[0] > 0 && p.scale[1] > 0)) return {c};
    const int w = P.width, h = P.height;
    const float s = p.viewport_scale;
    // ex and ey are twice the scaled patch size. Pixels farther than that from the scaled corner
    // (mx, my) keep c.
    const long ex = static_cast<long>(std::ceil(w * s * 2)), ey = static_cast<long>(std::ceil(h * s * 2));
    const float cx = p.position[0] * width, cy = p.position[1] * height;
    // The unscaled patch's top-left corner, with w / 2 in integer division. patch_texel receives
    // pixel coordinates relative to it.
    const long ox = static_cast<long>(cx - w / 2), oy = static_cast<long>(cy - h / 2);
    const long mx = static_cast<long>(cx - std::ceil(w * 0.5f * s)), my = static_cast<long>(cy - std::ceil(h * 0.5f * s));
    if (gx < mx - ex || gx > mx + ex || gy < my - ey || gy > my + ey) return {c};

    std::vector<Rgba> results;
    for (Rgba v : patch_texel(P, static_cast<int>(gx - ox), static_cast<int>(gy - oy), p))
        results.push_back(lay_over(c, v, gx, gy, p, mask));
    return results;
}

} // namespace quenatix::test
