/*
 * Checks where OpenCL kernel text comes from and where compiled binaries go. The built-in text is
 * one flattened block whose default key is the FNV-1a hash of its bytes. A named source is found
 * as an exported symbol, with a matching length symbol. A failed lookup gives a reason code, and
 * getting the text then throws a message. The last tests check that the library path is empty and
 * that the binary cache folder starts in /tmp and can be moved into a user folder, which is
 * created.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "gpu/base/hash.h"
#include "gpu/kernel_source.h"
#include "gpu/program_cache.h"
#include "ofx/library_path.h"
#include "support/temp_dir.h"

#include <sys/stat.h>

// A probe text the lookup finds by symbol: its length symbol says 6, so only "kernel" is returned,
// not the whole array.
extern "C" __attribute__((used, visibility("default"))) const char quenatix_probe_source_cl[] = "kernel text";
extern "C" __attribute__((used, visibility("default"))) const std::uint32_t quenatix_probe_source_cl_len = 6;
// A text with no length symbol beside it, which the lookup reports as reason 2.
extern "C" __attribute__((used, visibility("default"))) const char quenatix_unsized_cl[] = "no length";

namespace quenatix {
namespace {

TEST(BuiltinKernelSource, IsOneAssembledText) {
    const std::string_view text = builtin_kernel_source();
    // Over 1000 bytes, so a stub or empty text fails here.
    ASSERT_GT(text.size(), 1000u);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        // Leading blanks are stripped so that indented directives are caught too; rfind(x, 0) == 0
        // means the line starts with x.
        line.erase(0, line.find_first_not_of(" \t"));
        EXPECT_NE(line.rfind("#include", 0), 0u) << line;
        EXPECT_NE(line.rfind("#pragma once", 0), 0u) << line;
        // On the last line without a newline, end equals size, so start passes size and the loop
        // ends.
        start = end + 1;
    }
    EXPECT_EQ(text.find('\0'), std::string_view::npos);
    EXPECT_NE(text.find("__kernel void kernel_quenatix_pass("), std::string_view::npos);
    // Build logs point at the header a line came from.
    EXPECT_NE(text.find("#line 1 \"gpu/kernels/resample.h\""), std::string_view::npos);
    // fp16 is used only where the device has it.
    const auto pragma = text.find("#pragma OPENCL EXTENSION cl_khr_fp16");
    ASSERT_NE(pragma, std::string_view::npos);
    EXPECT_NE(text.rfind("#ifdef cl_khr_fp16", pragma), std::string_view::npos);
}

TEST(BuiltinKernelSource, DefaultSourceKeyIsTheHashOfTheEmbeddedBytes) {
    std::string source;
    const std::uint64_t key = get_default_source(source);
    EXPECT_EQ(source, builtin_kernel_source());
    EXPECT_EQ(key, fnv1a(builtin_kernel_source().data(), builtin_kernel_source().size()));
}

TEST(EmbeddedSource, FindsATextAndItsLengthBySymbol) {
    std::uint32_t length = 0;
    int reason = -1;
    const char* text = find_embedded_source("quenatix_probe/source.cl", length, reason);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, length), "kernel");
    EXPECT_EQ(get_embedded_source("quenatix_probe.source.cl"), "kernel");
}

TEST(EmbeddedSource, ReportsWhatIsMissing) {
    struct Case {
        const char* path;
        int reason;
        const char* message;
    };
    const Case cases[] = {
        {"no/such/kernels.cl", 1, "could not find embedded opencl code for 'no/such/kernels.cl' error: kernel source is not found"},
        {"quenatix_unsized.cl", 2, "could not find embedded opencl code for 'quenatix_unsized.cl' error: kernel source size is wrong"},
    };
    for (const auto& c : cases) {
        // Nonzero, so a lookup that set the length to zero would not pass by accident.
        std::uint32_t length = 7;
        int reason = -1;
        EXPECT_EQ(find_embedded_source(c.path, length, reason), nullptr);
        EXPECT_EQ(reason, c.reason);
        try {
            get_embedded_source(c.path);
            ADD_FAILURE() << c.path;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(LibraryPath, IsEmptySoProgramsComeFromTheBuiltinSource) { EXPECT_EQ(get_library_path(), ""); }

TEST(OpenclCacheFolder, LoadActionPointsItIntoTheUserFolderAndCreatesIt) {
    const std::string before = get_opencl_cache_dir();
    test::TempDir user;
    set_opencl_cache_folder("");  // no user folder: unchanged
    EXPECT_EQ(get_opencl_cache_dir(), before);

    // The returned folder gains "/opencl_cache", and both it and the missing "deeper" parent are
    // created.
    set_opencl_cache_folder(user.path() + "/deeper");
    EXPECT_EQ(get_opencl_cache_dir(), user.path() + "/deeper/opencl_cache");
    struct stat info {};
    ASSERT_EQ(stat((user.path() + "/deeper/opencl_cache").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Restored with the plain setter, which takes the path as given, so later tests see the folder
    // from before.
    set_opencl_cache_dir(before);
}

TEST(OpenclCacheFolder, StartsInTmp) { EXPECT_EQ(get_opencl_cache_dir(), "/tmp"); }

} // namespace
} // namespace quenatix
