#include <gtest/gtest.h>

#include "gpu/device_cache.h"

namespace quenatix {
namespace {

using detail::device_type_code;
using detail::select_devices;
using Indices = std::vector<std::size_t>;

TEST(DeviceType, OnlyExactTypeWordsCountAsGpuOrCpu) {
    EXPECT_EQ(device_type_code(CL_DEVICE_TYPE_GPU), gpu_device_type::gpu);
    EXPECT_EQ(device_type_code(CL_DEVICE_TYPE_CPU), gpu_device_type::cpu);
    EXPECT_EQ(device_type_code(CL_DEVICE_TYPE_ACCELERATOR), gpu_device_type::other);
    EXPECT_EQ(device_type_code(CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_DEFAULT), gpu_device_type::other);
    EXPECT_EQ(device_type_code(CL_DEVICE_TYPE_CPU | CL_DEVICE_TYPE_DEFAULT), gpu_device_type::other);
    EXPECT_EQ(device_type_code(0), gpu_device_type::other);
}

TEST(DeviceSelection, MaskRules) {
    constexpr std::uint32_t G = gpu_device_type::gpu, C = gpu_device_type::cpu, O = gpu_device_type::other;
    struct Case {
        std::vector<std::uint32_t> devices;
        std::uint32_t mask;
        Indices expected;
    };
    const Case cases[] = {
        // A machine with one GPU: the GPU list has it, the CPU list is empty.
        {{G}, G, {0}},
        {{G}, C, {}},
        // GPU and CPU present: the GPU is preferred, the CPU is not added.
        {{C, G}, G, {1}},
        {{C, G}, C, {0}},
        {{C, G}, G | C, {0, 1}},
        // No GPU: asking for GPUs gets the CPU devices; others stay out.
        {{C}, G, {0}},
        {{C, O, C}, G, {0, 2}},
        {{O}, G, {}},
        {{C, O}, O, {1}},
        {{}, G | C, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(select_devices(c.devices, c.mask), c.expected) << "mask " << c.mask << ", " << c.devices.size()
                                                                 << " devices";
    }
}

} // namespace
} // namespace quenatix
