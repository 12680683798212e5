/*
 * Computes 64-bit FNV-1a at compile or run time: each byte is XORed in, then the hash is
 * multiplied by the prime, wrapping modulo 2^64.
 */
#pragma once
// 64-bit FNV-1a: the key of identifiers, paths and source texts.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quenatix {

constexpr std::uint64_t fnv1a_offset_basis = 14695981039346656037ull;
constexpr std::uint64_t fnv1a_prime = 1099511628211ull;

// Passing an earlier result as the hash continues it, so hashing a and then b equals hashing their
// concatenation.
constexpr std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t hash = fnv1a_offset_basis) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= fnv1a_prime;
    }
    return hash;
}

constexpr std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = fnv1a_offset_basis;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= fnv1a_prime;
    }
    return hash;
}

} // namespace quenatix
