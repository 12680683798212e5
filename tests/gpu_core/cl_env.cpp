#include "cl_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>

#include "gpu/kernel_source.h"
#include "gpu/program_cache.h"
#include "support/temp_dir.h"

namespace quenatix::test {

namespace {
// Every test process keeps its program binaries in a folder of its own.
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
auto* const cache_environment = ::testing::AddGlobalTestEnvironment(new CacheFolderEnvironment);
} // namespace

void remove_test_cache_folder() { cache_environment->TearDown(); }

ClEnv make_cl_env() {
    ClEnv env;
    cl_platform_id platform = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS) throw std::runtime_error("no OpenCL platform");
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &env.device, nullptr) != CL_SUCCESS)
        throw std::runtime_error("no OpenCL device");
    cl_int status = CL_SUCCESS;
    env.context = clCreateContext(nullptr, 1, &env.device, nullptr, nullptr, &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateContext failed");
    env.queue = clCreateCommandQueue(env.context, env.device, 0, &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateCommandQueue failed");
    return env;
}

cl_program build_with_library(const ClEnv& env, const std::string& extra) {
    static std::mutex mutex;
    static std::map<std::pair<cl_context, std::string>, cl_program> built;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(env.context, extra);
    if (auto found = built.find(key); found != built.end()) return found->second;

    const std::string text = std::string(builtin_kernel_source()) + "\n" + extra;
    const char* source = text.c_str();
    const std::size_t length = text.size();
    cl_int status = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(env.context, 1, &source, &length, &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateProgramWithSource failed");
    status = clBuildProgram(program, 1, &env.device, opencl::build_options_for(env.device).c_str(), nullptr, nullptr);
    if (status != CL_SUCCESS) {
        std::size_t size = 0;
        clGetProgramBuildInfo(program, env.device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
        std::string log(size, '\0');
        clGetProgramBuildInfo(program, env.device, CL_PROGRAM_BUILD_LOG, size, log.data(), nullptr);
        throw std::runtime_error("test program does not build: " + log);
    }
    built[key] = program;
    return program;
}

std::vector<float> run_buffer_kernel(const ClEnv& env, cl_program program, const char* name, std::size_t count,
                                     std::size_t output_floats, int output_index, std::vector<KernelArg> args) {
    cl_int status = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &status);
    if (status != CL_SUCCESS) throw std::runtime_error(std::string("no kernel ") + name);
    std::vector<float> result(output_floats, -12345.0f);
    cl_mem out = clCreateBuffer(env.context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, result.size() * sizeof(float),
                                result.data(), &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateBuffer failed");
    args.insert(args.begin() + output_index, KernelArg{sizeof(cl_mem), &out});
    for (std::size_t i = 0; i < args.size(); ++i) {
        status = clSetKernelArg(kernel, static_cast<cl_uint>(i), args[i].size, args[i].value);
        if (status != CL_SUCCESS)
            throw std::runtime_error(std::string(name) + ": argument " + std::to_string(i) + " refused (" +
                                     std::to_string(status) + ")");
    }
    const std::size_t global = count;
    status = clEnqueueNDRangeKernel(env.queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, nullptr);
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(name) + ": enqueue failed");
    clEnqueueReadBuffer(env.queue, out, CL_TRUE, 0, result.size() * sizeof(float), result.data(), 0, nullptr, nullptr);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    return result;
}

DeviceInput::DeviceInput(const ClEnv& env, const void* data, std::size_t bytes) {
    cl_int status = CL_SUCCESS;
    mem_ = clCreateBuffer(env.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<void*>(data), &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateBuffer failed");
}

DeviceInput::~DeviceInput() { clReleaseMemObject(mem_); }

std::shared_ptr<TextureHolder> make_picture(const ClEnv& env, std::uint64_t width, std::uint64_t height,
                                            const std::vector<float>& pixels) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.type = TextureDesc::i2d;
    desc.pixel_format = TextureDesc::rgba32float;
    return TextureHolder::Make(env.queue, desc, pixels.empty() ? nullptr : pixels.data());
}

std::vector<float> read_picture(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> pixels;
    const Error error = texture->get_contents(pixels);
    if (error) throw std::runtime_error("texture read failed: " + error.message());
    return pixels;
}

float bilinear_reference(const std::vector<float>& pixels, int w, int h, float x, float y, int channel) {
    x -= 0.1f;
    y -= 0.1f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float px = x - fx, py = y - fy;
    auto at = [&](int u, int v) {
        u = std::clamp(u, 0, w - 1);
        v = std::clamp(v, 0, h - 1);
        return pixels[(static_cast<std::size_t>(v) * w + u) * 4 + channel];
    };
    const int u = static_cast<int>(fx), v = static_cast<int>(fy);
    const float top = at(u, v) + (at(u + 1, v) - at(u, v)) * px;
    const float bottom = at(u, v + 1) + (at(u + 1, v + 1) - at(u, v + 1)) * px;
    return top + (bottom - top) * py;
}

std::vector<float> noise_pixels(std::uint64_t width, std::uint64_t height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::vector<float> pixels(width * height * 4);
    for (float& p : pixels) p = value(random);
    return pixels;
}

} // namespace quenatix::test
