#pragma once
// Option names and values of the choice parameters of the tool pages; names and values pair by position.
#include <cstdint>
#include <string>
#include <vector>

namespace quenatix::states {

// film-expand "colorMode" -> Expand::value.mode
inline const std::vector<std::string> ColorModeNames = {"Normal", "Luma"};
inline const std::vector<std::int32_t> ColorModeValues = {0, 1};

// overscan "overscanPerforationType" -> Overscan::perforation_mode
inline const std::vector<std::string> PerforationModeNames = {"Negative", "Positive", "OFF"};
inline const std::vector<std::int32_t> PerforationModeValues = {0, 1, 2};

// overscan "overscanOrientation" -> Overscan::film_orientation
inline const std::vector<std::string> OrientationNames = {"Vertical", "Horizontal"};
inline const std::vector<std::int32_t> OrientationValues = {0, 1};

// LUT-export "sizeSelector" -> Export::options.resolution
inline const std::vector<std::string> LutSizeNames = {"Small (17x17x17)", "Normal (33x33x33)"};
inline const std::vector<std::int32_t> LutSizeValues = {0, 1};

// colour-chart "cc_Selector"; the index is the chart type
inline const std::vector<std::string> ColorChartNames = {"SG140, R0 (Trelo Lab)", "SG96, R0 (Trelo Lab)",
                                                         "CC24 Passport"};

inline const std::vector<std::string> FilmCategoryNames = {"Cinematic", "Photo"};

inline constexpr const char* Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace quenatix::states
