#pragma once
// Kernel programs: the process-wide program and kernel caches, the program build and the on-disk
// program-binary cache.
//
// A binary file is named <source key, 16 hex digits>_<device-name key, hex> and holds exactly the
// program binary. Beside it, "<name>.digest" records the binary's size and FNV-1a hash and the device
// and driver it was built by; a binary whose digest does not match is never handed to OpenCL (a
// damaged binary can crash the driver) but rebuilt from source. Both files are written under a
// temporary name and renamed into place.
#include <CL/cl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quenatix {

// Folder of the binary files: "/tmp" until the load action sets the per-user folder.
std::string get_opencl_cache_dir();
void set_opencl_cache_dir(const std::string& folder);

namespace opencl {
// Options of every program build.
constexpr const char* build_options =
    "-cl-std=CL2.0 -cl-kernel-arg-info -cl-unsafe-math-optimizations -cl-single-precision-constant";

// The build options for a device: build_options when its OpenCL C is 2.0 or later, else the same
// options with -cl-std naming the device's own OpenCL C version. (PoCL reports OpenCL C 1.2 and
// accepts -cl-std=CL2.0, but then lacks built-ins such as vload4 on global pointers.)
std::string build_options_for(cl_device_id device);
} // namespace opencl

namespace impl {

// Guards both caches, every kernel creation and program build, and each argument binding together
// with its enqueue.
std::mutex& kernel_mutex();
// Taken only inside the kernel mutex, by a program build together with the binary file it reads or
// writes.
std::mutex& binary_cache_mutex();

// Counters of the program builds of this process, for diagnostics and tests.
struct ProgramCacheStats {
    std::atomic<std::uint64_t> source_builds{0};     // programs built from the text
    std::atomic<std::uint64_t> binary_builds{0};     // programs built from a binary file
    std::atomic<std::uint64_t> binaries_written{0};  // binary files written
    std::atomic<std::uint64_t> binaries_rejected{0}; // files that failed the digest or the driver
};
ProgramCacheStats& program_cache_stats();

// Builds the programs of one device and context and keeps their binaries on disk. Every operation
// is called with the kernel mutex held and takes the binary-cache mutex itself.
class ProgramBuilder {
public:
    ProgramBuilder(cl_device_id device, cl_context context) : device_(device), context_(context) {}

    // CL_DEVICE_NAME; throws "Unable to get OpenCL device info".
    std::string get_device_name() const;
    std::string binary_file_name(std::string_view source) const;
    std::string binary_file_path(std::string_view source) const;
    // True when the binary file of this text and device exists and matches its digest.
    bool has_cached_binary(std::string_view source) const;
    // Builds the text and writes its binary file; false without a device. Throws on build failure.
    bool compile_and_save(std::string_view source, const std::string& library_path) const;
    // The built program: from the binary file when it is usable, else from the text (rewriting a
    // rejected file). Throws when the text cannot be built.
    cl_program build_program(std::string_view source, const std::string& library_path,
                             const std::string& kernel_name) const;

private:
    bool load_binary(std::string_view source, std::vector<unsigned char>& bytes) const;
    std::string digest_text(const std::vector<unsigned char>& bytes) const;
    bool save_binary(cl_program program, std::string_view source) const;
    cl_program build_from_source(std::string_view source, const std::string& failure_prefix) const;
    cl_int build(cl_program program) const;

    cl_device_id device_;
    cl_context context_;
};

// Finds the kernel of that name for the queue, building the program when needed. Call with the
// kernel mutex held. Throws std::runtime_error.
cl_kernel find_or_make_kernel(cl_command_queue queue, cl_device_id device, cl_context context,
                              const std::string& kernel_name, const std::string& library_path);

} // namespace impl
} // namespace quenatix
