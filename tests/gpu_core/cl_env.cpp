/*
 * OpenCL scaffolding for the GPU tests. Two gtest global environments act around the whole run:
 * one picks the program-binary cache folder before any test, the other finishes every registered
 * queue when the tests end. make_cl_env opens a context and queue on the first device and
 * registers that queue to be finished at exit. build_with_library builds the library text once per
 * context and extra text, and run_buffer_kernel and kernel_signature_mismatches run or inspect
 * kernels from such programs. The remaining helpers upload and read textures, interpolate
 * bilinearly on the host, and make seeded noise.
 */
#include "cl_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <vector>

#include "gpu/base/utils.h"
#include "gpu/kernel_source.h"
#include "gpu/program_cache.h"
#include "support/temp_dir.h"

namespace quenatix::test {

namespace {
// The program-binary cache folder of the test processes: the one of this build tree that the warm-up
// filled before the tests started (QUENATIX_TEST_OPENCL_CACHE), else a folder of the process's own.
class CacheFolderEnvironment : public ::testing::Environment {
public:
    // The shared folder is used only when the variable is set and create_directories returns false
    // for it. In every other case a temporary folder owned by this environment is made, and
    // TearDown removes it.
    void SetUp() override {
        const std::string shared = get_env("QUENATIX_TEST_OPENCL_CACHE");
        if (!shared.empty() && !create_directories(shared)) {
            set_opencl_cache_dir(shared);
            return;
        }
        folder_ = std::make_unique<TempDir>();
        set_opencl_cache_dir(folder_->path());
    }
    // Destroying the TempDir removes the temporary folder. When the shared folder was chosen,
    // folder_ is null and the reset does nothing.
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<TempDir> folder_;
};
// Registered during static initialisation, so gtest runs SetUp before the first test. gtest takes
// ownership of the environment object.
auto* const cache_environment = ::testing::AddGlobalTestEnvironment(new CacheFolderEnvironment);
} // namespace

// Lets a caller remove the temporary folder before gtest's own teardown. Running TearDown a second
// time only resets an already empty pointer.
void remove_test_cache_folder() { cache_environment->TearDown(); }

namespace {

// A test may end with commands still queued (a kernel's constructor uploads or builds a table). PoCL
// compiles such work on its own threads; left running at exit, it meets the compiler's torn-down
// statics and the process crashes after its tests passed.
std::mutex exit_mutex;
// Every queue made by make_cl_env, guarded by exit_mutex. Entries are only ever added.
std::vector<cl_command_queue> queues_to_finish;

void finish_queues() {
    std::lock_guard<std::mutex> lock(exit_mutex);
    // clFinish blocks until every command queued on that queue has completed.
    for (cl_command_queue queue : queues_to_finish) clFinish(queue);
}

// The same once the tests have run, before main returns: at exit the compiler's statics made during
// the tests (after the handler above was registered) may already be gone when PoCL compiles a kernel
// that a test left queued, and the compiler crashes in them.
class FinishQueuesEnvironment : public ::testing::Environment {
public:
    // Runs when gtest tears down its environments, in addition to the atexit handler that
    // finish_at_exit registers.
    void TearDown() override { finish_queues(); }
};
auto* const finish_environment = ::testing::AddGlobalTestEnvironment(new FinishQueuesEnvironment);

} // namespace

void finish_at_exit(cl_command_queue queue) {
    std::lock_guard<std::mutex> lock(exit_mutex);
    // Registered after PoCL loaded its compiler, so it runs before that compiler's destructors.
    if (queues_to_finish.empty()) std::atexit(finish_queues);
    queues_to_finish.push_back(queue);
}

ClEnv make_cl_env() {
    ClEnv env;
    cl_platform_id platform = nullptr;
    // Only the first platform and its first device of any type are used.
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS) throw std::runtime_error("no OpenCL platform");
    if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &env.device, nullptr) != CL_SUCCESS)
        throw std::runtime_error("no OpenCL device");
    cl_int status = CL_SUCCESS;
    env.context = clCreateContext(nullptr, 1, &env.device, nullptr, nullptr, &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateContext failed");
    // Properties 0 gives an in-order queue, so commands run in the order they were enqueued.
    env.queue = clCreateCommandQueue(env.context, env.device, 0, &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateCommandQueue failed");
    finish_at_exit(env.queue);
    return env;
}

cl_program build_with_library(const ClEnv& env, const std::string& extra) {
    static std::mutex mutex;
    // Programs are memoized per context and extra text and are never released. Each pair is built
    // at most once per process.
    static std::map<std::pair<cl_context, std::string>, cl_program> built;
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(env.context, extra);
    // A repeated request returns the program already built, without touching the program cache.
    if (auto found = built.find(key); found != built.end()) return found->second;

    // Through the program cache, as the library builds its own text: the test processes that start
    // together build each text once, and later ones load its binary.
    // Without probes, the built-in text itself: the warm-up has built it already.
    const std::string text =
        extra.empty() ? std::string(builtin_kernel_source()) : std::string(builtin_kernel_source()) + "\n" + extra;
    // The library's kernel mutex is taken while the local mutex is held, always in that order.
    std::lock_guard<std::mutex> kernel_lock(impl::kernel_mutex());
    cl_program program = impl::ProgramBuilder(env.device, env.context).build_program(text, "", "test library");
    built[key] = program;
    return program;
}

std::vector<float> run_buffer_kernel(const ClEnv& env, cl_program program, const char* name, std::size_t count,
                                     std::size_t output_floats, int output_index, std::vector<KernelArg> args) {
    cl_int status = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, name, &status);
    if (status != CL_SUCCESS) throw std::runtime_error(std::string("no kernel ") + name);
    // The sentinel -12345 is copied to the device with the buffer, so output elements the kernel
    // never writes read back as -12345.
    std::vector<float> result(output_floats, -12345.0f);
    cl_mem out = clCreateBuffer(env.context, CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, result.size() * sizeof(float),
                                result.data(), &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateBuffer failed");
    // The output buffer goes in at output_index, so args holds only the other arguments in kernel
    // order. For example, output_index 0 makes out the first argument.
    args.insert(args.begin() + output_index, KernelArg{sizeof(cl_mem), &out});
    for (std::size_t i = 0; i < args.size(); ++i) {
        status = clSetKernelArg(kernel, static_cast<cl_uint>(i), args[i].size, args[i].value);
        if (status != CL_SUCCESS)
            throw std::runtime_error(std::string(name) + ": argument " + std::to_string(i) + " refused (" +
                                     std::to_string(status) + ")");
    }
    const std::size_t global = count;
    // A one-dimensional range of count work items, with the local size left to the implementation.
    status = clEnqueueNDRangeKernel(env.queue, kernel, 1, nullptr, &global, nullptr, 0, nullptr, nullptr);
    if (status != CL_SUCCESS) throw std::runtime_error(std::string(name) + ": enqueue failed");
    // The read is blocking, so it also waits for the kernel, and the buffer can be released right
    // after it.
    clEnqueueReadBuffer(env.queue, out, CL_TRUE, 0, result.size() * sizeof(float), result.data(), 0, nullptr, nullptr);
    clReleaseMemObject(out);
    clReleaseKernel(kernel);
    return result;
}

// The four helpers differ only in qualifiers: memory arguments are global with read-only,
// write-only or no access, and by-value arguments are private.
KernelArgInfo read_only(const std::string& name, const std::string& type) {
    return {name, type, CL_KERNEL_ARG_ADDRESS_GLOBAL, CL_KERNEL_ARG_ACCESS_READ_ONLY};
}
KernelArgInfo write_only(const std::string& name, const std::string& type) {
    return {name, type, CL_KERNEL_ARG_ADDRESS_GLOBAL, CL_KERNEL_ARG_ACCESS_WRITE_ONLY};
}
KernelArgInfo global_buffer(const std::string& name, const std::string& type) {
    return {name, type, CL_KERNEL_ARG_ADDRESS_GLOBAL, CL_KERNEL_ARG_ACCESS_NONE};
}
KernelArgInfo by_value(const std::string& name, const std::string& type) {
    return {name, type, CL_KERNEL_ARG_ADDRESS_PRIVATE, CL_KERNEL_ARG_ACCESS_NONE};
}

namespace {
std::string arg_text(cl_kernel kernel, cl_uint index, cl_kernel_arg_info what) {
    std::size_t size = 0;
    // The first query asks only for the size, and the second fills a string of that size.
    if (clGetKernelArgInfo(kernel, index, what, 0, nullptr, &size) != CL_SUCCESS) return "<no info>";
    std::string text(size, '\0');
    clGetKernelArgInfo(kernel, index, what, size, text.data(), nullptr);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    // A name beginning with "_cl_" is compared without that prefix.
    if (what == CL_KERNEL_ARG_NAME && text.rfind("_cl_", 0) == 0) text.erase(0, 4);
    return text;
}

template <typename T>
T arg_value(cl_kernel kernel, cl_uint index, cl_kernel_arg_info what) {
    T value{};
    // A failed query yields the all-ones value, which matches no qualifier. It therefore prints as
    // unknown and counts as a mismatch.
    if (clGetKernelArgInfo(kernel, index, what, sizeof value, &value, nullptr) != CL_SUCCESS) return T(~T{});
    return value;
}

const char* address_text(cl_kernel_arg_address_qualifier address) {
    switch (address) {
    case CL_KERNEL_ARG_ADDRESS_GLOBAL: return "global";
    case CL_KERNEL_ARG_ADDRESS_LOCAL: return "local";
    case CL_KERNEL_ARG_ADDRESS_CONSTANT: return "constant";
    case CL_KERNEL_ARG_ADDRESS_PRIVATE: return "private";
    default: return "<unknown address space>";
    }
}

const char* access_text(cl_kernel_arg_access_qualifier access) {
    switch (access) {
    case CL_KERNEL_ARG_ACCESS_READ_ONLY: return "read_only";
    case CL_KERNEL_ARG_ACCESS_WRITE_ONLY: return "write_only";
    case CL_KERNEL_ARG_ACCESS_READ_WRITE: return "read_write";
    case CL_KERNEL_ARG_ACCESS_NONE: return "none";
    default: return "<unknown access>";
    }
}
} // namespace

// Returns one message for each difference: a kernel missing from the program, a wrong argument
// count, or a differing name, type, address space or access. An empty result means every expected
// signature matched.
std::vector<std::string> kernel_signature_mismatches(cl_program program, const std::vector<KernelSignature>& expected) {
    std::vector<std::string> mismatches;
    for (const auto& signature : expected) {
        cl_int status = CL_SUCCESS;
        cl_kernel kernel = clCreateKernel(program, signature.kernel.c_str(), &status);
        if (status != CL_SUCCESS) {
            mismatches.push_back(signature.kernel + ": not in the program (" + std::to_string(status) + ")");
            continue;
        }
        cl_uint count = 0;
        clGetKernelInfo(kernel, CL_KERNEL_NUM_ARGS, sizeof count, &count, nullptr);
        if (count != signature.args.size())
            mismatches.push_back(signature.kernel + ": " + std::to_string(count) + " arguments, expected " +
                                 std::to_string(signature.args.size()));
        // Only the arguments both lists share are compared, so a count mismatch still reports the
        // leading arguments without indexing past either list.
        const cl_uint common = std::min<cl_uint>(count, static_cast<cl_uint>(signature.args.size()));
        for (cl_uint i = 0; i < common; ++i) {
            const KernelArgInfo& want = signature.args[i];
            const KernelArgInfo got{arg_text(kernel, i, CL_KERNEL_ARG_NAME), arg_text(kernel, i, CL_KERNEL_ARG_TYPE_NAME),
                                    arg_value<cl_kernel_arg_address_qualifier>(kernel, i, CL_KERNEL_ARG_ADDRESS_QUALIFIER),
                                    arg_value<cl_kernel_arg_access_qualifier>(kernel, i, CL_KERNEL_ARG_ACCESS_QUALIFIER)};
            const std::string where = signature.kernel + " argument " + std::to_string(i) + " (" + want.name + "): ";
            if (got.name != want.name) mismatches.push_back(where + "name " + got.name);
            if (got.type != want.type) mismatches.push_back(where + "type " + got.type + ", expected " + want.type);
            if (got.address != want.address)
                mismatches.push_back(where + "address space " + address_text(got.address) + ", expected " +
                                     address_text(want.address));
            if (got.access != want.access)
                mismatches.push_back(where + "access " + access_text(got.access) + ", expected " +
                                     access_text(want.access));
        }
        // Released for each kernel found; missing kernels skip it because none was created.
        clReleaseKernel(kernel);
    }
    return mismatches;
}

DeviceInput::DeviceInput(const ClEnv& env, const void* data, std::size_t bytes) {
    cl_int status = CL_SUCCESS;
    // COPY_HOST_PTR copies the bytes at creation, so data only needs to live through this call.
    // clCreateBuffer takes a non-const pointer, hence the const_cast.
    mem_ = clCreateBuffer(env.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, bytes, const_cast<void*>(data), &status);
    if (status != CL_SUCCESS) throw std::runtime_error("clCreateBuffer failed");
}

// The buffer is released with the DeviceInput that owns it.
DeviceInput::~DeviceInput() { clReleaseMemObject(mem_); }

std::shared_ptr<TextureHolder> make_picture(const ClEnv& env, std::uint64_t width, std::uint64_t height,
                                            const std::vector<float>& pixels) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.type = TextureDesc::i2d;
    desc.pixel_format = TextureDesc::rgba32float;
    // An empty pixel vector passes null, creating the texture without initial contents.
    return TextureHolder::Make(env.queue, desc, pixels.empty() ? nullptr : pixels.data());
}

std::vector<float> read_picture(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> pixels;
    // A failed read throws with the error's message instead of returning partial pixels.
    const Error error = texture->get_contents(pixels);
    if (error) throw std::runtime_error("texture read failed: " + error.message());
    return pixels;
}

float bilinear_reference(const std::vector<float>& pixels, int w, int h, float x, float y, int channel) {
    // After the 0.1 shift, the point is interpolated between the four texels around it. For
    // example, x = 2.6 becomes 2.5, so u = 2 and px = 0.5, mixing texels 2 and 3 equally.
    x -= 0.1f;
    y -= 0.1f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float px = x - fx, py = y - fy;
    auto at = [&](int u, int v) {
        // Clamping repeats the edge texels for neighbours beyond the picture.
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
    // The fixed seed makes the noise repeat from run to run within one standard library.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    // Four floats per pixel, one for each RGBA channel.
    std::vector<float> pixels(width * height * 4);
    for (float& p : pixels) p = value(random);
    return pixels;
}

} // namespace quenatix::test
