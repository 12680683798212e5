#pragma once
// Test helpers of the profile tests: the independent reference script and a log captured per test.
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

} // namespace quenatix::test
