// One pass of the fast blur. Each weight covers a pair of neighbouring taps, read at once by a
// bilinear sample at the weighted position between them, on both sides of the texel. Input and
// output have the same size.
#pragma once

__kernel void kernel_convolve2_line(__read_only image2d_t inTexture, __write_only image2d_t outTexture,
                                    __global const float* weights, __global const float* offsets, int samples,
                                    float2 direction) {
    Texel2d t = make_texel2d(outTexture);
    if (!get_texel_boundary(t)) return;
    float2 p = convert_float2(t.gid);
    float2 last = convert_float2(t.size - 1);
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
    write_image(outTexture, result, t.gid);
}
