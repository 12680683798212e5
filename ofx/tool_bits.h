#pragma once
// The bits of the tool-set flags word, named once. The main flags word has the same layout: a set bit
// there turns that tool's enabled switch on by default. Bits marked "sub-bit" make no page of their
// own; the pages and the instance read them for finer choices.
#include <cstdint>

namespace quenatix::ofx::tool_bits {

constexpr std::uint32_t input = 0x1;
constexpr std::uint32_t camera_source = 0x2;  // sub-bit: source choice, exposure and white balance of the input
constexpr std::uint32_t defringe = 0x4;       // sub-bit: chromatic-aberration reduction of the input
constexpr std::uint32_t film_profile = 0x8;
constexpr std::uint32_t film_expand = 0x10;
constexpr std::uint32_t print_correction = 0x20;
constexpr std::uint32_t print_media = 0x40;        // sub-bit: print list and download of the film print page
constexpr std::uint32_t color_head = 0x80;
constexpr std::uint32_t grain = 0x100;
constexpr std::uint32_t halation = 0x200;
constexpr std::uint32_t blue_compensation = 0x400;  // sub-bit: the halation page shows its blue compensation
constexpr std::uint32_t bloom = 0x800;
constexpr std::uint32_t vignette = 0x1000;
constexpr std::uint32_t monitor_colors = 0x2000;
constexpr std::uint32_t film_breath = 0x4000;  // also makes the film print page, with correction and colour head
constexpr std::uint32_t gate_weave = 0x8000;
constexpr std::uint32_t output = 0x10000;
constexpr std::uint32_t lut_export = 0x20000;
constexpr std::uint32_t film_compression = 0x40000;
constexpr std::uint32_t developer = 0x80000;  // sub-bit: developer settings of the film profile page
constexpr std::uint32_t film_damage = 0x100000;
constexpr std::uint32_t overscan = 0x200000;
constexpr std::uint32_t blur = 0x40000000;
constexpr std::uint32_t color_checker = 0x80000000;

// The film print page exists for any of these.
constexpr std::uint32_t film_print = print_correction | color_head | film_breath;

// Whether any of `bits` is set in a flags word.
constexpr bool any(std::int32_t flags, std::uint32_t bits) { return (static_cast<std::uint32_t>(flags) & bits) != 0; }

} // namespace quenatix::ofx::tool_bits
