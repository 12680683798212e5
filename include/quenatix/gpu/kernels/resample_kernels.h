// Resampling kernels: the destination texel (x, y) samples the source at
// (x / (Wd - 1) * (Ws - 1), y / (Hd - 1) * (Hs - 1)). Unlike the pass kernel they interpolate at
// equal sizes too.
#pragma once

// The bilinear and box-average kernels may write runs of QNTX_RESAMPLE_RUN texels of a row: a launch
// narrower than the destination asks for it (the launch is rounded up to whole work groups, so only
// its being short of the destination tells). Neighbouring texels of a run share the source texels
// they read, which are then read once; the results are those of one texel per work item.
#define QNTX_RESAMPLE_RUN 16

// Runs of QNTX_RESAMPLE_RUN texels when the launch is narrower than the destination, else one.
static inline int resample_run(int2 size) {
    return (int)get_global_size(0) < size.x ? QNTX_RESAMPLE_RUN : 1;
}

__kernel void kernel_bilinear(__read_only image2d_t source, __write_only image2d_t destination) {
    int2 size = (int2)(get_image_width(destination), get_image_height(destination));
    int2 first;
    int end = row_run_end(size, resample_run(size), &first);
    QNTX_BilinearRun run = bilinear_run();
    for (int2 gid = first; gid.x < end; ++gid.x) {
        float2 c = resample_coords(source, size, gid);
        write_image(destination, run_tex2D_bilinear(source, c.x, c.y, &run), gid);
    }
}

__kernel void kernel_bicubic(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = resample_coords(source, t.size, t.gid);
    write_image(destination, tex2D_bicubic(source, c.x, c.y), t.gid);
}

__kernel void kernel_smooth_bicubic(__read_only image2d_t source, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    float2 c = resample_coords(source, t.size, t.gid);
    write_image(destination, tex2D_smooth_bicubic(source, c.x, c.y), t.gid);
}

// The 3 x 3 texels of tex2D_box_average for points visited left to right along a row: columns that
// a step keeps are not read again.
typedef struct {
    int u, v;  // the centre texel; u = INT_MIN when empty
    float3 c[3][3];  // [row][column]
} QNTX_BoxRun;

static inline float4 run_tex2D_box_average(__read_only image2d_t source, float x, float y, QNTX_BoxRun* run) {
    int u = (int)floor(x - QNTX_TEXEL_SHIFT), v = (int)floor(y - QNTX_TEXEL_SHIFT);
    // How far the 3 x 3 texels move to the right: 0 keeps them, 3 or more (or another row) reads anew.
    int step = v == run->v && run->u != INT_MIN && u >= run->u ? min(u - run->u, 3) : 3;
    for (int dy = 0; dy < 3; ++dy) {
        if (step == 1) {
            run->c[dy][0] = run->c[dy][1];
            run->c[dy][1] = run->c[dy][2];
        } else if (step == 2) {
            run->c[dy][0] = run->c[dy][2];
        }
        for (int dx = 3 - step; dx < 3; ++dx)
            run->c[dy][dx] = read_imagef(source, nearest_sampler, (int2)(u + dx - 1, v + dy - 1)).xyz;
    }
    run->u = u;
    run->v = v;
    // Summed in the order of tex2D_box_average: row by row, left to right.
    float3 sum = (float3)(0.0f);
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) sum += run->c[dy][dx];
    return (float4)(sum / 9.0f, 1.0f);
}

__kernel void kernel_box_average(__read_only image2d_t source, __write_only image2d_t destination) {
    int2 size = (int2)(get_image_width(destination), get_image_height(destination));
    int2 first;
    int end = row_run_end(size, resample_run(size), &first);
    QNTX_BoxRun run;
    run.u = INT_MIN;
    run.v = INT_MIN;
    for (int2 gid = first; gid.x < end; ++gid.x) {
        float2 c = resample_coords(source, size, gid);
        write_image(destination, run_tex2D_box_average(source, c.x, c.y, &run), gid);
    }
}
