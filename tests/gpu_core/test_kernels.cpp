// Test kernels carried by the test program as an embedded named source, found by symbol like any
// library path ("quenatix_test_kernels.cl" -> quenatix_test_kernels_cl, quenatix_test_kernels_cl_len).
#include <cstdint>

#include "cl_env.h"

// extern "C" keeps the symbol names unmangled so they can be found by name, "used" keeps the
// otherwise unreferenced arrays in the binary, and default visibility exports them.
#define QUENATIX_EXPORT extern "C" __attribute__((used, visibility("default")))

// Each probe kernel lets only work item 0 write, so a launch of any size leaves one record.
// test_probe_args fills 35 words in parameter order, four of them from the float16 (lanes 0, 1, 5
// and 15), and test_probe_small widens short and char with their sign, ushort and uchar without.
// test_accumulate adds once per launch whatever the grid, so repeated launches can be counted, and
// test_launch_shape needs seven ints of output.
QUENATIX_EXPORT const char quenatix_test_kernels_cl[] = R"CL(
// Echoes every argument's bytes as 32-bit words, so the packing of each setter can be checked.
__kernel void test_probe_args(__global uint* out, float f, uint u, int i, uint b, float2 v2, float3 v3, float4 v4,
                              int2 i2, int3 i3, int4 i4, uint4 bv4, uint3 bv3, uint2 bv2, float16 m) {
    if (get_global_id(0) != 0) return;
    int k = 0;
    out[k++] = as_uint(f);
    out[k++] = u;
    out[k++] = as_uint(i);
    out[k++] = b;
    out[k++] = as_uint(v2.x); out[k++] = as_uint(v2.y);
    out[k++] = as_uint(v3.x); out[k++] = as_uint(v3.y); out[k++] = as_uint(v3.z);
    out[k++] = as_uint(v4.x); out[k++] = as_uint(v4.y); out[k++] = as_uint(v4.z); out[k++] = as_uint(v4.w);
    out[k++] = as_uint(i2.x); out[k++] = as_uint(i2.y);
    out[k++] = as_uint(i3.x); out[k++] = as_uint(i3.y); out[k++] = as_uint(i3.z);
    out[k++] = as_uint(i4.x); out[k++] = as_uint(i4.y); out[k++] = as_uint(i4.z); out[k++] = as_uint(i4.w);
    out[k++] = bv4.x; out[k++] = bv4.y; out[k++] = bv4.z; out[k++] = bv4.w;
    out[k++] = bv3.x; out[k++] = bv3.y; out[k++] = bv3.z;
    out[k++] = bv2.x; out[k++] = bv2.y;
    out[k++] = as_uint(m.s0); out[k++] = as_uint(m.s1); out[k++] = as_uint(m.s5); out[k++] = as_uint(m.sf);
}

__kernel void test_probe_small(__global int* out, short s, ushort us, char c, uchar uc) {
    if (get_global_id(0) != 0) return;
    out[0] = s; out[1] = us; out[2] = c; out[3] = uc;
}

// One item per texel of the destination; the extra rows and columns of the rounded-up grid return.
__kernel void test_fill(__write_only image2d_t destination, float value) {
    int2 gid = (int2)(get_global_id(0), get_global_id(1));
    if (gid.x >= get_image_width(destination) || gid.y >= get_image_height(destination)) return;
    write_imagef(destination, gid, (float4)(value));
}

__kernel void test_add(__read_only image2d_t source, __write_only image2d_t destination, float amount) {
    const sampler_t nearest = CLK_NORMALIZED_COORDS_FALSE | CLK_ADDRESS_CLAMP_TO_EDGE | CLK_FILTER_NEAREST;
    int2 gid = (int2)(get_global_id(0), get_global_id(1));
    if (gid.x >= get_image_width(destination) || gid.y >= get_image_height(destination)) return;
    write_imagef(destination, gid, read_imagef(source, nearest, gid) + amount);
}

__kernel void test_accumulate(__global float* out, float amount) {
    if (get_global_id(0) != 0 || get_global_id(1) != 0) return;
    out[0] += amount;
}

// Records the launch shape seen by the kernel.
__kernel void test_launch_shape(__global int* out) {
    if (get_global_id(0) != 0 || get_global_id(1) != 0 || get_global_id(2) != 0) return;
    out[0] = get_work_dim();
    out[1] = get_global_size(0); out[2] = get_global_size(1); out[3] = get_global_size(2);
    out[4] = get_local_size(0); out[5] = get_local_size(1); out[6] = get_local_size(2);
}
)CL";
// sizeof counts the terminating null of the raw string, so the stored length leaves it out.
QUENATIX_EXPORT const std::uint32_t quenatix_test_kernels_cl_len = sizeof(quenatix_test_kernels_cl) - 1;

namespace quenatix::test {
// Tests pass this name wherever code takes a kernel library path, so the embedded source above is
// used instead of a file.
const char* const test_kernels_path = "quenatix_test_kernels.cl";
}
