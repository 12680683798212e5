/*
 * Provides kernel source text embedded in the running program. The built-in source spans two
 * linker symbols and is returned together with its FNV-1a hash. Named sources are found by looking
 * up a symbol derived from the name, with their length stored in a companion symbol suffixed
 * "_len".
 */
#include "gpu/kernel_source.h"

#include <dlfcn.h>

#include <stdexcept>

#include "gpu/base/hash.h"

extern "C" {
extern const char quenatix_kernel_source_begin[];
extern const char quenatix_kernel_source_end[];
}

namespace quenatix {

std::string_view builtin_kernel_source() {
    return std::string_view(quenatix_kernel_source_begin,
                            static_cast<std::size_t>(quenatix_kernel_source_end - quenatix_kernel_source_begin));
}

std::uint64_t get_default_source(std::string& source) {
    const std::string_view text = builtin_kernel_source();
    source.assign(text.data(), text.size());
    return fnv1a(source.data(), source.size());
}

namespace {
// The symbol names must fit the loader's 10,000-byte name buffer together with "_len".
constexpr std::size_t max_name_length = 9995;

std::string symbol_name(const std::string& name) {
    std::string symbol = name;
    // Dots and slashes become underscores, so "kernels/blur.cl" is looked up as "kernels_blur_cl".
    for (char& c : symbol)
        if (c == '.' || c == '/') c = '_';
    return symbol;
}
} // namespace

const char* find_embedded_source(const std::string& name, std::uint32_t& length, int& reason) {
    length = 0;
    if (name.size() > max_name_length) {
        reason = 1;
        return nullptr;
    }
    // A null path asks dlopen for a handle to the main program, whose symbols stay loaded after
    // the handle is closed.
    void* self = dlopen(nullptr, RTLD_NOW);
    if (!self) {
        reason = 0;
        return nullptr;
    }
    const std::string symbol = symbol_name(name);
    const auto* text = static_cast<const char*>(dlsym(self, symbol.c_str()));
    if (!text) {
        reason = 1;
        dlclose(self);
        return nullptr;
    }
    const auto* size = static_cast<const std::uint32_t*>(dlsym(self, (symbol + "_len").c_str()));
    dlclose(self);
    if (!size) {
        reason = 2;
        return nullptr;
    }
    length = *size;
    return text;
}

std::string get_embedded_source(const std::string& library_path) {
    std::uint32_t length = 0;
    int reason = 0;
    const char* text = find_embedded_source(library_path, length, reason);
    if (!text) {
        // The array is indexed by the reason code: 0 when the program handle could not be opened,
        // 1 when the name is too long or the text symbol is missing, and 2 when the length symbol
        // is missing.
        static const char* const reasons[] = {"embedding source is corrupted", "kernel source is not found",
                                              "kernel source size is wrong"};
        throw std::runtime_error("could not find embedded opencl code for '" + library_path +
                                 "' error: " + reasons[reason]);
    }
    return std::string(text, length);
}

} // namespace quenatix
