#pragma once
// The built-in OpenCL kernel source embedded in the library, and the lookup of other embedded sources.
#include <cstdint>
#include <string>
#include <string_view>

namespace quenatix {

// The embedded text, without a terminating zero in its length.
std::string_view builtin_kernel_source();

// Fills `source` with the built-in text and returns its key (FNV-1a of exactly those bytes).
std::uint64_t get_default_source(std::string& source);

// A source carried in the running process under a symbol named after the library path ("." and "/"
// become "_"), with its length (a uint32) under the same name followed by "_len". Returns null and a
// reason (0 no symbol table, 1 no text symbol, 2 no length symbol) when it is missing.
const char* find_embedded_source(const std::string& name, std::uint32_t& length, int& reason);

// The same, as a text; throws std::runtime_error when it is missing.
std::string get_embedded_source(const std::string& library_path);

} // namespace quenatix
