#pragma once
// Binds a kernel's arguments one after another from a start index, in the order of the kernel's
// parameter list (the order that tests/kernel_args checks against the built program), so that no
// binder numbers its arguments by hand:
//
//     KernelArguments(encoder, Kernel::first_setup_argument).add(overlay, opacity, flipped, offset);
//
// Each value is bound by its type: textures and buffers as memory objects, float, 32-bit int and
// unsigned int as they are, bool as a 32-bit 0 or 1, enumerations as 32-bit int, the vector and
// matrix types of the encoder as packed components, a StreamSpace as its kernel record. Any other
// type (a double, a 64-bit size) does not compile: convert it to the kernel's type first.
#include <cstdint>
#include <memory>
#include <type_traits>

#include "gpu/command_encoder.h"

namespace quenatix {

class KernelArguments {
public:
    explicit KernelArguments(CommandEncoder& encoder, int first_index = 0) : encoder_(encoder), index_(first_index) {}

    template <class... Values>
    KernelArguments& add(const Values&... values) {
        (bind(values), ...);
        return *this;
    }

    // The bytes of a host record that mirrors a kernel-side struct.
    template <class Record>
    KernelArguments& add_record(const Record& record) {
        static_assert(std::is_trivially_copyable_v<Record>, "a kernel record is plain bytes");
        encoder_.set_bytes(&record, sizeof record, index_++);
        return *this;
    }

    // Leaves `count` arguments out this time (a launch that leaves an argument unset fails).
    KernelArguments& skip(int count) {
        index_ += count;
        return *this;
    }

    // The index the next value goes to.
    int next_index() const { return index_; }

private:
    template <class T>
    static constexpr bool is_one_of_vectors() {
        using E = CommandEncoder;
        return std::is_same_v<T, E::float_vector<2>> || std::is_same_v<T, E::float_vector<3>> ||
               std::is_same_v<T, E::float_vector<4>> || std::is_same_v<T, E::int_vector<2>> ||
               std::is_same_v<T, E::int_vector<3>> || std::is_same_v<T, E::int_vector<4>> ||
               std::is_same_v<T, arma::fmat22> || std::is_same_v<T, arma::fmat33> ||
               std::is_same_v<T, arma::fmat44> || std::is_same_v<T, math::float2> ||
               std::is_same_v<T, math::float3> || std::is_same_v<T, math::float4>;
    }
    template <class T>
    static constexpr bool is_bool_vector() {
        using E = CommandEncoder;
        return std::is_same_v<T, E::bool_vector<2>> || std::is_same_v<T, E::bool_vector<3>> ||
               std::is_same_v<T, E::bool_vector<4>>;
    }
    template <class>
    static constexpr bool unsupported = false;

    template <class T>
    void bind(const T& value) {
        const int index = index_++;
        if constexpr (std::is_same_v<T, bool>)
            encoder_.set_bool(value, index);
        else if constexpr (std::is_same_v<T, float>)
            encoder_.set_float(value, index);
        else if constexpr (std::is_same_v<T, std::int32_t>)
            encoder_.set_int(value, index);
        else if constexpr (std::is_same_v<T, std::uint32_t>)
            encoder_.set_int(value, index);
        else if constexpr (std::is_enum_v<T>)
            encoder_.set_int(static_cast<std::int32_t>(value), index);
        else if constexpr (std::is_same_v<T, std::nullptr_t>)
            static_assert(unsupported<T>, "bind a typed empty pointer, not nullptr");
        else if constexpr (std::is_convertible_v<T, std::shared_ptr<TextureHolder>>)
            encoder_.set_texture(value, index);
        else if constexpr (std::is_convertible_v<T, std::shared_ptr<MemoryHolder>>)
            encoder_.set_memory(value, index);
        else if constexpr (std::is_same_v<T, StreamSpace>)
            encoder_.set_stream_space(value, index);
        else if constexpr (is_one_of_vectors<T>())
            encoder_.set_float_vector(value, index);
        else if constexpr (is_bool_vector<T>())
            encoder_.set_bool_vector(value, index);
        else
            static_assert(unsupported<T>, "no kernel argument of this type");
    }

    CommandEncoder& encoder_;
    int index_;
};

} // namespace quenatix
