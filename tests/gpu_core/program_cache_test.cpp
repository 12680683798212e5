#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "cl_env.h"
#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/base/utils.h"
#include "gpu/binary_cache_folder.h"
#include "gpu/function.h"
#include "gpu/kernel.h"
#include "gpu/kernel_source.h"
#include "gpu/program_cache.h"
#include "support/temp_dir.h"

namespace quenatix {
namespace {

using test::ClEnv;
using test::make_cl_env;
using test::TempDir;

std::set<std::string> list_folder(const std::string& path) {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.insert(name);
        }
        closedir(dir);
    }
    return names;
}

std::string hex(std::uint64_t value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llx", width, static_cast<unsigned long long>(value));
    return buffer;
}

std::string device_name(cl_device_id device) {
    char name[1024] = {};
    clGetDeviceInfo(device, CL_DEVICE_NAME, sizeof name, name, nullptr);
    return name;
}

std::string expected_binary_name(std::string_view source, cl_device_id device) {
    return hex(fnv1a(source.data(), source.size()), 16) + "_" + hex(fnv1a(device_name(device)), 0);
}

struct StatsSnapshot {
    std::uint64_t source_builds, binary_builds, written, rejected, refused, crashed;
    static StatsSnapshot take() {
        const auto& s = impl::program_cache_stats();
        return {s.source_builds.load(),     s.binary_builds.load(),   s.binaries_written.load(),
                s.binaries_rejected.load(), s.binaries_refused.load(), s.crashed_loads.load()};
    }
};

// Sets the binary-cache folder for one test and restores the previous one.
class CacheFolder {
public:
    explicit CacheFolder(const std::string& path) : previous_(get_opencl_cache_dir()) { set_opencl_cache_dir(path); }
    ~CacheFolder() { set_opencl_cache_dir(previous_); }

private:
    std::string previous_;
};

TEST(ProgramCache, FirstUseWritesOneBinaryThatAnotherContextReuses) {
    TempDir folder;
    CacheFolder scope(folder.path());
    const ClEnv first = make_cl_env();
    const std::string name = expected_binary_name(builtin_kernel_source(), first.device);

    StatsSnapshot before = StatsSnapshot::take();
    Function pass(first.queue, "kernel_quenatix_pass");
    StatsSnapshot after = StatsSnapshot::take();
    // The lock file stays: removing it could let two processes lock different files of one name.
    const std::set<std::string> files{name, name + ".digest", name + ".lock"};
    EXPECT_EQ(list_folder(folder.path()), files);
    EXPECT_EQ(after.written - before.written, 1u);
    // Built from the text to save the binary, then from the file just written.
    EXPECT_EQ(after.source_builds - before.source_builds, 1u);
    EXPECT_EQ(after.binary_builds - before.binary_builds, 1u);

    // Another function on the same queue finds the program in the process cache: nothing is built.
    before = StatsSnapshot::take();
    Function again(first.queue, "kernel_quenatix_pass");
    EXPECT_THROW(Function(first.queue, "kernel_that_does_not_exist"), std::runtime_error);
    after = StatsSnapshot::take();
    EXPECT_EQ(after.source_builds, before.source_builds);
    EXPECT_EQ(after.binary_builds, before.binary_builds);

    struct stat file_before {};
    ASSERT_EQ(stat(folder.file(name).c_str(), &file_before), 0);
    const std::string bytes_before = test::read_file(folder.file(name));

    // A queue of another context builds from the file and writes nothing.
    const ClEnv second = make_cl_env();
    before = StatsSnapshot::take();
    Function other(second.queue, "kernel_quenatix_pass");
    after = StatsSnapshot::take();
    EXPECT_EQ(after.source_builds, before.source_builds);
    EXPECT_EQ(after.binary_builds - before.binary_builds, 1u);
    EXPECT_EQ(after.written, before.written);
    EXPECT_EQ(list_folder(folder.path()), files);
    struct stat file_after {};
    ASSERT_EQ(stat(folder.file(name).c_str(), &file_after), 0);
    EXPECT_EQ(file_after.st_ino, file_before.st_ino);
    EXPECT_EQ(test::read_file(folder.file(name)), bytes_before);
}

