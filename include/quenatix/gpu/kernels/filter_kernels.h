// Short separable filters read through the linear sampler at normalised coordinates, and a test
// pattern.
#pragma once

// Three-tap Gaussian along direction (in texels).
__kernel void kernel_gauss(__read_only image2d_t source, __write_only image2d_t destination, float2 direction) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 uv = get_texel_coords(t);
    float2 texel = (float2)(1.0f / (float)get_image_width(source), 1.0f / (float)get_image_height(source));
    float2 o = 1.3333333333333333f * direction * texel;
    float4 result = 0.29411764705882354f * read_image(source, uv) +
                    0.35294117647058826f * (read_image(source, uv + o) + read_image(source, uv - o));
    write_image(destination, result, t.gid);
}

// Nine-tap Lanczos along direction (in texels).
__kernel void kernel_lanczos(__read_only image2d_t source, __write_only image2d_t destination, float2 direction) {
    const float weights[5] = {0.38026f, 0.27667f, 0.08074f, -0.02612f, -0.02143f};
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 uv = get_texel_coords(t);
    float2 texel = (float2)(1.0f / (float)get_image_width(source), 1.0f / (float)get_image_height(source));
    float4 result = weights[0] * read_image(source, uv);
    for (int k = 1; k <= 4; ++k) {
        float2 o = (float)k * direction * texel;
        result += weights[k] * (read_image(source, uv + o) + read_image(source, uv - o));
    }
    write_image(destination, result, t.gid);
}

// A 12 x 12 checkerboard: odd cells show their coordinates, even cells are black. levels is unused.
__kernel void kernel_grid(int levels, __write_only image2d_t destination) {
    (void)levels;
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 uv = get_texel_coords(t);
    int cell = (int)floor(12.0f * uv.x) + (int)floor(12.0f * uv.y);
    float4 color = (cell & 1) ? (float4)(uv, 1.0f, 1.0f) : (float4)(0.0f, 0.0f, 0.0f, 1.0f);
    write_image(destination, color, t.gid);
}
