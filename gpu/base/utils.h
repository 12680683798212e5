#pragma once
// Text encodings, environment, files and folders, base64, time stamps and file names.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "gpu/base/error.h"

namespace quenatix {

// Real UTF-8 <-> UTF-16 converters; empty on malformed input.
std::u16string utf8_to_utf16(const std::string& text);
std::u16string utf8_to_utf16(const char* text);
std::string utf16_to_utf8(const std::u16string& text);

// Value of an environment variable, empty when unset. Read afresh on every call.
std::string get_env(const std::string& name);
// Whether the variable is set at all, an empty value included. Read afresh on every call.
bool env_is_set(const std::string& name);

// Modes as for access(); read and write combine.
namespace access_mode {
constexpr int exists = 0;
constexpr int write = 2;
constexpr int read = 4;
constexpr int read_write = read | write;
} // namespace access_mode

bool path_accessible(const std::string& path, int mode);
Error check_access(const std::string& path, int mode);
Error create_directories(const std::string& path);
std::FILE* open_file(const std::string& path, const std::string& mode);

// QUENATIX_USER_LOCAL, else $XDG_DATA_HOME, else $HOME/.local/share; empty when none is known.
std::string get_user_local_folder();
// TEMP, else TMPDIR, else /tmp.
std::string get_temp_folder();

// Lenient base64: foreign bytes (padding included) are skipped; a trailing group of 2 or 3 characters
// yields 1 or 2 bytes.
void base64_decode(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output);
void base64_decode(const std::string& input, std::vector<std::uint8_t>& output);

std::time_t current_time();
std::string utc_time_string(std::time_t seconds);

// printf-style formatting into a text of any length (empty for a null format or an encoding error).
std::string format_text(const char* format, va_list args);

std::string file_name_after(const std::string& path, char separator);
std::string remove_extension(const std::string& path);

} // namespace quenatix
