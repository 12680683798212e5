// The film-gate frame: the four edge parts of a gate image and the two perforation strips laid out on
// one texture, with the damage mask that is 1 everywhere but under the strips.
#pragma once

typedef struct {
    float2 l_offset;
    float2 r_offset;
    float2 t_offset;
    float2 b_offset;
} gate_t;

typedef struct {
    float2 l_offset;
    float2 r_offset;
    float left_opacity;
    float right_opacity;
    float exposure;  // in stops, for the whole frame
    float pad;
} perforation_t;

// The host writes 68 bytes; float2 alignment makes the type 72 bytes long here, and the last four
// are never read.
typedef struct {
    gate_t gate;
    perforation_t perforation;
    float opacity;
} overscan_params_t;

// A part read at its own size: the exact texel, coordinates clamped to the part's edge.
static inline float4 overscan_part(__read_only image2d_t part, int2 p) {
    return sampled_color(part, (int2)(get_image_width(part), get_image_height(part)), p);
}

static inline bool overscan_inside(int2 p, int2 size) { return all(p >= (int2)(0)) && all(p < size); }

static inline float4 overscan_over(float4 c, float4 pixel, float alpha_scale) {
    pixel.w *= alpha_scale;
    return blend_normal(c, pixel);
}

__kernel void kernel_quenatix_overscan(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                       __read_only image2d_t gate_left, __read_only image2d_t gate_right,
                                       __read_only image2d_t gate_top, __read_only image2d_t gate_bottom,
                                       __read_only image2d_t perforation_left, __read_only image2d_t perforation_right,
                                       __write_only image2d_t damage_mask, __global const overscan_params_t* params) {
    (void)inTexture;
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    const int x = t.gid.x, y = t.gid.y, W = t.size.x, H = t.size.y;
    const int Lw = get_image_width(gate_left);
    const int Rw = get_image_width(gate_right), Rh = get_image_height(gate_right);
    const int Bh = get_image_height(gate_bottom);
    const int Pw = get_image_width(perforation_right);
    const float opacity = params->opacity;
    const perforation_t perf = params->perforation;

    float4 c = (float4)(0.0f);
    if (x < W && x < Lw && y < H) c = overscan_over(c, overscan_part(gate_left, (int2)(x, y)), opacity);

    int2 p = (int2)(x - W + Rw, y - H + Rh);
    if (overscan_inside(p, t.size)) c = overscan_over(c, overscan_part(gate_right, p), opacity);

    const int middle = W - Rw - Lw;
    p = (int2)(x - Lw, y);
    if (p.x >= 0 && p.x < middle && y < H) c = overscan_over(c, overscan_part(gate_top, p), opacity);

    p = (int2)(x - Lw, y - H + Bh);
    if (p.x >= 0 && p.y >= 0 && p.x < middle && p.y < H) c = overscan_over(c, overscan_part(gate_bottom, p), opacity);

    float left_mask = 0.0f, right_mask = 0.0f;
    if (perf.left_opacity > 0.0f) {
        p = (int2)(x, y - (int)floor(perf.l_offset.y * (float)H));
        if (overscan_inside(p, t.size)) {
            float4 strip = overscan_part(perforation_left, p);
            left_mask = strip.w;
            c = overscan_over(c, strip, opacity * perf.left_opacity);
        }
    }
    if (perf.right_opacity > 0.0f) {
        // Mirrored, its outer edge at the frame's right edge.
        p = (int2)(Pw - (x - (int)(perf.r_offset.x * (float)W)), y - (int)(perf.r_offset.y * (float)H));
        if (overscan_inside(p, t.size)) {
            float4 strip = overscan_part(perforation_right, p);
            right_mask = strip.w;
            c = overscan_over(c, strip, opacity * perf.right_opacity);
        }
    }

    // A negative exposure darkens only the dark parts of the frame.
    if (dot(c.xyz, (float3)(0.299f, 0.587f, 0.114f)) < 0.5f || perf.exposure >= 0.0f) {
        c.xyz = clamp(c.xyz * exp2(perf.exposure), 0.0f, 1.0f);
        c = clamp(c, 0.0f, 1.0f);
    }
    float m = clamp(1.0f - (left_mask + right_mask), 0.0f, 1.0f);
    write_image(damage_mask, (float4)(m, m, m, 1.0f), t.gid);
    write_image(outTexture, c, t.gid);
}
