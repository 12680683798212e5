// One-dimensional window kernels, run once along rows (step (1, 0)) and once along columns
// (step (0, 1)) by the host: dilation, erosion and the Lab chroma average.
#pragma once

// The source texel that destination texel gid stands for; the source may be of another size.
// The last destination texel would map one past the source's edge; it is held on the edge, so that
// the window stays centred there (at equal sizes every texel reads its own position). A destination
// one texel wide or high maps onto source texel 0 instead of dividing by zero.
static inline int2 morph_source_texel(__read_only image2d_t source, int2 destination_size, int2 gid) {
    int2 source_size = (int2)(get_image_width(source), get_image_height(source));
    float2 den = convert_float2(max(destination_size - 1, (int2)(1)));
    int2 p = to_int2(convert_float2(gid) / den * convert_float2(source_size));
    return min(p, source_size - 1);
}

// Texels along the pass direction that one work item of dilate and erode writes: neighbouring
// windows share all but one texel, and image reads are what these passes cost. The host launches
// one item per run (MorphKernel, morph_run_length).
#define QNTX_MORPH_RUN 8

// Maximum (dilate) or minimum (erode) over the window of each texel of one run, starting from 0 for
// the maximum and 1 for the minimum.
static inline void morph_run(__read_only image2d_t source, __write_only image2d_t destination, int size, int2 step,
                             bool maximum) {
    int2 gid = (int2)((int)get_global_id(0), (int)get_global_id(1));
    int2 dsize = (int2)(get_image_width(destination), get_image_height(destination));
    int2 first = gid + gid * step * (QNTX_MORPH_RUN - 1);
    if (any(first >= dsize)) return;
    float4 start = (float4)(maximum ? 0.0f : 1.0f);
    float4 acc[QNTX_MORPH_RUN];
    int2 p0 = morph_source_texel(source, dsize, first);
    bool contiguous = true;
    for (int k = 0; k < QNTX_MORPH_RUN; ++k) {
        acc[k] = start;
        contiguous = contiguous && all(morph_source_texel(source, dsize, first + k * step) == p0 + k * step);
    }
    if (contiguous) {
        // Each texel read once, folded into every window of the run that holds it.
        for (int i = -size; i < QNTX_MORPH_RUN + size; ++i) {
            float4 v = read_image(source, p0 + i * step);
            for (int k = 0; k < QNTX_MORPH_RUN; ++k)
                if (abs(i - k) <= size) acc[k] = maximum ? fmax(acc[k], v) : fmin(acc[k], v);
        }
    } else {
        // A source of another size: every window at its own mapped texel.
        for (int k = 0; k < QNTX_MORPH_RUN; ++k) {
            int2 p = morph_source_texel(source, dsize, first + k * step);
            for (int j = -size; j <= size; ++j) {
                float4 v = read_image(source, p + j * step);
                acc[k] = maximum ? fmax(acc[k], v) : fmin(acc[k], v);
            }
        }
    }
    for (int k = 0; k < QNTX_MORPH_RUN; ++k) {
        int2 q = first + k * step;
        if (all(q < dsize)) write_image(destination, acc[k], q);
    }
}

__kernel void kernel_dilate(__read_only image2d_t source, __write_only image2d_t destination, int size, int2 step) {
    morph_run(source, destination, size, step, true);
}

__kernel void kernel_erode(__read_only image2d_t source, __write_only image2d_t destination, int size, int2 step) {
    morph_run(source, destination, size, step, false);
}

// sRGB (D65) to CIE Lab and back; the way back clamps to [0, 1].
static inline float morph_srgb_to_linear(float c) {
    return c > 0.04045f ? pow_nonneg((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f;
}
static inline float morph_linear_to_srgb(float c) {
    return c > 0.0031308f ? 1.055f * pow_nonneg(c, 1.0f / 2.4f) - 0.055f : 12.92f * c;
}
static inline float morph_lab_f(float t) { return t > 0.008856f ? cbrt(t) : 7.787f * t + 16.0f / 116.0f; }
static inline float morph_lab_f_inverse(float t) {
    float t3 = t * t * t;
    return t3 > 0.008856f ? t3 : (t - 16.0f / 116.0f) / 7.787f;
}

static inline float3 morph_rgb_to_lab(float3 rgb) {
    float r = morph_srgb_to_linear(rgb.x), g = morph_srgb_to_linear(rgb.y), b = morph_srgb_to_linear(rgb.z);
    float x = 41.24f * r + 35.76f * g + 18.05f * b;
    float y = 21.26f * r + 71.52f * g + 7.22f * b;
    float z = 1.93f * r + 11.92f * g + 95.05f * b;
    float fx = morph_lab_f(x / kIMP_Cielab_X), fy = morph_lab_f(y / kIMP_Cielab_Y), fz = morph_lab_f(z / kIMP_Cielab_Z);
    return (float3)(116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz));
}

static inline float3 morph_lab_to_rgb(float3 lab) {
    float fy = (lab.x + 16.0f) / 116.0f;
    float fx = lab.y / 500.0f + fy;
    float fz = fy - lab.z / 200.0f;
    float x = morph_lab_f_inverse(fx) * kIMP_Cielab_X / 100.0f;
    float y = morph_lab_f_inverse(fy) * kIMP_Cielab_Y / 100.0f;
    float z = morph_lab_f_inverse(fz) * kIMP_Cielab_Z / 100.0f;
    float3 rgb = (float3)(3.2406f * x - 1.5372f * y - 0.4986f * z, -0.9689f * x + 1.8758f * y + 0.0415f * z,
                          0.0557f * x - 0.2040f * y + 1.0570f * z);
    rgb = (float3)(morph_linear_to_srgb(rgb.x), morph_linear_to_srgb(rgb.y), morph_linear_to_srgb(rgb.z));
    return clamp(rgb, 0.0f, 1.0f);
}

// Averages a and b over the window; L and alpha stay those of the centre texel.
__kernel void kernel_saturation_average(__read_only image2d_t source, __write_only image2d_t destination, int size,
                                        int2 step) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    int2 p = morph_source_texel(source, t.size, t.gid);
    float4 centre = read_image(source, p);
    float2 chroma = (float2)(0.0f);
    for (int j = -size; j <= size; ++j) chroma += morph_rgb_to_lab(read_image(source, p + j * step).xyz).yz;
    chroma /= (float)(2 * size + 1);
    float3 lab = (float3)(morph_rgb_to_lab(centre.xyz).x, chroma);
    write_image(destination, (float4)(morph_lab_to_rgb(lab), centre.w), t.gid);
}
