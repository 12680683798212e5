/*
 * Runs the reference script through a shell pipe and collects its output. A CapturedLog redirects
 * the plug-in log to a temporary file numbered per process for its lifetime. An AddressSpaceCap
 * lowers the address-space soft limit for its lifetime, and both classes undo their change in
 * their destructors.
 */
#include "profile_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gpu/base/log.h"
#include "support/temp_dir.h"

namespace quenatix::test {

std::string run_reference(const std::string& arguments) {
    const std::string command = std::string("python3 ") + QUENATIX_PROFILE_REFERENCE + " " + arguments;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    std::string output;
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    const int status = ::pclose(pipe);
    // A non-zero exit fails the test, but the output is still returned.
    EXPECT_EQ(status, 0) << command;
    return output;
}

CapturedLog::CapturedLog() : previous_(log_path()) {
    static int counter = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("quenatix-profile-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".txt"))
                .string();
    // Removing the file first keeps a file left by an earlier run out of text().
    std::filesystem::remove(path_);
    testing::reset_log_path(path_);
}

CapturedLog::~CapturedLog() {
    testing::reset_log_path(previous_);
    std::error_code error;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove(path_, error);
}

std::string CapturedLog::text() const { return read_file(path_); }

int CapturedLog::count(const std::string& needle) const {
    std::istringstream lines(text());
    int found = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos) ++found;
    return found;
}

AddressSpaceCap::AddressSpaceCap(std::size_t headroom) {
#if !defined(__SANITIZE_ADDRESS__)
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    // If statm or the current limit cannot be read, nothing is capped and the destructor does
    // nothing.
    if (pages == 0 || ::getrlimit(RLIMIT_AS, &previous_) != 0) return;
    rlimit cap = previous_;
    // For example, 50000 pages of 4096 bytes plus 128 MiB of headroom give a limit of 339,017,728
    // bytes.
    cap.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    // a tighter limit already holds
    if (previous_.rlim_cur != RLIM_INFINITY && previous_.rlim_cur <= cap.rlim_cur) return;
    capped_ = ::setrlimit(RLIMIT_AS, &cap) == 0;
#else
    (void)headroom;
#endif
}

AddressSpaceCap::~AddressSpaceCap() {
    if (capped_) ::setrlimit(RLIMIT_AS, &previous_);
}

} // namespace quenatix::test
