// Kernels on plain buffers: box blurs of single-channel pictures, a buffer copy and the upload of
// packed 8-bit BGR pixels.
#pragma once

// Running-sum box average of radius r along one line of n values read with a stride; the first and
// last values stand for the values beyond the ends, also when the line is shorter than the window.
static inline void box_blur_line(__global const float* s, __global float* out, int n, int stride, int r) {
    if (n <= 0) return;
    r = max(r, 0);
    float k = 1.0f / (float)(2 * r + 1);
    float acc = 0.0f;
    for (int i = -r - 1; i < r; ++i) acc += s[clamp(i, 0, n - 1) * stride];
    for (int j = 0; j < n; ++j) {
        acc += s[clamp(j + r, 0, n - 1) * stride] - s[clamp(j - r - 1, 0, n - 1) * stride];
        out[j * stride] = acc * k;
    }
}

// One work item per row: the first column of the launch grid walks it.
__kernel void box_blur_horizontal_kernel(__global const float* scl, __global float* tcl, int w, int h, int r) {
    int y = (int)get_global_id(1);
    if (y >= h || get_global_id(0) != 0) return;
    box_blur_line(scl + (size_t)y * w, tcl + (size_t)y * w, w, 1, r);
}

// One work item per column: the first row of the launch grid walks it.
__kernel void box_blur_vertical_kernel(__global const float* scl, __global float* tcl, int w, int h, int r) {
    int x = (int)get_global_id(0);
    if (x >= w || get_global_id(1) != 0) return;
    box_blur_line(scl + x, tcl + x, h, w, r);
}

// Element-wise copy of a w x h buffer.
__kernel void swap_channels_kernel(__global const float* scl, __global float* tcl, int w, int h) {
    int x = (int)get_global_id(0), y = (int)get_global_id(1);
    if (x >= w || y >= h) return;
    size_t i = (size_t)y * w + x;
    tcl[i] = scl[i];
}

// Packed BGR bytes, one pixel per three bytes, row after row over the destination's width.
__kernel void kernel_bgr8_to_texture(__global const uchar* p_Input, float scale, __write_only image2d_t destination) {
    Texel2d t = make_texel2d(destination);
    if (!get_texel_boundary(t)) return;
    size_t i = ((size_t)t.gid.y * t.size.x + t.gid.x) * 3;
    float3 rgb = (float3)((float)p_Input[i + 2], (float)p_Input[i + 1], (float)p_Input[i]) * scale;
    write_image(destination, (float4)(rgb, 1.0f), t.gid);
}