TEST(ProgramCache, MissingFolderBuildsFromTheTextEveryTime) {
    TempDir folder;
    CacheFolder scope(folder.path() + "/not_there");
    const ClEnv env = make_cl_env();
    const StatsSnapshot before = StatsSnapshot::take();
    Function pass(env.queue, "kernel_quenatix_pass");
    const StatsSnapshot after = StatsSnapshot::take();
    // Once per queue: with nowhere to store the binary, the program built from the text is used.
    EXPECT_EQ(after.source_builds - before.source_builds, 1u);
    EXPECT_EQ(after.written, before.written);
    EXPECT_TRUE(list_folder(folder.path()).empty());
}

TEST(ProgramCache, UnknownKernelNameIsReported) {
    const ClEnv env = make_cl_env();
    try {
        Function missing(env.queue, "kernel_nope");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to create kernel for: kernel_nope");
    }
}

TEST(ProgramCache, BinaryNameHasSixteenDigitsThenTheDeviceKey) {
    const ClEnv env = make_cl_env();
    // A text whose key starts with a zero digit.
    std::string source;
    for (int i = 0;; ++i) {
        source = "// " + std::to_string(i);
        if (fnv1a(source) < (std::uint64_t(1) << 60)) break;
    }
    const impl::ProgramBuilder builder(env.device, env.context);
    const std::string name = builder.binary_file_name(source);
    ASSERT_EQ(name.find('_'), 16u);
    EXPECT_EQ(name[0], '0');
    EXPECT_EQ(name, expected_binary_name(source, env.device));
    EXPECT_NE(name.substr(17, 1), "0");
    EXPECT_EQ(builder.get_device_name(), device_name(env.device));
}

TEST(ProgramCache, BuildFailureIsLoggedAndThrown) {
    TempDir folder;
    CacheFolder scope(folder.path());
    const std::string log = folder.file("log.txt");
    ::quenatix::testing::reset_log_path(log);
    const ClEnv env = make_cl_env();
    const impl::ProgramBuilder builder(env.device, env.context);
    try {
        builder.compile_and_save("__kernel void broken(", "");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to build OpenCL program from: ': \n[", 0), 0u) << e.what();
    }
    try {
        builder.build_program("__kernel void broken(", "", "broken");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to build OpenCL program from: '' on: broken: \n[", 0), 0u)
            << e.what();
    }
    const std::string text = test::read_file(log);
    EXPECT_NE(text.find("ERROR : OpenCL Function build Error[-11]: "), std::string::npos) << text;
    EXPECT_FALSE(builder.has_cached_binary("__kernel void broken("));
    EXPECT_EQ(list_folder(folder.path()),
              (std::set<std::string>{"log.txt", builder.binary_file_name("__kernel void broken(") + ".lock"}));
}

TEST(ProgramCache, NamedSourceIsFoundBySymbolAndCachedByItsText) {
    TempDir folder;
    CacheFolder scope(folder.path());
    const ClEnv env = make_cl_env();
    Function probe(env.queue, "test_accumulate", false, test::test_kernels_path);
    const std::string text = get_embedded_source(test::test_kernels_path);
    const std::string name = expected_binary_name(text, env.device);
    EXPECT_EQ(list_folder(folder.path()), (std::set<std::string>{name, name + ".digest", name + ".lock"}));
    EXPECT_EQ(probe.get_library_path(), test::test_kernels_path);
}

TEST(ProgramCache, BuildOptionsFollowTheDevicesOpenclC) {
    const ClEnv env = make_cl_env();
    char version[256] = {};
    clGetDeviceInfo(env.device, CL_DEVICE_OPENCL_C_VERSION, sizeof version, version, nullptr);
    int major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(version, "OpenCL C %d.%d", &major, &minor), 2);
    const std::string options = opencl::build_options_for(env.device);
    const std::string wanted = major >= 2 ? "-cl-std=CL2.0" : "-cl-std=CL" + std::to_string(major) + "." + std::to_string(minor);
    EXPECT_EQ(options.rfind(wanted + " -cl-kernel-arg-info -cl-unsafe-math-optimizations -cl-single-precision-constant", 0),
              0u)
        << options;
}

