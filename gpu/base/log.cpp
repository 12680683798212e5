/*
 * Appends timestamped lines to one process-wide log file. A LogFile that is never freed holds the
 * path, fixed at load, and a stream opened on first use. Each write takes the lock, opens the file
 * if needed, writes the whole line and flushes it.
 */
#include "gpu/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "gpu/base/utils.h"

namespace quenatix {

namespace {

struct LogFile {
    std::mutex mutex;  // whole lines, and the one-time open, are serialised
    std::string path = compute_log_path();
    std::FILE* stream = nullptr;

    // Opening is retried on every call while it fails, so a file that only becomes creatable later
    // is still used; append mode keeps the lines of earlier runs.
    bool open_locked() {
        if (!stream) stream = open_file(path, "ab");
        return stream != nullptr;
    }
};

LogFile& log_file() {
    static LogFile* file = new LogFile();  // never destroyed: render threads may log during exit
    return *file;
}

// Initialise at load so that later changes of the environment have no effect.
const bool log_initialised = (log_file(), true);


void write_line(const char* level, const std::string& message) {
    LogFile& file = log_file();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (!file.open_locked()) return;
    // The line is built as one string and written with one fwrite under the lock, so lines from
    // several threads never interleave, and the flush hands each line to the system at once.
    const std::string line = "[" + utc_time_string(current_time()) + "] " + level + message + "\n";
    std::fwrite(line.data(), 1, line.size(), file.stream);
    std::fflush(file.stream);
}

} // namespace

std::string compute_log_path() {
    std::string path = get_env("QUENATIX_LOGFILE");
    if (!path.empty()) return path;
    for (const char* name : {"TEMP", "TMPDIR"}) {
        const std::string folder = get_env(name);
        if (!folder.empty()) return folder + "/QuenatixPluginLog.txt";
    }
    return "/tmp/QuenatixPluginLog.txt";
}

const std::string& log_path() {
    (void)log_initialised;
    return log_file().path;
}

bool log_is_open() {
    LogFile& file = log_file();
    std::lock_guard<std::mutex> lock(file.mutex);
    return file.open_locked();
}

void log_info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = format_text(format, args);
    va_end(args);
    write_line("INFO: ", message);
}

// The condition is tested before any formatting, so a false one costs nothing and writes nothing.
void log_error(bool condition, const char* format, ...) {
    if (!condition) return;
    va_list args;
    va_start(args, format);
    const std::string message = format_text(format, args);
    va_end(args);
    write_line("ERROR : ", message);
}

namespace testing {
// The next write opens the new path; the old stream is closed under the same lock that writers
// take.
void reset_log_path(const std::string& path) {
    LogFile& file = log_file();
    std::lock_guard<std::mutex> lock(file.mutex);
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    file.path = path;
}
} // namespace testing

} // namespace quenatix
