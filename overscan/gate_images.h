#pragma once
// The built-in gate-edge and perforation-strip images: complete PNG files, one list per layer.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quenatix {

using EncodedImage = std::vector<std::uint8_t>;
using EncodedImageList = std::vector<EncodedImage>;
using GateImageList = EncodedImageList;

constexpr std::size_t gate_format_count = 7;
constexpr std::size_t gate_shape_count = 4;
constexpr std::size_t perforation_set_count = 2;

// Lists of one format (table order): shapes Neat Normal, Neat Sharp, Neat Rounded, OFF;
// perforation sets negative (0) and positive (1). Filled at load, never changed.
const GateImageList& gate_shape_images(std::size_t format, std::size_t shape);
const GateImageList& perforation_images(std::size_t format, std::size_t set);

} // namespace quenatix