// Damaged cache files. A damaged binary handed to PoCL aborts the process, so each case runs in a
// child process: a crash fails the case without taking the test runner down.
// `fifo`: a FIFO in place of the binary, which a plain open would wait on for ever.
enum class Damage { truncated, flipped, empty, digest_missing, digest_garbled, binary_swapped, fifo };

int rebuild_after(Damage damage) {
    TempDir folder;
    set_opencl_cache_dir(folder.path());
    const ClEnv first = make_cl_env();
    { Function pass(first.queue, "kernel_quenatix_pass"); }
    const std::string path = folder.file(expected_binary_name(builtin_kernel_source(), first.device));
    const std::string original = test::read_file(path);
    if (original.empty()) return 10;

    std::string damaged = original;
    switch (damage) {
        case Damage::truncated: damaged.resize(original.size() / 2); break;
        case Damage::flipped:
            for (std::size_t i = 64; i < damaged.size(); i += 61) damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
            break;
        case Damage::empty: damaged.clear(); break;
        case Damage::digest_missing: std::remove((path + ".digest").c_str()); break;
        case Damage::digest_garbled: std::ofstream(path + ".digest", std::ios::trunc) << "garbage\n"; break;
        case Damage::binary_swapped: {
            // A valid binary of another text under this name.
            Function other(first.queue, "test_accumulate", false, test::test_kernels_path);
            damaged = test::read_file(folder.file(expected_binary_name(get_embedded_source(test::test_kernels_path),
                                                                       first.device)));
            break;
        }
        case Damage::fifo:
            std::remove(path.c_str());
            if (::mkfifo(path.c_str(), 0644) != 0) return 15;
            break;
    }
    if (damage != Damage::digest_missing && damage != Damage::digest_garbled && damage != Damage::fifo)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

    const StatsSnapshot before = StatsSnapshot::take();
    const ClEnv second = make_cl_env();
    Function pass(second.queue, "kernel_quenatix_pass");
    const StatsSnapshot after = StatsSnapshot::take();
    // a FIFO is never read, so it is no rejected binary: it is simply replaced
    if (damage != Damage::fifo && after.rejected == before.rejected) return 11;
    if (after.written - before.written != 1) return 12;
    // PoCL's binaries need not be byte-identical between builds; the digest check below is what counts.
    if (test::read_file(path).empty()) return 13;
    if (!impl::ProgramBuilder(second.device, second.context).has_cached_binary(builtin_kernel_source())) return 14;
    return 0;
}

