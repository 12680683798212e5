#pragma once
// Kernel programs: the process-wide program and kernel caches, the program build and the on-disk
// program-binary cache.
//
// A binary file is named <source key, 16 hex digits>_<device-name key, hex> and holds exactly the
// program binary. Beside it, "<name>.digest" records the binary's size and FNV-1a hash, the device and
// driver it was built by and the kernels it holds; a binary whose digest does not match is never handed
// to OpenCL (a damaged binary can crash the driver) but rebuilt from source. Both files are written
// under a temporary name and renamed into place, only after the binary the driver handed back has been
// checked and loaded back with the same kernels.
//
// Processes of one user share the folder: each binary is built, stored and loaded under a file lock
// ("<name>.lock"), so that processes starting together build it once, and never while another one
// rewrites the driver's own cache entry for it. Each load of a stored binary leaves a marker
// ("<name>.loading.<pid>") until it returns: a start that finds the marker of a process that is gone
// discards that binary, since loading it crashed that process.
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
    std::atomic<std::uint64_t> binaries_refused{0};  // driver binaries found unfit to store
    std::atomic<std::uint64_t> crashed_loads{0};     // files discarded after a process died loading them
};
ProgramCacheStats& program_cache_stats();

// CL_PROGRAM_KERNEL_NAMES of a built program (";"-separated); empty when the query fails.
std::string kernel_names_of(cl_program program);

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
    // Builds the text and writes its binary file (when the driver's binary passes the checks); false
    // without a device. Throws on build failure.
    bool compile_and_save(std::string_view source, const std::string& library_path) const;
    // The built program: from the binary file when it is usable, else from the text, whose binary is
    // then stored for the next start. Throws when the text cannot be built.
    cl_program build_program(std::string_view source, const std::string& library_path,
                             const std::string& kernel_name) const;
    // Stores the binary of `built` (a program built from this text) when it is whole and loads back
    // with the same kernels; returns the program loaded from it, or null when nothing was stored.
    cl_program store_binary(cl_program built, std::string_view source) const;
    // The same for the bytes the driver handed back for a program with these kernels.
    cl_program store_binary(const std::vector<unsigned char>& bytes, const std::string& kernel_names,
                            std::string_view source) const;

    // The digest file's text for a binary with these kernels (CL_PROGRAM_KERNEL_NAMES).
    std::string digest_text(const std::vector<unsigned char>& bytes, const std::string& kernel_names) const;

private:
    std::string binary_digest(const std::vector<unsigned char>& bytes) const;
    bool read_binary(std::string_view source, std::vector<unsigned char>& bytes, std::string& kernels_line) const;
    cl_program load_cached(std::string_view source) const;
    cl_program load_from_bytes(const std::vector<unsigned char>& bytes, const std::string& binary_path,
                               cl_int& status) const;
    bool read_driver_binary(cl_program program, std::vector<unsigned char>& bytes) const;
    void discard_binary(const std::string& path) const;
    void open_folder() const;
    cl_program try_build_from_source(std::string_view source, const char* extra_options, cl_int& status,
                                     std::string& log, std::size_t& log_size) const;
    cl_program build_from_source(std::string_view source, const std::string& failure_prefix) const;
    cl_int build(cl_program program, const char* extra_options = "") const;

    cl_device_id device_;
    cl_context context_;
};

// Finds the kernel of that name for the queue, building the program when needed. Call with the
// kernel mutex held. Throws std::runtime_error.
cl_kernel find_or_make_kernel(cl_command_queue queue, cl_device_id device, cl_context context,
                              const std::string& kernel_name, const std::string& library_path);

} // namespace impl
} // namespace quenatix
