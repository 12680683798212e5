// Edge map of a (blurred) picture from 3 x 3 luma derivatives: red the horizontal and green the
// vertical edge strength, blue 1 where both are strong (corners), alpha their product.
#pragma once

// A work item may write a run of QNTX_EDGES_RUN texels of a row: a launch narrower than the picture
// asks for it (the launch is rounded up to whole work groups, so only its being short of the picture
// tells). Where the run's nine taps stay inside the picture (no mirroring), the lumas of the columns
// they read are taken once into three windows (one per tap row, already mixed between its two image
// rows) instead of four texels per tap and texel.
#define QNTX_EDGES_RUN 16
#define QNTX_EDGES_WINDOW 64

static inline float4 derivative_edges_result(float l[3][3], float luma, float edgeStrength) {
    float mask = clamp(exp(1.0f - luma * luma), 0.0f, 1.0f);
    float vd = (l[2][0] + l[2][1] + l[2][2]) - (l[0][0] + l[0][1] + l[0][2]);
    float hd = (l[0][2] + l[1][2] + l[2][2]) - (l[0][0] + l[1][0] + l[2][0]);
    float x = hd * hd * edgeStrength * mask;
    float y = vd * vd * edgeStrength * mask;
    float z = x * y;
    if (z > 0.02f) z = 1.0f;
    float o = x * y;
    return clamp(clamp((float4)(x, y, z, o), 0.0f, 1.0f) * 3.0f, 0.0f, 1.0f);
}

// The texel `gid` of a destination of `size`, its taps read through the linear sampler.
static inline float4 derivative_edges_texel(__read_only image2d_t source, int2 gid, int2 size, float radius,
                                            float edgeStrength) {
    float2 c = get_texel_coords((Texel2d){gid, size});
    float2 d = (float2)(radius / (float)get_image_width(source), radius / (float)get_image_height(source));
    float l[3][3];  // [row dy][column dx]
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) l[j + 1][i + 1] = lum(read_image(source, c + (float2)((float)i, (float)j) * d).xyz);
    return derivative_edges_result(l, lum(sampled_color(source, size, gid).xyz), edgeStrength);
}

__kernel void kernel_derivative_edges(__read_only image2d_t source, __write_only image2d_t destination, float radius,
                                      float edgeStrength) {
    int2 size = (int2)(get_image_width(destination), get_image_height(destination));
    int run = (int)get_global_size(0) < size.x ? QNTX_EDGES_RUN : 1;
    int2 first = (int2)((int)get_global_id(0) * run, (int)get_global_id(1));
    if (first.x >= size.x || first.y >= size.y) return;
    int end = min(first.x + run, size.x);

    int2 source_size = (int2)(get_image_width(source), get_image_height(source));
    float2 d = (float2)(radius / (float)source_size.x, radius / (float)source_size.y);
    float2 c0 = get_texel_coords((Texel2d){first, size});
    float last_u = get_texel_coords((Texel2d){(int2)(end - 1, first.y), size}).x;
    // The linear sampler's texel coordinates of the outermost taps: s * size - 0.5.
    int left = (int)floor((c0.x - d.x) * (float)source_size.x - 0.5f);
    int right = (int)floor((last_u + d.x) * (float)source_size.x - 0.5f) + 1;
    bool windowed = run > 1 && c0.x - d.x >= 0.0f && last_u + d.x <= 1.0f && c0.y - d.y >= 0.0f &&
                    c0.y + d.y <= 1.0f && right - left + 1 <= QNTX_EDGES_WINDOW;
    if (!windowed) {
        for (int2 gid = first; gid.x < end; ++gid.x)
            write_image(destination, derivative_edges_texel(source, gid, size, radius, edgeStrength), gid);
        return;
    }

    // Per tap row: the lumas of its two image rows mixed by the row fraction, column by column.
    float rows[3][QNTX_EDGES_WINDOW];
    for (int j = 0; j < 3; ++j) {
        float t = (c0.y + (float)(j - 1) * d.y) * (float)source_size.y - 0.5f;
        float t0 = floor(t);
        float b = t - t0;
        int r = (int)t0;
        for (int k = 0; k <= right - left; ++k) {
            float top = lum(read_image(source, (int2)(left + k, r)).xyz);
            float bottom = lum(read_image(source, (int2)(left + k, r + 1)).xyz);
            rows[j][k] = top * (1.0f - b) + bottom * b;
        }
    }
    for (int2 gid = first; gid.x < end; ++gid.x) {
        float u = get_texel_coords((Texel2d){gid, size}).x;
        float l[3][3];
        for (int i = -1; i <= 1; ++i) {
            float t = (u + (float)i * d.x) * (float)source_size.x - 0.5f;
            float t0 = floor(t);
            float a = t - t0;
            int k = (int)t0 - left;
            for (int j = 0; j < 3; ++j) l[j][i + 1] = rows[j][k] * (1.0f - a) + rows[j][k + 1] * a;
        }
        write_image(destination,
                    derivative_edges_result(l, lum(sampled_color(source, size, gid).xyz), edgeStrength), gid);
    }
}
