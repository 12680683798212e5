#pragma once
// The plug-in's own log file: one line per call, "[time] INFO: ..." or "[time] ERROR : ...".
#include <string>

namespace quenatix {

// QUENATIX_LOGFILE, else TEMP (then TMPDIR) + "/QuenatixPluginLog.txt", else /tmp/QuenatixPluginLog.txt.
// Computed once when the library is loaded.
std::string compute_log_path();
const std::string& log_path();
bool log_is_open();

void log_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_error(bool condition, const char* format, ...) __attribute__((format(printf, 2, 3)));

namespace testing {
// Tests only: points the log at another file (closing the open one).
void reset_log_path(const std::string& path);
} // namespace testing

} // namespace quenatix
