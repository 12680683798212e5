/*
 * Implements the program's error category and the Error helpers. Every code built by
 * make_error_code shares one category object, whose message knows only codes 0 and 300.
 */
#include "gpu/base/error.h"

#include <cstdarg>
#include <cstdio>

namespace quenatix {

const char* ErrorCategory::name() const noexcept { return "Quenatix"; }

// Every other value, e.g. 400 or 602, reads "Unknown error".
std::string ErrorCategory::message(int code) const {
    switch (code) {
    case error_codes::ok: return "OK";
    case error_codes::not_supported_format: return "Not supported format";
    default: return "Unknown error";
    }
}

bool ErrorCategory::equivalent(int code, const std::error_condition& condition) const noexcept {
    return condition.value() == code;
}

const std::error_category& get_error_category() {
    // There is one shared instance because std::error_code compares categories by identity, so
    // codes built elsewhere with another instance would never compare equal.
    static const ErrorCategory category;
    return category;
}

std::error_code make_error_code(int code) { return std::error_code(code, get_error_category()); }

std::string Error::message() const { return message_.empty() ? code_.message() : message_; }

std::string format_error_message(const char* format, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return std::string("Quenatix error: ") + buffer;
}

} // namespace quenatix
