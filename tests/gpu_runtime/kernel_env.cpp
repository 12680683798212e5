#include "kernel_env.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <stdexcept>

#include "gpu/program_cache.h"
#include "gpu/opencl/cl_helper.h"
#include "support/temp_dir.h"

namespace quenatix::test {

namespace {
// Program binaries of this process go to a folder of its own.
class CacheFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = std::make_unique<TempDir>();
        set_opencl_cache_dir(folder_->path());
    }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<TempDir> folder_;
};
[[maybe_unused]] auto* const cache_environment = ::testing::AddGlobalTestEnvironment(new CacheFolderEnvironment);
} // namespace

cl_command_queue kernel_queue() {
    static const cl_command_queue queue = [] {
        const auto devices = clHelper::getAllDevices();
        if (devices.empty()) throw std::runtime_error("no OpenCL device");
        cl_device_id device = devices.front()->clDeviceID;
        cl_int status = CL_SUCCESS;
        cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
        if (status != CL_SUCCESS) throw std::runtime_error("clCreateContext failed");
        cl_command_queue made = clCreateCommandQueue(context, device, 0, &status);
        if (status != CL_SUCCESS) throw std::runtime_error("clCreateCommandQueue failed");
        return made;
    }();
    return queue;
}

float round_to_half(float value) {
    if (value == 0.0f) return value;
    const double v = value;
    const double magnitude = std::fabs(v);
    // Spacing of halves around v: 2^-24 below the normal range, else 2^(e - 10).
    const double ulp = magnitude < std::ldexp(1.0, -14) ? std::ldexp(1.0, -24)
                                                        : std::ldexp(1.0, static_cast<int>(std::floor(std::log2(magnitude))) - 10);
    std::fesetround(FE_TONEAREST);
    return static_cast<float>(std::nearbyint(v / ulp) * ulp);
}

float decode_half(std::uint16_t half) {
    const int sign = (half >> 15) ? -1 : 1;
    const int exponent = (half >> 10) & 0x1F;
    const int mantissa = half & 0x3FF;
    if (exponent == 0) return static_cast<float>(sign * std::ldexp(mantissa, -24));
    if (exponent == 31) return mantissa ? NAN : sign * INFINITY;
    return static_cast<float>(sign * std::ldexp(1.0 + mantissa / 1024.0, exponent - 15));
}

} // namespace quenatix::test
