// One pass of the fast blur. Each weight covers a pair of neighbouring taps, read at once by a
// bilinear sample at the weighted position between them, on both sides of the texel. Input and
// output have the same size.
#pragma once

// A work item may write a run of QNTX_CONVOLVE2_RUN texels along the pass: a launch narrower along
// the pass than the picture asks for it (the launch extent is rounded up to whole work groups, so
// only its being short of the picture tells). The two
// lines the run's bilinear reads fall on are then read once into a window, mixed across the pass,
// instead of four texels per tap and texel: image reads are what a pass costs on CPU devices. The
// window holds the run and the taps' reach on both sides; wider taps are read texel by texel. (CPU
// devices keep the private memory of a whole work group on one thread's stack: keep it small.)
#define QNTX_CONVOLVE2_RUN 16
#define QNTX_CONVOLVE2_WINDOW 64

// The texel `gid` of the pass, read from the image.
static inline float4 convolve2_texel(__read_only image2d_t inTexture, int2 gid, int2 size,
                                     __global const float* weights, __global const float* offsets, int samples,
                                     float2 direction) {
    float2 p = convert_float2(gid);
    float2 last = convert_float2(size - 1);
    float4 result = (float4)(0.0f);
    for (int i = 0; i < samples; ++i) {
        float2 d = direction * offsets[i];
        float2 a = p + d;
        float2 b = p - d;
        // A read beyond the edge falls back to the texel itself.
        a = select(a, p, isless(a, (float2)(0.0f)) | isgreater(a, last));
        b = select(b, p, isless(b, (float2)(0.0f)) | isgreater(b, last));
        result += weights[i] * (tex2D_bilinear(inTexture, a.x, a.y) + tex2D_bilinear(inTexture, b.x, b.y));
    }
    return result;
}

__kernel void kernel_convolve2_line(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                    __global const float* weights, __global const float* offsets, int samples,
                                    float2 direction) {
    int2 size = (int2)(get_image_width(outTexture), get_image_height(outTexture));
    int2 gid = (int2)((int)get_global_id(0), (int)get_global_id(1));
    bool along_x = direction.x == 1.0f && direction.y == 0.0f;
    bool along_y = direction.x == 0.0f && direction.y == 1.0f;
    int length = along_x ? size.x : size.y;
    int items = (int)get_global_size(along_x ? 0 : 1);
    int run = (along_x || along_y) && items < length ? QNTX_CONVOLVE2_RUN : 1;
    if (run <= 1) {
        if (all(gid < size)) write_image(outTexture, convolve2_texel(inTexture, gid, size, weights, offsets, samples,
                                                                     direction), gid);
        return;
    }

    // The run: texels first .. end - 1 along the pass, on line `across` of the other axis.
    int first = (along_x ? gid.x : gid.y) * run;
    int across = along_x ? gid.y : gid.x;
    if (first >= length || across >= (along_x ? size.y : size.x)) return;
    int end = min(first + run, length);
    float reach_offset = samples > 0 ? offsets[samples - 1] : 0.0f;
    int reach = (int)ceil(reach_offset) + 2;
    bool windowed = QNTX_CONVOLVE2_RUN + 2 * reach + 1 <= QNTX_CONVOLVE2_WINDOW;
    float last = (float)(length - 1);

    float4 sums[QNTX_CONVOLVE2_RUN];
    if (windowed) {
        // Across the pass every read of the run falls between the same two lines with one fraction.
        float across_coord = (float)across - QNTX_TEXEL_SHIFT;
        float across_floor = floor(across_coord);
        float fraction = across_coord - across_floor;
        int line = (int)across_floor;
        int start = first - reach;
        float4 window[QNTX_CONVOLVE2_WINDOW];
        for (int j = 0; j < QNTX_CONVOLVE2_RUN + 2 * reach + 1; ++j) {
            int2 near = along_x ? (int2)(start + j, line) : (int2)(line, start + j);
            int2 far = along_x ? (int2)(start + j, line + 1) : (int2)(line + 1, start + j);
            window[j] = mix(read_image(inTexture, near), read_image(inTexture, far), fraction);
        }
        for (int k = 0; k < QNTX_CONVOLVE2_RUN; ++k) sums[k] = (float4)(0.0f);
        // Taps outer, texels inner: every tap is the same step and fraction for the whole run.
        for (int i = 0; i < samples; ++i) {
            float w = weights[i];
            float xa = offsets[i] - QNTX_TEXEL_SHIFT, xb = -offsets[i] - QNTX_TEXEL_SHIFT;
            float fa = floor(xa), fb = floor(xb);
            float pa = xa - fa, pb = xb - fb;
            int ia = reach + (int)fa, ib = reach + (int)fb;
            for (int k = 0; k < QNTX_CONVOLVE2_RUN; ++k)
                sums[k] += w * (mix(window[ia + k], window[ia + k + 1], pa) + mix(window[ib + k], window[ib + k + 1], pb));
        }
    }
    for (int k = first; k < end; ++k) {
        int2 at = along_x ? (int2)(k, across) : (int2)(across, k);
        // Near the ends some taps fall back to the texel itself: those texels are read one by one.
        bool inside = (float)k - reach_offset >= 0.0f && (float)k + reach_offset <= last;
        float4 result = windowed && inside
                            ? sums[k - first]
                            : convolve2_texel(inTexture, at, size, weights, offsets, samples, direction);
        write_image(outTexture, result, at);
    }
}
