// The two passes of the separable convolution on a w x h single-channel buffer. Tap i of `size`
// lies at offset i - size / 2, so an odd count is centred: every tap is applied. A size of 0
// copies.
#pragma once

// The index of a tap at `k` along a line of `n` values, or -1 when the tap adds nothing.
static inline int convolve_edge_index(int k, int n, int address) {
    if (k >= 0 && k < n) return k;
    if (address == QNTX_ADDRESS_BORDER) return -1;
    if (address == QNTX_ADDRESS_WRAP) {
        if (k < 0) k = -k;
        if (k >= n) k = 2 * n - 1 - k;
        if (k < 0) k = -k;
    }
    // Windows wider than the line mirror out of it again: stay on the line.
    return clamp(k, 0, n - 1);
}

__kernel void kernel_convolve_horizontal(__global const float* scl, __global float* tcl, int w, int h,
                                         __global const float* weights, int size, int address, int channel_index) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    int index = y * w + x;
    if (size <= 0) {
        tcl[index] = scl[index];
        return;
    }
    int half_size = size / 2;
    float val = 0.0f;
    for (int i = 0; i < size; ++i) {
        int k = convolve_edge_index(x + i - half_size, w, address);
        if (k >= 0) val += scl[y * w + k] * weights[i];
    }
    tcl[index] = val;
}

__kernel void kernel_convolve_vertical(__global const float* scl, __global float* tcl, int w, int h,
                                       __global const float* weights, int size, int address, int channel_index) {
    int x = get_global_id(0), y = get_global_id(1);
    if (x >= w || y >= h) return;
    int index = y * w + x;
    if (size <= 0) {
        tcl[index] = scl[index];
        return;
    }
    int half_size = size / 2;
    float val = 0.0f;
    for (int i = 0; i < size; ++i) {
        int k = convolve_edge_index(y + i - half_size, h, address);
        if (k >= 0) val += scl[k * w + x] * weights[i];
    }
    tcl[index] = val;
}
