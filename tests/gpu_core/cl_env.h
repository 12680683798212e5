#pragma once
// OpenCL test support: fresh contexts and queues, programs built from the built-in text plus test
// kernels, and small helpers to run buffer kernels and move float RGBA pictures.
#include <CL/cl.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/texture.h"

namespace quenatix::test {

// A new context with one in-order queue on the first device. Queues are never released: the
// process-wide kernel cache is keyed by queue handle, and a freed handle could come back.
struct ClEnv {
    cl_device_id device = nullptr;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
};
ClEnv make_cl_env();
// Finishes `queue` when the process exits (make_cl_env does it for its own queue).
void finish_at_exit(cl_command_queue queue);

// Removes this process's binary-cache folder now (for child processes that end with _exit).
void remove_test_cache_folder();

// Library path of the test kernels carried by the test program (see test_kernels.cpp).
extern const char* const test_kernels_path;

// Builds the built-in kernel text followed by `extra` (once per text in this process).
cl_program build_with_library(const ClEnv& env, const std::string& extra);

// Runs a one-dimensional kernel over `count` items. Arguments are given as (size, pointer) pairs
// set in order; `outputs` receives the float buffer bound at `output_index` (a __global float*
// with `output_floats` entries).
struct KernelArg {
    std::size_t size;
    const void* value;
};
std::vector<float> run_buffer_kernel(const ClEnv& env, cl_program program, const char* name, std::size_t count,
                                     std::size_t output_floats, int output_index, std::vector<KernelArg> args);

// A read-only device copy of host data, released with the object.
class DeviceInput {
public:
    DeviceInput(const ClEnv& env, const void* data, std::size_t bytes);
    template <typename T>
    DeviceInput(const ClEnv& env, const std::vector<T>& values) : DeviceInput(env, values.data(), values.size() * sizeof(T)) {}
    ~DeviceInput();
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;
    KernelArg arg() const { return {sizeof(cl_mem), &mem_}; }

private:
    cl_mem mem_ = nullptr;
};

// One kernel argument as clGetKernelArgInfo reports it (the text is built with -cl-kernel-arg-info).
struct KernelArgInfo {
    std::string name;
    std::string type;  // without address space or const: "float*", "image2d_t", "QNTX_GammaParameters"
    cl_kernel_arg_address_qualifier address;
    cl_kernel_arg_access_qualifier access;
};
struct KernelSignature {
    std::string kernel;
    std::vector<KernelArgInfo> args;
};
// Shorthands for signature tables.
KernelArgInfo read_only(const std::string& name, const std::string& type = "image2d_t");
KernelArgInfo write_only(const std::string& name, const std::string& type = "image2d_t");
KernelArgInfo global_buffer(const std::string& name, const std::string& type);
KernelArgInfo by_value(const std::string& name, const std::string& type);

// Every difference between the program's kernels and `expected`, one readable line each (empty
// when all match): missing kernels, argument counts, and each argument's name, type, address space
// and access. PoCL renames arguments that share a built-in's name (step -> _cl_step); the prefix is
// dropped before comparing.
std::vector<std::string> kernel_signature_mismatches(cl_program program, const std::vector<KernelSignature>& expected);

// A float RGBA texture holding `pixels` (width * height * 4 floats).
std::shared_ptr<TextureHolder> make_picture(const ClEnv& env, std::uint64_t width, std::uint64_t height,
                                            const std::vector<float>& pixels);
std::vector<float> read_picture(const std::shared_ptr<TextureHolder>& texture);
// Reference bilinear sample of RGBA pixels with the library's -0.1 texel shift, reads clamped to the
// edge.
float bilinear_reference(const std::vector<float>& pixels, int width, int height, float x, float y, int channel);
// Deterministic pseudo-random pixels in [0, 1).
std::vector<float> noise_pixels(std::uint64_t width, std::uint64_t height, unsigned seed);

} // namespace quenatix::test
