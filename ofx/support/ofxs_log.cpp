/*
 * Appends timestamped lines to a log file whose path is set by setFileName or, while unset, taken
 * from the environment. A single mutex guards both the stored path and each write, so lines from
 * different threads do not interleave. print, warning and error format their arguments, and
 * write_line adds the time and level, then opens, appends to and closes the file for each line.
 */
#include "ofx/support/ofxs_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "gpu/base/utils.h"

namespace OFX {
namespace Log {

namespace {

std::mutex& log_mutex() {
    static std::mutex* mutex = new std::mutex();  // never destroyed: renders may log during exit
    return *mutex;
}

// Held on the heap and never destroyed, like the mutex, so a late log call still finds a live
// string.
std::string& file_name() {
    static std::string* name = new std::string();
    return *name;
}

std::string environment_file_name() {
    std::string path = quenatix::get_env("OFX_PLUGIN_LOGFILE");
    // An empty variable counts as unset and falls through to the next choice.
    if (!path.empty()) return path;
    const std::string temp = quenatix::get_env("TEMP");
    if (!temp.empty()) return temp + "/ofxTestLog.txt";
    return "/tmp/ofxTestLog.txt";
}

// Caller holds the mutex.
const std::string& current_file_name() {
    std::string& name = file_name();
    if (name.empty()) name = environment_file_name();
    return name;
}

std::string local_time_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // localtime_r fills the caller's struct instead of a shared static one, so writers on several
    // threads do not clash.
    localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}


void write_line(const char* level, const std::string& message) {
    // The line is built before locking, so only the file access is serialized.
    const std::string line = "[" + local_time_stamp() + "] " + level + message + "\n";
    std::lock_guard<std::mutex> lock(log_mutex());
    // Opened per line so that nothing stays open while the host runs.
    std::FILE* file = quenatix::open_file(current_file_name(), "ab");
    // When the file cannot be opened, the line is dropped without any report.
    if (!file) return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

} // namespace

std::string getFileName() {
    std::lock_guard<std::mutex> lock(log_mutex());
    return current_file_name();
}

void setFileName(const std::string& path) {
    std::lock_guard<std::mutex> lock(log_mutex());
    file_name() = path;
}

void print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = quenatix::format_text(format, args);
    va_end(args);
    write_line("INFO: ", message);
}

void warning(bool condition, const char* format, ...) {
    // A false condition returns before any formatting is done.
    if (!condition) return;
    va_list args;
    va_start(args, format);
    const std::string message = quenatix::format_text(format, args);
    va_end(args);
    write_line("WARNING : ", message);
}

void error(bool condition, const char* format, ...) {
    if (!condition) return;
    va_list args;
    va_start(args, format);
    const std::string message = quenatix::format_text(format, args);
    va_end(args);
    write_line("ERROR : ", message);
}

} // namespace Log
} // namespace OFX
