#include "gpu/program_cache.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <stdexcept>
#include <unordered_map>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "gpu/binary_cache_folder.h"
#include "gpu/kernel_source.h"
#include "gpu/opencl/binary_check.h"
#include "gpu/library_path_source.h"

namespace quenatix {

namespace {

std::mutex& cache_dir_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& cache_dir() {
    static std::string folder = "/tmp";
    return folder;
}

std::string hex(std::uint64_t value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llx", width, static_cast<unsigned long long>(value));
    return buffer;
}

std::string device_text(cl_device_id device, cl_device_info what) {
    std::size_t size = 0;
    if (clGetDeviceInfo(device, what, 0, nullptr, &size) != CL_SUCCESS || size == 0) return {};
    std::string text(size, '\0');
    if (clGetDeviceInfo(device, what, size, text.data(), nullptr) != CL_SUCCESS) return {};
    text.resize(text.find('\0') == std::string::npos ? size : text.find('\0'));
    return text;
}

std::string build_log(cl_program program, cl_device_id device, std::size_t& size) {
    size = 0;
    clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
    std::string text(size, '\0');
    if (size > 0) clGetProgramBuildInfo(program, device, CL_PROGRAM_BUILD_LOG, size, text.data(), nullptr);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

constexpr std::size_t max_binary_size = std::size_t(1) << 30;
constexpr std::size_t max_digest_size = 64 * 1024;

} // namespace

std::string get_opencl_cache_dir() {
    std::lock_guard<std::mutex> lock(cache_dir_mutex());
    return cache_dir();
}

void set_opencl_cache_dir(const std::string& folder) {
    std::lock_guard<std::mutex> lock(cache_dir_mutex());
    cache_dir() = folder;
}

namespace opencl {

std::string build_options_for(cl_device_id device) {
    std::string options = build_options;
    // "OpenCL C <major>.<minor> <vendor text>"
    const std::string version = device_text(device, CL_DEVICE_OPENCL_C_VERSION);
    int major = 1, minor = 2;
    if (std::sscanf(version.c_str(), "OpenCL C %d.%d", &major, &minor) != 2) {
        major = 1;
        minor = 2;
    }
    if (major >= 2) return options;
    const std::string wanted = "-cl-std=CL" + std::to_string(major) + "." + std::to_string(minor);
    options.replace(options.find("-cl-std=CL2.0"), 13, wanted);
    return options;
}

} // namespace opencl

namespace impl {

std::mutex& kernel_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::mutex& binary_cache_mutex() {
    static std::mutex mutex;
    return mutex;
}

ProgramCacheStats& program_cache_stats() {
    static ProgramCacheStats stats;
    return stats;
}

std::string ProgramBuilder::get_device_name() const {
    char name[1024];
    std::size_t size = 0;
    if (clGetDeviceInfo(device_, CL_DEVICE_NAME, sizeof name, name, &size) != CL_SUCCESS)
        throw std::runtime_error("Unable to get OpenCL device info");
    return std::string(name, size > 0 && name[size - 1] == '\0' ? size - 1 : size);
}

std::string ProgramBuilder::binary_file_name(std::string_view source) const {
    return hex(fnv1a(source.data(), source.size()), 16) + "_" + hex(fnv1a(get_device_name()), 0);
}

std::string ProgramBuilder::binary_file_path(std::string_view source) const {
    return get_opencl_cache_dir() + "/" + binary_file_name(source);
}

std::string kernel_names_of(cl_program program) {
    std::size_t size = 0;
    if (clGetProgramInfo(program, CL_PROGRAM_KERNEL_NAMES, 0, nullptr, &size) != CL_SUCCESS || size == 0) return {};
    std::string names(size, '\0');
    if (clGetProgramInfo(program, CL_PROGRAM_KERNEL_NAMES, size, names.data(), nullptr) != CL_SUCCESS) return {};
    while (!names.empty() && names.back() == '\0') names.pop_back();
    return names;
}

namespace {
std::string kernels_line(const std::string& kernel_names) {
    std::size_t count = kernel_names.empty() ? 0 : 1;
    for (char c : kernel_names) count += c == ';';
    return "kernels " + std::to_string(count) + " " + hex(fnv1a(kernel_names), 16) + "\n";
}
} // namespace

std::string ProgramBuilder::binary_digest(const std::vector<unsigned char>& bytes) const {
    return "quenatix program binary\nsize " + std::to_string(bytes.size()) + "\nfnv1a " +
           hex(fnv1a(bytes.data(), bytes.size()), 16) + "\ndevice " + get_device_name() + "\ndevice version " +
           device_text(device_, CL_DEVICE_VERSION) + "\ndriver " + device_text(device_, CL_DRIVER_VERSION) + "\n";
}

std::string ProgramBuilder::digest_text(const std::vector<unsigned char>& bytes, const std::string& kernel_names) const {
    return binary_digest(bytes) + kernels_line(kernel_names);
}

// The binary and the kernels line of its digest, when the digest matches the bytes.
bool ProgramBuilder::read_binary(std::string_view source, std::vector<unsigned char>& bytes,
                                 std::string& kernels) const {
    const std::string path = binary_file_path(source);
    if (!read_whole_file(path, bytes, max_binary_size)) return false;
    std::vector<unsigned char> digest;
    const std::string expected = binary_digest(bytes);
    bool ok = read_whole_file(path + ".digest", digest, max_digest_size) && !bytes.empty() &&
              digest.size() > expected.size() && std::equal(expected.begin(), expected.end(), digest.begin());
    if (ok) {
        kernels.assign(digest.begin() + static_cast<std::ptrdiff_t>(expected.size()), digest.end());
        ok = kernels.rfind("kernels ", 0) == 0 && kernels.find('\n') == kernels.size() - 1;
    }
    if (!ok) {
        ++program_cache_stats().binaries_rejected;
        log_error(true, "OpenCL program binary %s does not match its digest; it is rebuilt", path.c_str());
    }
    return ok;
}

bool ProgramBuilder::has_cached_binary(std::string_view source) const {
    if (!device_) return false;
    std::lock_guard<std::mutex> lock(binary_cache_mutex());
    const BinaryFileLock file_lock(binary_file_path(source));
    std::vector<unsigned char> bytes;
    std::string kernels;
    return read_binary(source, bytes, kernels);
}

cl_int ProgramBuilder::build(cl_program program, const char* extra_options) const {
    const std::string options = opencl::build_options_for(device_) + extra_options;
    return clBuildProgram(program, 1, &device_, options.c_str(), nullptr, nullptr);
}

cl_program ProgramBuilder::try_build_from_source(std::string_view source, const char* extra_options,
                                                 cl_int& status, std::string& log, std::size_t& log_size) const {
    const char* text = source.data();
    const std::size_t length = source.size();
    status = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context_, 1, &text, &length, &status);
    if (status != CL_SUCCESS || !program)
        throw std::runtime_error("Unable to create OpenCL program from exampleKernel.cl");
    status = build(program, extra_options);
    if (status == CL_SUCCESS) return program;
    log = build_log(program, device_, log_size);
    clReleaseProgram(program);
    return nullptr;
}

cl_program ProgramBuilder::build_from_source(std::string_view source, const std::string& failure_prefix) const {
    cl_int status = CL_SUCCESS;
    std::string log;
    std::size_t size = 0;
    cl_program program = try_build_from_source(source, "", status, log, size);
    if (!program) {
        // PoCL keeps the compiled text in its own kernel cache, keyed by the text and the options. An
        // entry that another process is rewriting, or that a killed one left damaged, fails the build
        // with no diagnostic, and a damaged one fails it every time: build once more under a define
        // that nothing reads, which gives the text an entry of its own there.
        log_error(true, "OpenCL Function build Error[%i]: %s; built again under other options", status, log.c_str());
        program = try_build_from_source(source, " -D QUENATIX_DRIVER_CACHE_RETRY=1", status, log, size);
    }
    if (!program) {
        log_error(true, "OpenCL Function build Error[%i]: %s", status, log.c_str());
        throw std::runtime_error(failure_prefix + ": \n[" + std::to_string(size) + "] " + log);
    }
    ++program_cache_stats().source_builds;
    return program;
}

// Loads a binary under the guard marker: a driver that crashes here leaves the marker for the next
// start to find. Null, with the status, when the driver refuses it.
cl_program ProgramBuilder::load_from_bytes(const std::vector<unsigned char>& bytes, const std::string& binary_path,
                                           cl_int& status) const {
    const LoadGuard guard(binary_path);
    const unsigned char* data = bytes.data();
    const std::size_t size = bytes.size();
    cl_int binary_status = CL_SUCCESS;
    status = CL_SUCCESS;
    cl_program program = clCreateProgramWithBinary(context_, 1, &device_, &size, &data, &binary_status, &status);
    if (status == CL_SUCCESS && binary_status != CL_SUCCESS) status = binary_status;
    if (status == CL_SUCCESS && program) status = build(program);
    if (status == CL_SUCCESS && program) return program;
    if (program) clReleaseProgram(program);
    if (status == CL_SUCCESS) status = CL_INVALID_PROGRAM;
    return nullptr;
}

void ProgramBuilder::discard_binary(const std::string& path) const {
    std::remove(path.c_str());
    std::remove((path + ".digest").c_str());
}

// Once per folder and process: the temporary files of killed writers go.
void ProgramBuilder::open_folder() const {
    static std::set<std::string> opened;
    const std::string folder = get_opencl_cache_dir();
    if (!opened.insert(folder).second) return;
    if (const std::size_t removed = remove_stale_temporaries(folder))
        log_info("OpenCL program cache %s: %zu temporary files of ended processes removed", folder.c_str(), removed);
}

// The program of the stored binary, or null when there is none or it is refused (then it is removed).
cl_program ProgramBuilder::load_cached(std::string_view source) const {
    const std::string path = binary_file_path(source);
    const std::vector<long> crashed = take_crashed_loaders(path);
    if (!crashed.empty()) {
        ++program_cache_stats().crashed_loads;
        log_error(true,
                  "OpenCL program binary %s was being loaded by process %ld, which ended during the load; the "
                  "binary is discarded and rebuilt from the source",
                  path.c_str(), crashed.front());
        discard_binary(path);
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    std::string kernels;
    if (!read_binary(source, bytes, kernels)) return nullptr;
    cl_int status = CL_SUCCESS;
    cl_program program = load_from_bytes(bytes, path, status);
    if (program && kernels_line(kernel_names_of(program)) == kernels) {
        ++program_cache_stats().binary_builds;
        return program;
    }
    // A binary of another driver, say, or one that lost kernels: build from the text and replace it.
    if (program) {
        clReleaseProgram(program);
        status = CL_INVALID_KERNEL_NAME;
    }
    ++program_cache_stats().binaries_rejected;
    log_error(true, "OpenCL program binary %s was refused (%i); it is rebuilt", path.c_str(), status);
    discard_binary(path);
    return nullptr;
}

bool ProgramBuilder::read_driver_binary(cl_program program, std::vector<unsigned char>& bytes) const {
    cl_uint devices = 0;
    if (clGetProgramInfo(program, CL_PROGRAM_NUM_DEVICES, sizeof devices, &devices, nullptr) != CL_SUCCESS ||
        devices == 0)
        throw std::runtime_error("Unable to get CL_PROGRAM_NUM_DEVICES");
    std::vector<std::size_t> sizes(devices);
    if (clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizeof(std::size_t) * devices, sizes.data(), nullptr) !=
        CL_SUCCESS)
        throw std::runtime_error("Unable to get CL_PROGRAM_BINARY_SIZES");
    std::vector<std::vector<unsigned char>> binaries(devices);
    std::vector<unsigned char*> pointers(devices);
    for (cl_uint i = 0; i < devices; ++i) {
        binaries[i].resize(sizes[i]);
        pointers[i] = binaries[i].data();
    }
    if (clGetProgramInfo(program, CL_PROGRAM_BINARIES, sizeof(unsigned char*) * devices, pointers.data(), nullptr) !=
        CL_SUCCESS)
        throw std::runtime_error("Unable to get CL_PROGRAM_BINARIES");
    bytes = std::move(binaries[0]);
    return !bytes.empty();
}

cl_program ProgramBuilder::store_binary(cl_program built, std::string_view source) const {
    // PoCL hands back its kernel-cache entry as it is on disk at that moment; another process rewriting
    // the entry tears the copy for a moment, so a torn copy is read again before it is given up.
    std::vector<unsigned char> bytes;
    std::string reason;
    for (int attempt = 1;; ++attempt) {
        read_driver_binary(built, bytes);
        if (attempt == 3 || opencl::binary_is_whole(bytes, reason)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * attempt));
    }
    return store_binary(bytes, kernel_names_of(built), source);
}

cl_program ProgramBuilder::store_binary(const std::vector<unsigned char>& bytes, const std::string& kernel_names,
                                        std::string_view source) const {
    const std::string path = binary_file_path(source);
    // What the driver hands back is checked, then loaded back, before anything is written.
    std::string reason;
    cl_program loaded = nullptr;
    if (kernel_names.empty()) {
        reason = "the program has no kernels";
    } else if (opencl::binary_is_whole(bytes, reason)) {
        cl_int status = CL_SUCCESS;
        loaded = load_from_bytes(bytes, path, status);
        if (!loaded)
            reason = "it does not load back (" + std::to_string(status) + ")";
        else if (kernel_names_of(loaded) != kernel_names)
            reason = "it loads back with other kernels";
    }
    if (!reason.empty()) {
        if (loaded) clReleaseProgram(loaded);
        ++program_cache_stats().binaries_refused;
        log_error(true, "OpenCL program binary for %s not stored: %s", path.c_str(), reason.c_str());
        return nullptr;
    }
    ++program_cache_stats().binary_builds;
    // The binary first, then its digest: a reader between the two sees a mismatch and rebuilds.
    const std::string digest = digest_text(bytes, kernel_names);
    if (write_file_atomically(path, bytes.data(), bytes.size()) &&
        write_file_atomically(path + ".digest", digest.data(), digest.size())) {
        ++program_cache_stats().binaries_written;
        // Markers of earlier crashed loads belong to the binary just replaced.
        take_crashed_loaders(path);
    }
    return loaded;
}

bool ProgramBuilder::compile_and_save(std::string_view source, const std::string& library_path) const {
    if (!device_) return false;
    std::lock_guard<std::mutex> lock(binary_cache_mutex());
    const BinaryFileLock file_lock(binary_file_path(source));
    open_folder();
    cl_program program = build_from_source(source, "Unable to build OpenCL program from: '" + library_path);
    cl_program loaded = nullptr;
    try {
        if (file_lock.held()) loaded = store_binary(program, source);
    } catch (...) {
        clReleaseProgram(program);
        throw;
    }
    if (loaded) clReleaseProgram(loaded);
    clReleaseProgram(program);
    return true;
}

cl_program ProgramBuilder::build_program(std::string_view source, const std::string& library_path,
                                         const std::string& kernel_name) const {
    std::lock_guard<std::mutex> lock(binary_cache_mutex());
    const std::string failure = "Unable to build OpenCL program from: '" + library_path + "' on: " + kernel_name;
    if (!device_) return build_from_source(source, failure);
    // The lock is held from the look for a binary to its store: processes starting together build the
    // text once, and none asks the driver for a binary while another rewrites the driver's cache entry.
    const BinaryFileLock file_lock(binary_file_path(source));
    open_folder();
    if (cl_program cached = load_cached(source)) return cached;
    const auto start = std::chrono::steady_clock::now();
    cl_program program = build_from_source(source, failure);
    log_info("OpenCL program %s built from the source in %.1f s", binary_file_path(source).c_str(),
             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A folder that takes no lock file takes no binary either.
    if (!file_lock.held()) return program;
    cl_program loaded = nullptr;
    try {
        loaded = store_binary(program, source);
    } catch (const std::exception& e) {
        log_error(true, "OpenCL program binary not stored: %s", e.what());
    }
    if (!loaded) return program;
    clReleaseProgram(program);
    return loaded;
}

namespace {
using KernelMap = std::unordered_map<std::string, cl_kernel>;
using ProgramMap = std::unordered_map<std::uint64_t, cl_program>;

// Never emptied: programs and kernels live as long as the process.
std::unordered_map<cl_command_queue, KernelMap>& kernel_cache() {
    static std::unordered_map<cl_command_queue, KernelMap> cache;
    return cache;
}
std::unordered_map<cl_command_queue, ProgramMap>& program_cache() {
    static std::unordered_map<cl_command_queue, ProgramMap> cache;
    return cache;
}

std::uint64_t builtin_source_key() {
    static const std::uint64_t key = [] {
        const std::string_view text = builtin_kernel_source();
        return fnv1a(text.data(), text.size());
    }();
    return key;
}
} // namespace

cl_kernel find_or_make_kernel(cl_command_queue queue, cl_device_id device, cl_context context,
                              const std::string& kernel_name, const std::string& library_path) {
    auto& cache = kernel_cache();
    auto entry = cache.find(queue);
    if (entry == cache.end()) {
        // The cached kernels belong to this queue's context. Keep the queue alive, so that a host that
        // frees it can never get the same handle back for a queue of another context.
        clRetainCommandQueue(queue);
        entry = cache.emplace(queue, KernelMap{}).first;
    }
    KernelMap& kernels = entry->second;
    if (auto found = kernels.find(kernel_name); found != kernels.end()) return found->second;

    const std::string path = library_path.empty() ? default_library_path() : library_path;
    std::string embedded;
    std::string_view source;
    std::uint64_t key = fnv1a(path);
    if (path.empty()) {
        source = builtin_kernel_source();
        key = builtin_source_key();
        if (source.empty())
            throw std::runtime_error("Could not find embedded opencl source code for '" + kernel_name + "'");
    }

    ProgramMap& programs = program_cache()[queue];
    cl_program program = nullptr;
    if (auto found = programs.find(key); found != programs.end()) program = found->second;
    if (!program) {
        if (source.empty()) {
            embedded = get_embedded_source(path);
            source = embedded;
        }
        // One step under the folder's lock: the stored binary, else the text built and its binary stored.
        program = ProgramBuilder(device, context).build_program(source, path, kernel_name);
        programs[key] = program;
    }

    cl_int status = CL_SUCCESS;
    cl_kernel kernel = clCreateKernel(program, kernel_name.c_str(), &status);
    if (status != CL_SUCCESS || !kernel) throw std::runtime_error("Unable to create kernel for: " + kernel_name);
    kernels[kernel_name] = kernel;
    return kernel;
}

} // namespace impl
} // namespace quenatix
