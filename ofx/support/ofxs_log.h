#pragma once
// The support library's own log: one text line per call, "[local time] INFO: ...", "WARNING : ..." or
// "ERROR : ...", appended to OFX_PLUGIN_LOGFILE, else TEMP + "/ofxTestLog.txt", else /tmp/ofxTestLog.txt.
#include <string>

namespace OFX {
namespace Log {

// The file in use; the path is worked out on first use (or after setFileName("")).
std::string getFileName();
// Points the log at another file; an empty path goes back to the environment's choice.
void setFileName(const std::string& path);

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));
void error(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace Log
} // namespace OFX
