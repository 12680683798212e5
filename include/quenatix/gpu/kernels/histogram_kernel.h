// Image histogram of 4 x 257 bins (red, green, blue, luminance), built per work group in local
// memory and then summed over the groups.
#pragma once

__constant int kHistogramBins = 257;
__constant int kHistogramSize = 4 * 257;

// Values are clamped to [0, 1] (so 1 and above land in bin 256, 0 and below in bin 0).
static inline int histogram_bin(float value) {
    return clamp((int)ceil(fmax(fmin(value, 1.0f), 0.0f) * 256.0f), 0, 256);
}

static inline float histogram_luma(float3 rgb, int luma_type) {
    switch (luma_type) {
        case QUENATIX_LUMA_TYPE_YCbCr: return dot(rgb, kIMP_Y_YCbCr_factor);
        case QUENATIX_LUMA_TYPE_YUV: return dot(rgb, kIMP_Y_YUV_factor);
        case QUENATIX_LUMA_TYPE_Mean: return dot(rgb, kIMP_Y_mean_factor);
        default: return 0.0f;
    }
}

// Work items outside the image count nothing but still reach both barriers of their group.
// Each group stores its bins at (group y * groups in x + group x) * 1028; num_groups is not read.
__kernel void kernel_histogram_image(__read_only image2d_t img, int luma_type, __global uint* partial_histogram,
                                     int num_groups) {
    (void)num_groups;
    __local uint bins[4 * 257];
    int local_index = (int)(get_local_id(1) * get_local_size(0) + get_local_id(0));
    int local_count = (int)(get_local_size(0) * get_local_size(1));
    for (int i = local_index; i < kHistogramSize; i += local_count) bins[i] = 0u;
    barrier(CLK_LOCAL_MEM_FENCE);

    int2 gid = (int2)((int)get_global_id(0), (int)get_global_id(1));
    if (gid.x < get_image_width(img) && gid.y < get_image_height(img)) {
        float4 c = read_image(img, gid);
        atomic_inc(&bins[histogram_bin(c.x)]);
        atomic_inc(&bins[kHistogramBins + histogram_bin(c.y)]);
        atomic_inc(&bins[2 * kHistogramBins + histogram_bin(c.z)]);
        atomic_inc(&bins[3 * kHistogramBins + histogram_bin(histogram_luma(c.xyz, luma_type))]);
    }
    barrier(CLK_LOCAL_MEM_FENCE);

    size_t group = get_group_id(1) * get_num_groups(0) + get_group_id(0);
    __global uint* out = partial_histogram + group * (size_t)kHistogramSize;
    for (int i = local_index; i < kHistogramSize; i += local_count) out[i] = bins[i];
}

// One work item per bin, counted across the whole launch grid (which needs 1,028 items or more, of
// any shape): the sum of that bin over num_groups partial histograms.
__kernel void kernel_sum_partial_histogram_image(__global const uint* partial_histogram, int num_groups,
                                                 __global uint* histogram) {
    size_t item = (get_global_id(2) * get_global_size(1) + get_global_id(1)) * get_global_size(0) + get_global_id(0);
    if (item >= (size_t)kHistogramSize) return;
    int bin = (int)item;
    uint sum = 0u;
    for (int g = 0; g < num_groups; ++g) sum += partial_histogram[(size_t)g * kHistogramSize + bin];
    histogram[bin] = sum;
}
