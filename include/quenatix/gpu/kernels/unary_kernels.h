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

// In border mode a tap adds nothing when its partner of the symmetric pair (the tap at the opposite
// offset) falls outside the line: the pair counts whole or not at all. A tap without a partner (the
// first of an even count) is judged alone.
static inline bool convolve_partner_outside(int c, int i, int size, int n, int address) {
    if (address != QNTX_ADDRESS_BORDER) return false;
    int half_size = size / 2;
    int partner = 2 * half_size - i;
    if (partner >= size) return false;
    int k = c + half_size - i;
    return k < 0 || k >= n;
}

// Texels of one row that a work item of the two passes writes, as one float4: the host launches
// one item per four texels (UnaryKernel). CPU devices run the four lanes as one vector operation.
#define QNTX_CONVOLVE_RUN 4

// The tap sum at position c of a line of n values `stride` apart, with the edge handling: for runs
// whose window leaves the line.
static inline float convolve_lane(__global const float* line, int stride, int n, int c, __global const float* weights,
                                  int size, int address) {
    int half_size = size / 2;
    float val = 0.0f;
    for (int i = 0; i < size; ++i) {
        int k = convolve_edge_index(c + i - half_size, n, address);
        if (k >= 0 && !convolve_partner_outside(c, i, size, n, address)) val += line[k * stride] * weights[i];
    }
    return val;
}

// Writes the lanes of a run that lie inside the row.
static inline void convolve_store(__global float* tcl, int index, int lanes, float4 v) {
    if (lanes >= 4) {
        vstore4(v, 0, tcl + index);
        return;
    }
    float r[4] = {v.x, v.y, v.z, v.w};
    for (int j = 0; j < lanes; ++j) tcl[index + j] = r[j];
}

__kernel void kernel_convolve_horizontal(__global const float* scl, __global float* tcl, int w, int h,
                                         __global const float* weights, int size, int address, int channel_index) {
    int x = (int)get_global_id(0) * QNTX_CONVOLVE_RUN, y = get_global_id(1);
    if (x >= w || y >= h) return;
    int lanes = min(QNTX_CONVOLVE_RUN, w - x);
    int index = y * w + x;
    __global const float* row = scl + y * w;
    if (size <= 0) {
        for (int j = 0; j < lanes; ++j) tcl[index + j] = scl[index + j];
        return;
    }
    int half_size = size / 2;
    float4 val = (float4)(0.0f);
    if (lanes == 4 && x - half_size >= 0 && x + 3 - half_size + size <= w) {
        // The whole window inside the row: plain vector loads.
        for (int i = 0; i < size; ++i) val += vload4(0, row + x + i - half_size) * weights[i];
    } else {
        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int j = 0; j < lanes; ++j) r[j] = convolve_lane(row, 1, w, x + j, weights, size, address);
        val = (float4)(r[0], r[1], r[2], r[3]);
    }
    convolve_store(tcl, index, lanes, val);
}

__kernel void kernel_convolve_vertical(__global const float* scl, __global float* tcl, int w, int h,
                                       __global const float* weights, int size, int address, int channel_index) {
    int x = (int)get_global_id(0) * QNTX_CONVOLVE_RUN, y = get_global_id(1);
    if (x >= w || y >= h) return;
    int lanes = min(QNTX_CONVOLVE_RUN, w - x);
    int index = y * w + x;
    if (size <= 0) {
        for (int j = 0; j < lanes; ++j) tcl[index + j] = scl[index + j];
        return;
    }
    int half_size = size / 2;
    float4 val = (float4)(0.0f);
    if (lanes == 4) {
        // The four lanes share every row of the window.
        for (int i = 0; i < size; ++i) {
            int k = convolve_edge_index(y + i - half_size, h, address);
            if (k >= 0 && !convolve_partner_outside(y, i, size, h, address)) val += vload4(0, scl + k * w + x) * weights[i];
        }
    } else {
        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int j = 0; j < lanes; ++j) r[j] = convolve_lane(scl + x + j, w, h, y, weights, size, address);
        val = (float4)(r[0], r[1], r[2], r[3]);
    }
    convolve_store(tcl, index, lanes, val);
}
