// Runs before the OpenCL tests of a build tree: builds the whole built-in text and the runtime tests'
// own text once through the program cache, which fills PoCL's kernel cache (POCL_CACHE_DIR) and stores
// the program binaries in the folder that the test processes share (QUENATIX_TEST_OPENCL_CACHE). The
// parallel tests then start on warm caches instead of building a text at once, which would have PoCL
// rewrite its entry while another process copies it (a program-cache test with a binary folder of its
// own would then rightly refuse to store the torn copy).
#include <CL/cl.h>

#include <cstdio>
#include <exception>
#include <string>

#include "gpu/base/utils.h"
#include "gpu/function.h"
#include "gpu/program_cache.h"
#include "gpu_core/cl_env.h"

int main() {
    using namespace quenatix;
    const std::string folder = get_env("QUENATIX_TEST_OPENCL_CACHE");
    if (folder.empty()) {
        std::fprintf(stderr, "QUENATIX_TEST_OPENCL_CACHE is not set\n");
        return 2;
    }
    if (const Error error = create_directories(folder)) {
        std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), error.message().c_str());
        return 2;
    }
    set_opencl_cache_dir(folder);

    // The device the tests take: the first of the first platform.
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    cl_int status = clGetPlatformIDs(1, &platform, nullptr);
    if (status == CL_SUCCESS) status = clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr);
    cl_context context = status == CL_SUCCESS ? clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status) : nullptr;
    cl_command_queue queue = status == CL_SUCCESS ? clCreateCommandQueue(context, device, 0, &status) : nullptr;
    if (status != CL_SUCCESS) {
        std::fprintf(stderr, "no OpenCL device (%d)\n", status);
        return 1;
    }
    try {
        Function pass(queue, "kernel_quenatix_pass");
        Function fill(queue, "test_fill", false, test::test_kernels_path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a shared text does not build: %s\n", e.what());
        return 1;
    }
    const impl::ProgramCacheStats& stats = impl::program_cache_stats();
    std::printf("OpenCL caches warm in %s: %llu built from source, %llu from a binary, %llu binaries stored\n",
                folder.c_str(), static_cast<unsigned long long>(stats.source_builds.load()),
                static_cast<unsigned long long>(stats.binary_builds.load()),
                static_cast<unsigned long long>(stats.binaries_written.load()));
    return 0;
}
