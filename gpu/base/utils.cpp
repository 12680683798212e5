/*
 * Small helpers for the library: strict UTF-8 and UTF-16 conversion that returns an empty string
 * on any malformed input, environment lookups with fixed fallbacks, access checks and folder
 * creation reported as Error values, a lenient base64 decoder, UTC timestamps, printf-style
 * formatting and path splitting.
 */
#include "gpu/base/utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quenatix {

namespace {

// Decodes one code point; returns false on malformed input.
bool next_code_point(const std::string& s, std::size_t& i, char32_t& cp) {
    // The lead byte gives the payload bits and the number of continuation bytes (110xxxxx one,
    // 1110xxxx two, 11110xxx three); anything else, such as a stray continuation byte, fails.
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (b0 < 0x80) { cp = b0; extra = 0; }
    else if ((b0 & 0xE0) == 0xC0) { cp = b0 & 0x1F; extra = 1; }
    else if ((b0 & 0xF0) == 0xE0) { cp = b0 & 0x0F; extra = 2; }
    else if ((b0 & 0xF8) == 0xF0) { cp = b0 & 0x07; extra = 3; }
    else return false;
    // The last continuation byte sits at i + extra, which must lie inside the string.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values beyond
    // U+10FFFF and encoded surrogates; i advances only on success.
    static const char32_t min_for_length[] = {0, 0x80, 0x800, 0x10000};
    if (cp < min_for_length[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
    return true;
}

} // namespace

std::u16string utf8_to_utf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        // One bad sequence discards the whole result rather than being skipped.
        if (!next_code_point(text, i, cp)) return {};
        // A code point above the BMP becomes a pair, e.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D,
        // and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(const char* text) { return text ? utf8_to_utf16(std::string(text)) : std::u16string(); }

std::string utf16_to_utf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A high surrogate must be followed by a low one and is combined with it; a lone high or
        // low surrogate returns an empty string.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return {};
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return {};
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string get_env(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

// Unlike get_env, this tells a variable set to the empty string apart from an unset one.
bool env_is_set(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

// Existence is always checked; write and read permission are checked only when asked for, and
// access() uses the real rather than the effective ids.
bool path_accessible(const std::string& path, int mode) {
    int flags = F_OK;
    if (mode & access_mode::write) flags |= W_OK;
    if (mode & access_mode::read) flags |= R_OK;
    return ::access(path.c_str(), flags) == 0;
}

Error check_access(const std::string& path, int mode) {
    if (path_accessible(path, mode)) return Error();
    return Error(error_codes::file_access,
                 format_error_message("File %s could not be found or has no certain permissions", path.c_str()));
}

Error create_directories(const std::string& path) {
    // Error codes throughout: a path that cannot be examined (a parent without search permission, a
    // link loop, a name too long) is a failure to report, never an exception.
    std::error_code ec;
    // Its error alone does not decide the result: the path counts as created whenever it is a
    // folder afterwards, including one that already existed.
    std::filesystem::create_directories(path, ec);
    std::error_code status_ec;
    if (std::filesystem::is_directory(path, status_ec)) return Error();
    // Reports the creation error first, then the error from examining the path, and when there is
    // neither, that the path names something other than a folder.
    if (!ec) ec = status_ec;
    if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
    return Error(error_codes::operation_failed, ec.message());
}

std::FILE* open_file(const std::string& path, const std::string& mode) { return std::fopen(path.c_str(), mode.c_str()); }

std::string get_user_local_folder() {
    std::string folder = get_env("QUENATIX_USER_LOCAL");
    if (!folder.empty()) return folder;
    folder = get_env("XDG_DATA_HOME");
    if (!folder.empty()) return folder;
    const std::string home = get_env("HOME");
    // The result is empty when HOME is unset too.
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string get_temp_folder() {
    for (const char* name : {"TEMP", "TMPDIR"}) {
        std::string folder = get_env(name);
        if (!folder.empty()) return folder;
    }
    return "/tmp";
}

// Skips every byte outside the alphabet, padding and line breaks included, and packs each group of
// four symbols into three bytes.
void base64_decode(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    output.clear();
    output.reserve(input.size() * 3 / 4);
    std::uint32_t group = 0;
    int count = 0;
    for (std::uint8_t c : input) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else continue;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            output.push_back(static_cast<std::uint8_t>(group >> 16));
            output.push_back(static_cast<std::uint8_t>(group >> 8));
            output.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // Two leftover symbols carry 12 bits, giving one byte ("TQ==": 19 << 6 | 16 = 1232, then >> 4
    // = 77); three carry 18 bits, giving two bytes; a single symbol's 6 bits are dropped.
    if (count == 2) {
        output.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (count == 3) {
        output.push_back(static_cast<std::uint8_t>(group >> 10));
        output.push_back(static_cast<std::uint8_t>(group >> 2));
    }
}

void base64_decode(const std::string& input, std::vector<std::uint8_t>& output) {
    base64_decode(std::vector<std::uint8_t>(input.begin(), input.end()), output);
}

std::time_t current_time() { return std::time(nullptr); }

std::string utc_time_string(std::time_t seconds) {
    std::tm calendar{};
    gmtime_r(&seconds, &calendar);
    char buffer[64] = {};
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S %Z", &calendar);
    return buffer;
}

// Runs vsnprintf twice: first on a copy of args to measure the length, because using a va_list
// spends it. A negative result (a format error) or a zero length gives an empty string.
std::string format_text(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // Passing size() + 1 lets the terminator land in the string's own null slot, so all length
    // characters are written.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string file_name_after(const std::string& path, char separator) {
    const auto pos = path.rfind(separator);
    // Without a separator the whole path is returned; a trailing separator gives an empty name.
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string remove_extension(const std::string& path) {
    // Cuts at the last dot, e.g. "a.tar.gz" becomes "a.tar"; a path without a dot is returned
    // unchanged.
    const auto pos = path.rfind('.');
    return pos == std::string::npos ? path : path.substr(0, pos);
}

} // namespace quenatix