TEST(ProgramCacheDeathTest, DamagedFilesAreRebuiltWithoutCrashing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Damage damage : {Damage::truncated, Damage::flipped, Damage::empty, Damage::digest_missing,
                          Damage::digest_garbled, Damage::binary_swapped, Damage::fifo}) {
        SCOPED_TRACE(static_cast<int>(damage));
        EXPECT_EXIT(
            {
                const int code = rebuild_after(damage);
                test::remove_test_cache_folder();
                std::fflush(nullptr);
                _exit(code);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// --- Binaries the driver cannot load -----------------------------------------------------------

// The bytes PoCL hands back for a program while another process rewrites its kernel-cache entry: that
// process removes the program's bitcode file before renaming its own copy in, and a binary copied from
// the entry in between holds an empty bitcode record. Made from a whole binary of the same entry (byte
// for byte what PoCL 3.1 hands back in that moment); empty for a binary that is not PoCL's.
std::vector<unsigned char> torn_like_pocl(const std::vector<unsigned char>& whole) {
    constexpr std::size_t header = 77;  // "poclbin\0" ... build-hash path; then the program files
    if (whole.size() < header + 8 || std::memcmp(whole.data(), "poclbin", 8) != 0) return {};
    std::uint64_t record = 0;
    std::memcpy(&record, whole.data() + header, sizeof record);
    if (record == 0 || record > whole.size() - header - 8) return {};
    std::vector<unsigned char> torn(whole.begin(), whole.begin() + header);
    torn.insert(torn.end(), 8, 0);
    torn.insert(torn.end(), whole.begin() + static_cast<std::ptrdiff_t>(header + 8 + record), whole.end());
    return torn;
}

// A whole binary of the built-in text as the program cache stores it, and the program's kernel names.
std::vector<unsigned char> builtin_binary(const ClEnv& env, std::string& kernel_names) {
    TempDir folder;
    CacheFolder scope(folder.path());
    const impl::ProgramBuilder builder(env.device, env.context);
    cl_program program = builder.build_program(builtin_kernel_source(), "", "kernel_quenatix_pass");
    kernel_names = impl::kernel_names_of(program);
    clReleaseProgram(program);
    const std::string bytes = test::read_file(folder.file(builder.binary_file_name(builtin_kernel_source())));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

TEST(ProgramCache, DriverBinaryWithAnEmptyProgramFileIsNeverStored) {
    const ClEnv env = make_cl_env();
    std::string kernel_names;
    const std::vector<unsigned char> torn = torn_like_pocl(builtin_binary(env, kernel_names));
    if (torn.empty()) GTEST_SKIP() << "the OpenCL driver is not PoCL";

    TempDir folder;
    CacheFolder scope(folder.path());
    const std::string log = folder.file("log.txt");
    ::quenatix::testing::reset_log_path(log);
    const impl::ProgramBuilder builder(env.device, env.context);
    const StatsSnapshot before = StatsSnapshot::take();
    // Refused before it is loaded: loading it aborts the process.
    EXPECT_EQ(builder.store_binary(torn, kernel_names, builtin_kernel_source()), nullptr);
    EXPECT_EQ(StatsSnapshot::take().refused - before.refused, 1u);
    EXPECT_EQ(list_folder(folder.path()), std::set<std::string>{"log.txt"});
    EXPECT_NE(test::read_file(log).find("not stored: a program file of the PoCL binary is empty"), std::string::npos);
}

// A folder that the child processes of a death test see too: a child runs the test again from its
// start, and takes the parent's folder from the environment instead of making one.
class FolderSharedWithChildren {
public:
    explicit FolderSharedWithChildren(const std::string& key) : key_("QUENATIX_TEST_SHARED_" + key) {
        if (const char* inherited = std::getenv(key_.c_str())) {
            path_ = inherited;
            return;
        }
        owned_ = std::make_unique<TempDir>();
        path_ = owned_->path();
        setenv(key_.c_str(), path_.c_str(), 1);
    }
    ~FolderSharedWithChildren() {
        if (owned_) unsetenv(key_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // False in a child: steps that set the stage are the parent's.
    bool made_here() const { return owned_ != nullptr; }

private:
    std::string key_;
    std::string path_;
    std::unique_ptr<TempDir> owned_;
};

// Runs `body` in a child process and ends it with the body's code.
#define RUN_IN_CHILD(body, predicate)                                                                          \
    EXPECT_EXIT(                                                                                               \
        {                                                                                                      \
            const int code = (body);                                                                           \
            test::remove_test_cache_folder();                                                                  \
            std::fflush(nullptr);                                                                              \
            _exit(code);                                                                                       \
        },                                                                                                     \
        predicate, "")

bool died_by_signal(int status) { return WIFSIGNALED(status); }

// A later start: the load marker of the crashed process is found, the binary it was loading is discarded
// with a log line, the text is built, the frame renders and a whole binary is stored.
int start_after_crashed_load(const std::string& folder) {
    set_opencl_cache_dir(folder);
    ::quenatix::testing::reset_log_path(folder + "/log.txt");
    const ClEnv env = make_cl_env();
    const std::string name = expected_binary_name(builtin_kernel_source(), env.device);
    std::vector<long> markers;
    for (const std::string& file : list_folder(folder))
        if (file.rfind(name + ".loading.", 0) == 0) markers.push_back(std::stol(file.substr(file.rfind('.') + 1)));
    if (markers.size() != 1 || !impl::process_is_gone(markers[0])) return 9;  // not dead inside the load

    const StatsSnapshot before = StatsSnapshot::take();
    const auto pixels = test::noise_pixels(13, 7, 3);
    auto source = test::make_picture(env, 13, 7, pixels);
    auto target = test::make_picture(env, 13, 7, {});
    PassKernel(env.queue, source, target, true).process();
    if (test::read_picture(target) != pixels) return 10;
    const StatsSnapshot after = StatsSnapshot::take();
    if (after.crashed - before.crashed != 1 || after.source_builds - before.source_builds != 1) return 11;
    if (after.written - before.written != 1) return 12;
    const std::string log = test::read_file(folder + "/log.txt");
    const std::string line = "was being loaded by process " + std::to_string(markers[0]) +
                             ", which ended during the load; the binary is discarded and rebuilt from the source";
    if (log.find(line) == std::string::npos) return 13;
    if (list_folder(folder) != std::set<std::string>{name, name + ".digest", name + ".lock", "log.txt"}) return 14;
    return 0;
}

// Every start after that loads the stored binary.
int start_from_stored_binary(const std::string& folder) {
    set_opencl_cache_dir(folder);
    const ClEnv env = make_cl_env();
    const StatsSnapshot before = StatsSnapshot::take();
    Function pass(env.queue, "kernel_quenatix_pass");
    const StatsSnapshot after = StatsSnapshot::take();
    return after.binary_builds - before.binary_builds == 1 && after.source_builds == before.source_builds ? 0 : 10;
}

TEST(ProgramCacheDeathTest, BinaryThatCrashesItsLoadIsDiscardedByTheNextStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const FolderSharedWithChildren folder("CRASHED_LOAD");
    if (folder.made_here()) {
        const ClEnv env = make_cl_env();
        std::string kernel_names;
        const std::vector<unsigned char> torn = torn_like_pocl(builtin_binary(env, kernel_names));
        if (torn.empty()) GTEST_SKIP() << "the OpenCL driver is not PoCL";
        // Stored with its digest rewritten to match: nothing but a load tells that it is damaged.
        const impl::ProgramBuilder builder(env.device, env.context);
        const std::string path = folder.file(builder.binary_file_name(builtin_kernel_source()));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(torn.data()), static_cast<std::streamsize>(torn.size()));
        std::ofstream(path + ".digest", std::ios::binary) << builder.digest_text(torn, kernel_names);
        CacheFolder scope(folder.path());
        ASSERT_TRUE(builder.has_cached_binary(builtin_kernel_source()));
        std::remove((path + ".lock").c_str());
    }
    // PoCL aborts on an assertion inside the load.
    RUN_IN_CHILD(
        [&] {
            set_opencl_cache_dir(folder.path());
            Function pass(make_cl_env().queue, "kernel_quenatix_pass");
            return 0;
        }(),
        died_by_signal);
    RUN_IN_CHILD(start_after_crashed_load(folder.path()), ::testing::ExitedWithCode(0));
    RUN_IN_CHILD(start_from_stored_binary(folder.path()), ::testing::ExitedWithCode(0));
}

// --- A damaged entry in the driver's own kernel cache -----------------------------------------------

// The folder of PoCL's kernel-cache entry that a program was built in: the build-hash path that its
// binary carries. Empty for another driver.
std::string pocl_entry_of(cl_program program) {
    std::size_t size = 0;
    clGetProgramInfo(program, CL_PROGRAM_BINARY_SIZES, sizeof size, &size, nullptr);
    std::vector<unsigned char> bytes(size);
    unsigned char* data = bytes.data();
    clGetProgramInfo(program, CL_PROGRAM_BINARIES, sizeof data, &data, nullptr);
    constexpr std::size_t path_at = 36, path_size = 41;
    const std::string root = get_env("POCL_CACHE_DIR");
    if (root.empty() || bytes.size() < path_at + path_size || std::memcmp(bytes.data(), "poclbin", 8) != 0) return {};
    const std::string path(reinterpret_cast<const char*>(bytes.data() + path_at));
    return path.size() < path_size && path.find("..") == std::string::npos ? root + "/" + path : std::string();
}

cl_int plain_build(const ClEnv& env, const std::string& text) {
    const char* data = text.c_str();
    cl_int status = CL_SUCCESS;
    cl_program program = clCreateProgramWithSource(env.context, 1, &data, nullptr, &status);
    const std::string options = opencl::build_options_for(env.device);
    status = clBuildProgram(program, 1, &env.device, options.c_str(), nullptr, nullptr);
    clReleaseProgram(program);
    return status;
}

TEST(ProgramCache, ADamagedDriverCacheEntryIsBuiltPast) {
    const ClEnv env = make_cl_env();
    // A text of this run alone, so that no other test process meets the damaged entry.
    const std::string text = "// " + std::to_string(getpid()) + " " +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                             "\n__kernel void twice(__global float* a) { a[get_global_id(0)] *= 2.0f; }\n";
    std::string entry;
    {
        TempDir folder;
        CacheFolder scope(folder.path());
        cl_program program = impl::ProgramBuilder(env.device, env.context).build_program(text, "", "twice");
        entry = pocl_entry_of(program);
        clReleaseProgram(program);
    }
    if (entry.empty()) GTEST_SKIP() << "the OpenCL driver is not PoCL, or POCL_CACHE_DIR is not set";
    // What a reader finds when another process has just removed the entry's program file: something
    // that exists and cannot be read as one.
    const std::string program_file = entry + "/program.bc";
    ASSERT_EQ(std::remove(program_file.c_str()), 0) << program_file;
    ASSERT_EQ(mkdir(program_file.c_str(), 0755), 0);
    ASSERT_EQ(plain_build(env, text), CL_BUILD_PROGRAM_FAILURE) << "the damage no longer fails the driver";

    TempDir folder;
    CacheFolder scope(folder.path());
    const std::string log = folder.file("log.txt");
    ::quenatix::testing::reset_log_path(log);
    const impl::ProgramBuilder builder(env.device, env.context);
    cl_program program = builder.build_program(text, "", "twice");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(impl::kernel_names_of(program), "twice");
    clReleaseProgram(program);
    EXPECT_NE(test::read_file(log).find("built again under other options"), std::string::npos);
    // Its binary was stored, and another context loads it.
    EXPECT_TRUE(builder.has_cached_binary(text));
    const ClEnv other = make_cl_env();
    const StatsSnapshot before = StatsSnapshot::take();
    program = impl::ProgramBuilder(other.device, other.context).build_program(text, "", "twice");
    EXPECT_EQ(StatsSnapshot::take().binary_builds - before.binary_builds, 1u);
    EXPECT_EQ(StatsSnapshot::take().source_builds, before.source_builds);
    clReleaseProgram(program);
    rmdir(program_file.c_str());
}

TEST(ProgramCache, StaleTemporariesOfEndedProcessesAreRemovedWhenTheFolderIsOpened) {
    TempDir folder;
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const ClEnv env = make_cl_env();
    const std::string name = expected_binary_name(builtin_kernel_source(), env.device);
    const std::string dead = std::to_string(ended), alive = std::to_string(getppid());
    const std::vector<std::string> stale{name + ".tmp." + dead + ".0", name + ".digest.tmp." + dead + ".1",
                                         "0123456789abcdef_1.tmp." + dead + ".7"};
    const std::vector<std::string> kept{name + ".tmp." + alive + ".2", "notes.tmp", "notes.tmp.7", "x.tmp.abc.1",
                                        "x.tmp." + dead};
    for (const std::string& file : stale) std::ofstream(folder.file(file)) << std::string(2 << 20, 'x');
    for (const std::string& file : kept) std::ofstream(folder.file(file)) << "x";

    CacheFolder scope(folder.path());
    Function pass(env.queue, "kernel_quenatix_pass");
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({name, name + ".digest", name + ".lock"});
    EXPECT_EQ(list_folder(folder.path()), expected);
}

} // namespace
} // namespace quenatix
