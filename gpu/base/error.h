#pragma once
// Error values of the program's own category.
#include <string>
#include <system_error>

#include "gpu/base/expected.h"

namespace quenatix {

namespace error_codes {
constexpr int ok = 0;
constexpr int not_supported_format = 300;
constexpr int operation_failed = 400;
constexpr int process_start_failed = 500;
constexpr int not_found = 602;
constexpr int bad_buffer = 603;
constexpr int not_parsed = 604;
constexpr int file_access = 605;
} // namespace error_codes

class ErrorCategory : public std::error_category {
public:
    const char* name() const noexcept override;
    std::string message(int code) const override;
    // True whenever the values agree; the condition's category is not compared.
    bool equivalent(int code, const std::error_condition& condition) const noexcept override;
};

const std::error_category& get_error_category();
std::error_code make_error_code(int code);

class Error {
public:
    Error() : code_(make_error_code(0)) {}
    Error(std::error_code code, std::string message = {}) : code_(code), message_(std::move(message)) {}
    // Shorthand used across the code base: a code of the program's category.
    Error(int code, std::string message = {}) : Error(make_error_code(code), std::move(message)) {}

    int value() const { return code_.value(); }
    const std::error_code& code() const { return code_; }
    // The caller's text, or the category's text for the code when there is none.
    std::string message() const;
    explicit operator bool() const { return code_.value() != 0; }

private:
    std::error_code code_;
    std::string message_;
};

template <class T>
using Result = expected<T, Error>;

// "Quenatix error: " followed by the printf-style text, cut at 1,023 characters.
std::string format_error_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace quenatix
