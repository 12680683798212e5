#pragma once
// Test helpers of the profile tests: the independent reference script, a log captured per test and a
// cap on the address space.
#include <sys/resource.h>

#include <cstddef>
#include <string>

namespace quenatix::test {

// Runs tests/profiles/reference.py with the arguments and returns its standard output (fails the test
// when the script fails).
std::string run_reference(const std::string& arguments);

// Points the plug-in log at a file of its own for the scope.
class CapturedLog {
public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::string text() const;
    // Lines that contain the text.
    int count(const std::string& text) const;

private:
    std::string previous_;
    std::string path_;
};

// Caps the address space of the process at its present size plus `headroom` for the scope, so that a
// read that sizes its buffer from a huge (sparse) file fails with bad_alloc instead of taking the memory.
// No cap under AddressSanitizer, whose shadow memory needs address space of its own.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(std::size_t headroom);
    ~AddressSpaceCap();
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

private:
    bool capped_ = false;
    rlimit previous_{};
};

} // namespace quenatix::test
