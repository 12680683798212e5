#include "gpu/program_cache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "gpu/kernel_source.h"
#include "ofx/library_path.h"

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

bool read_whole_file(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit) {
    std::FILE* file = open_file(path, "rb");
    if (!file) return false;
    bytes.clear();
    unsigned char chunk[65536];
    std::size_t n = 0;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() + n > limit) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok;
}

// Writes under a temporary name and renames it into place, so a reader never sees half a file.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size) {
    static std::atomic<unsigned> counter{0};
    const std::string tmp = path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    std::FILE* file = open_file(tmp, "wb");
    if (!file) return false;
    bool ok = std::fwrite(data, 1, size, file) == size;
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
    std::remove(tmp.c_str());
    return false;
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

std::string ProgramBuilder::digest_text(const std::vector<unsigned char>& bytes) const {
    return "quenatix program binary\nsize " + std::to_string(bytes.size()) + "\nfnv1a " +
           hex(fnv1a(bytes.data(), bytes.size()), 16) + "\ndevice " + get_device_name() + "\ndevice version " +
           device_text(device_, CL_DEVICE_VERSION) + "\ndriver " + device_text(device_, CL_DRIVER_VERSION) + "\n";
}

bool ProgramBuilder::load_binary(std::string_view source, std::vector<unsigned char>& bytes) const {
    const std::string path = binary_file_path(source);
    if (!read_whole_file(path, bytes, max_binary_size)) return false;
    std::vector<unsigned char> digest;
    const bool ok = read_whole_file(path + ".digest", digest, max_digest_size) && !bytes.empty() &&
                    std::string(digest.begin(), digest.end()) == digest_text(bytes);
    if (!ok) {
        ++program_cache_stats().binaries_rejected;
        log_error(true, "OpenCL program binary %s does not match its digest; it is rebuilt", path.c_str());
    }
    return ok;
}

bool ProgramBuilder::has_cached_binary(std::string_view source) const {
    if (!device_) return false;
    std::lock_guard<std::mutex> lock(binary_cache_mutex());
    std::vector<unsigned char> bytes;
    return load_binary(source, bytes);
}

cl_int ProgramBuilder::build(cl_program program) const {
    const std::string options = opencl::build_options_for(device_);
    return clBuildProgram(program, 1, &device_, options.c_str(), nullptr, nullptr);
}

cl_program ProgramBuilder::build_from_source(std::string_view source, const std::string& failure_prefix) const {
    const char* text = source.data();
    const std::size_t length = source.size();
    cl_int status = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(context_, 1, &text, &length, &status);
    if (status != CL_SUCCESS || !program)
        throw std::runtime_error("Unable to create OpenCL program from exampleKernel.cl");
    status = build(program);
    if (status != CL_SUCCESS) {
        std::size_t size = 0;
        const std::string log = build_log(program, device_, size);
        log_error(true, "OpenCL Function build Error[%i]: %s", status, log.c_str());
        clReleaseProgram(program);
        throw std::runtime_error(failure_prefix + ": \n[" + std::to_string(size) + "] " + log);
    }
    ++program_cache_stats().source_builds;
    return program;
}

bool ProgramBuilder::save_binary(cl_program program, std::string_view source) const {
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
    const std::vector<unsigned char>& bytes = binaries[0];
    if (bytes.empty()) return false;

    // The binary first, then its digest: a reader between the two sees a mismatch and rebuilds.
    const std::string path = binary_file_path(source);
    if (!write_file_atomically(path, bytes.data(), bytes.size())) return false;
    const std::string digest = digest_text(bytes);
    if (!write_file_atomically(path + ".digest", digest.data(), digest.size())) return false;
    ++program_cache_stats().binaries_written;
    return true;
}

bool ProgramBuilder::compile_and_save(std::string_view source, const std::string& library_path) const {
    if (!device_) return false;
    std::lock_guard<std::mutex> lock(binary_cache_mutex());
    cl_program program = build_from_source(source, "Unable to build OpenCL program from: '" + library_path);
    try {
        save_binary(program, source);
    } catch (...) {
        clReleaseProgram(program);
        throw;
    }
    clReleaseProgram(program);
    return true;
}

cl_program ProgramBuilder::build_program(std::string_view source, const std::string& library_path,
                                         const std::string& kernel_name) const {
    std::lock_guard<std::mutex> lock(binary_cache_mutex());
    std::vector<unsigned char> bytes;
    bool rewrite = false;
    if (device_ && load_binary(source, bytes)) {
        const unsigned char* data = bytes.data();
        const std::size_t size = bytes.size();
        cl_int binary_status = CL_SUCCESS;
        cl_int status = CL_SUCCESS;
        cl_program program = clCreateProgramWithBinary(context_, 1, &device_, &size, &data, &binary_status, &status);
        if (status == CL_SUCCESS && binary_status == CL_SUCCESS && program) status = build(program);
        if (status == CL_SUCCESS && binary_status == CL_SUCCESS && program) {
            ++program_cache_stats().binary_builds;
            return program;
        }
        // A binary of another driver, say: build from the text and replace the file.
        if (program) clReleaseProgram(program);
        ++program_cache_stats().binaries_rejected;
        log_error(true, "OpenCL program binary %s was refused (%i, %i); it is rebuilt",
                  binary_file_path(source).c_str(), status, binary_status);
        rewrite = true;
    }
    cl_program program = build_from_source(
        source, "Unable to build OpenCL program from: '" + library_path + "' on: " + kernel_name);
    if (rewrite) {
        try {
            save_binary(program, source);
        } catch (const std::exception& e) {
            log_error(true, "OpenCL program binary not rewritten: %s", e.what());
        }
    }
    return program;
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

    const std::string path = library_path.empty() ? get_library_path() : library_path;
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
        ProgramBuilder builder(device, context);
        if (!builder.has_cached_binary(source)) builder.compile_and_save(source, path);
        program = builder.build_program(source, path, kernel_name);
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
