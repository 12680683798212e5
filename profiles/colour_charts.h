#pragma once
// Reference colours of the three colour charts of the colour-chart tool, as CIE L*a*b* patches
// (L* in x, a* in y, b* in z), row by row.
#include <cstddef>
#include <string>
#include <vector>

#include "gpu/math/vector.h"

namespace quenatix {

using ColourChart = std::vector<std::vector<math::float3>>;

// 10 rows of 14 patches.
extern const ColourChart colour_chart_140;
// 8 rows of 12 patches.
extern const ColourChart colour_chart_96;
// 4 rows of 6 patches.
extern const ColourChart colour_chart_24;

struct ColourChartEntry {
    std::string label;
    const ColourChart* table;
    // Rows before this one are the chart's reference values; the later rows hold placeholders (mid
    // grey) until those values are carried. Nothing reads the tables yet.
    std::size_t reference_rows;
};

// In the order the colour-chart tool offers them.
const std::vector<ColourChartEntry>& colour_charts();

} // namespace quenatix
