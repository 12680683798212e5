#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "cl_env.h"
#include "gpu/base/hash.h"
#include "gpu/base/log.h"
#include "gpu/function.h"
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
    std::uint64_t source_builds, binary_builds, written, rejected;
    static StatsSnapshot take() {
        const auto& s = impl::program_cache_stats();
        return {s.source_builds.load(), s.binary_builds.load(), s.binaries_written.load(), s.binaries_rejected.load()};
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
    EXPECT_EQ(list_folder(folder.path()), (std::set<std::string>{name, name + ".digest"}));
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
    EXPECT_EQ(list_folder(folder.path()), (std::set<std::string>{name, name + ".digest"}));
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
    EXPECT_EQ(after.source_builds - before.source_builds, 2u);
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
    EXPECT_EQ(list_folder(folder.path()), (std::set<std::string>{"log.txt"}));
}

TEST(ProgramCache, NamedSourceIsFoundBySymbolAndCachedByItsText) {
    TempDir folder;
    CacheFolder scope(folder.path());
    const ClEnv env = make_cl_env();
    Function probe(env.queue, "test_accumulate", false, test::test_kernels_path);
    const std::string text = get_embedded_source(test::test_kernels_path);
    const std::string name = expected_binary_name(text, env.device);
    EXPECT_EQ(list_folder(folder.path()), (std::set<std::string>{name, name + ".digest"}));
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
enum class Damage { truncated, flipped, empty, digest_missing, digest_garbled, binary_swapped };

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
    }
    if (damage != Damage::digest_missing && damage != Damage::digest_garbled)
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;

    const StatsSnapshot before = StatsSnapshot::take();
    const ClEnv second = make_cl_env();
    Function pass(second.queue, "kernel_quenatix_pass");
    const StatsSnapshot after = StatsSnapshot::take();
    if (after.rejected == before.rejected) return 11;
    if (after.written - before.written != 1) return 12;
    // PoCL's binaries need not be byte-identical between builds; the digest check below is what counts.
    if (test::read_file(path).empty()) return 13;
    if (!impl::ProgramBuilder(second.device, second.context).has_cached_binary(builtin_kernel_source())) return 14;
    return 0;
}

TEST(ProgramCacheDeathTest, DamagedFilesAreRebuiltWithoutCrashing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Damage damage : {Damage::truncated, Damage::flipped, Damage::empty, Damage::digest_missing,
                          Damage::digest_garbled, Damage::binary_swapped}) {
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

} // namespace
} // namespace quenatix
