/*
 * Holds either a value or an error in a std::variant, with index 0 for the value and 1 for the
 * error. An error enters only through unexpected, usually built with make_unexpected, while a
 * plain T converts to a value. Reading the side that is not held throws bad_expected_access.
 */
#pragma once
// A small expected-or-error result: holds either a value or an error.
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace quenatix {

class Error;

template <class E>
class unexpected {
public:
    explicit unexpected(E e) : error_(std::move(e)) {}
    const E& error() const& { return error_; }
    E&& error() && { return std::move(error_); }

private:
    E error_;
};

template <class E>
unexpected<std::decay_t<E>> make_unexpected(E&& e) {
    return unexpected<std::decay_t<E>>(std::forward<E>(e));
}

struct bad_expected_access : std::logic_error {
    bad_expected_access() : std::logic_error("bad expected access") {}
};

template <class T, class E = Error>
class expected {
public:
    using value_type = T;
    using error_type = E;

    // Present only when T is default constructible, and it holds a default value, not an error.
    template <class U = T, class = std::enable_if_t<std::is_default_constructible<U>::value>>
    expected() : data_(std::in_place_index<0>) {}
    expected(const T& v) : data_(std::in_place_index<0>, v) {}
    expected(T&& v) : data_(std::in_place_index<0>, std::move(v)) {}
    template <class G>
    expected(const unexpected<G>& u) : data_(std::in_place_index<1>, u.error()) {}
    template <class G>
    expected(unexpected<G>&& u) : data_(std::in_place_index<1>, std::move(u).error()) {}

    bool has_value() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    T& value() & { check(); return std::get<0>(data_); }
    const T& value() const& { check(); return std::get<0>(data_); }
    T&& value() && { check(); return std::get<0>(std::move(data_)); }
    // Both operators go through value(), so they also throw when an error is held.
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T value_or(U&& fallback) const& { return has_value() ? std::get<0>(data_) : T(std::forward<U>(fallback)); }

    const E& error() const& {
        if (has_value()) throw bad_expected_access();
        return std::get<1>(data_);
    }

private:
    void check() const {
        if (!has_value()) throw bad_expected_access();
    }
    // The alternative is chosen by index rather than by type, so T and E may even be the same
    // type.
    std::variant<T, E> data_;
};

} // namespace quenatix
