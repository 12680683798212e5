#pragma once
// The exception of a gate-shape lookup that found nothing: a runtime error with the Error inside.
#include <stdexcept>

#include "gpu/base/error.h"

namespace quenatix {

class gate_not_found : public std::runtime_error {
public:
    explicit gate_not_found(Error error) : std::runtime_error(error.message()), error_(std::move(error)) {}
    const Error& error() const noexcept { return error_; }

private:
    Error error_;
};

} // namespace quenatix
