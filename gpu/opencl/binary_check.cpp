/*
 * Walks the header and the length-prefixed program files of a PoCL binary to reject missing or
 * empty parts, and accepts anything it does not recognise as that layout.
 */
#include "gpu/opencl/binary_check.h"

#include <cstdint>
#include <cstring>

namespace quenatix::opencl {

namespace {

template <typename T>
T read_le(const std::vector<unsigned char>& bytes, std::size_t offset) {
    // Assembles a little-endian value byte by byte, so the result does not depend on host byte
    // order; callers must keep offset + sizeof(T) within the vector.
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(bytes[offset + i]) << (8 * i));
    return value;
}

// PoCL binary, layout version 9: "poclbin\0", device id (u64), version (u32), kernel count (u32),
// flags (u64), count of program files (u32), build-hash path (41 bytes); then each program file as a
// u64 length and its record.
constexpr char pocl_magic[8] = {'p', 'o', 'c', 'l', 'b', 'i', 'n', '\0'};
constexpr std::uint32_t pocl_layout = 9;
constexpr std::size_t pocl_version_at = 16;
constexpr std::size_t pocl_kernels_at = 20;
constexpr std::size_t pocl_files_at = 32;
constexpr std::size_t pocl_header_size = 77;

} // namespace

bool binary_is_whole(const std::vector<unsigned char>& bytes, std::string& reason) {
    reason.clear();
    if (bytes.empty()) {
        reason = "the binary is empty";
        return false;
    }
    // A binary that is too short, has the wrong magic or has another layout version is not judged
    // and passes.
    if (bytes.size() < pocl_header_size || std::memcmp(bytes.data(), pocl_magic, sizeof pocl_magic) != 0 ||
        read_le<std::uint32_t>(bytes, pocl_version_at) != pocl_layout)
        return true;
    if (read_le<std::uint32_t>(bytes, pocl_kernels_at) == 0) {
        reason = "the PoCL binary has no kernels";
        return false;
    }
    const std::uint32_t files = read_le<std::uint32_t>(bytes, pocl_files_at);
    std::size_t at = pocl_header_size;
    for (std::uint32_t i = 0; i < files; ++i) {
        // The check is written as a subtraction so it cannot overflow; at never exceeds the size,
        // because each step checks the length before advancing.
        if (bytes.size() - at < 8) {
            reason = "the PoCL binary ends inside its program files";
            return false;
        }
        const std::uint64_t length = read_le<std::uint64_t>(bytes, at);
        if (length == 0) {
            reason = "a program file of the PoCL binary is empty";
            return false;
        }
        // Example: with 100 bytes and at = 77, 15 bytes remain after the length field; a length of
        // 16 fails, and 15 ends exactly at the end.
        if (length > bytes.size() - at - 8) {
            reason = "a program file of the PoCL binary runs past its end";
            return false;
        }
        at += 8 + static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace quenatix::opencl
