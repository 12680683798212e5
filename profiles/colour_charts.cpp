/*
 * Holds the reference L*a*b* tables of the colour charts as constant row-major vectors, and lists
 * them with labels in a registry built on first use. The two larger charts are given only their
 * first rows, and with_placeholder_rows pads them to full height with one constant neutral patch.
 */
#include "profiles/colour_charts.h"

namespace quenatix {

namespace {

using Row = std::vector<math::float3>;

// Stands in for patches whose reference values are not carried.
const math::float3 placeholder{50.0f, 0.0f, 0.0f};

// Appends rows of `patches` copies of the constant until there are row_count rows. It never
// removes rows and never checks the width of the given rows. For colour_chart_140, the 2 given
// rows of 14 gain 8 more, giving 10.
ColourChart with_placeholder_rows(ColourChart rows, std::size_t row_count, std::size_t patches) {
    while (rows.size() < row_count) rows.emplace_back(patches, placeholder);
    return rows;
}

} // namespace

const ColourChart colour_chart_140 = with_placeholder_rows(
    {
        Row{{96.71f, -0.62f, 2.06f}, {49.70f, 0.12f, 0.68f}, {8.13f, 0.15f, -0.76f}, {96.79f, -0.66f, 1.99f},
            {49.79f, 0.13f, 0.66f}, {8.09f, 0.19f, -0.69f}, {96.70f, -0.66f, 1.97f}, {49.74f, 0.14f, 0.68f},
            {8.10f, 0.19f, -0.93f}, {96.69f, -0.67f, 1.95f}, {49.72f, 0.12f, 0.64f}, {8.08f, 0.13f, -0.81f},
            {49.71f, 0.12f, 0.62f}, {96.79f, -0.67f, 1.97f}},
        Row{{8.05f, 0.17f, -0.69f}, {33.02f, 52.00f, -10.30f}, {19.65f, 20.42f, -18.82f}, {84.00f, -1.70f, -8.37f},
            {32.77f, 19.91f, 22.33f}, {63.88f, 20.34f, 19.93f}, {45.84f, -3.74f, -25.32f}, {38.29f, -17.44f, 30.22f},
            {51.36f, 9.52f, -26.98f}, {68.71f, -35.41f, -1.11f}, {85.68f, 10.75f, 18.39f}, {23.03f, 33.95f, 8.88f},
            {42.52f, 63.55f, 11.43f}, {49.78f, 0.12f, 0.65f}},
    },
    10, 14);

// One given row of 12 gains 7 padded rows, giving 8 in all; the registry's reference_rows of 1
// matches the one given row.
const ColourChart colour_chart_96 = with_placeholder_rows(
    {
        Row{{33.15f, 51.09f, -9.76f}, {21.76f, 18.77f, -17.90f}, {84.20f, -1.76f, -9.15f}, {32.39f, 18.35f, 22.71f},
            {63.30f, 21.27f, 19.50f}, {46.19f, -3.99f, -25.33f}, {38.71f, -16.61f, 28.92f}, {51.84f, 9.31f, -26.89f},
            {69.12f, -34.09f, -1.05f}, {85.25f, 10.49f, 17.80f}, {22.23f, 35.12f, 11.02f}, {42.38f, 64.33f, 12.64f}},
    },
    8, 12);

// All four rows are written out, so nothing is padded and the registry gives it reference_rows 4.
const ColourChart colour_chart_24 = {
    Row{{32.32f, 18.28f, 22.41f}, {63.18f, 21.31f, 19.65f}, {46.05f, -3.91f, -25.29f}, {38.60f, -16.40f, 28.80f},
        {51.81f, 9.02f, -26.20f}, {69.05f, -33.93f, -0.92f}},
    Row{{61.09f, 37.72f, 71.71f}, {35.17f, 13.07f, -50.51f}, {47.73f, 52.83f, 21.86f}, {22.83f, 27.79f, -25.43f},
        {70.74f, -24.11f, 64.14f}, {69.80f, 19.62f, 78.38f}},
    Row{{20.32f, 20.72f, -57.78f}, {52.19f, -43.43f, 37.01f}, {37.71f, 63.42f, 40.47f}, {80.93f, 4.10f, 88.03f},
        {48.51f, 57.15f, -13.84f}, {47.90f, -31.56f, -30.85f}},
    Row{{96.67f, -1.22f, 1.01f}, {79.71f, 0.05f, 0.09f}, {65.50f, -0.18f, -0.35f}, {49.67f, -0.03f, 0.19f},
        {35.84f, -0.15f, -0.59f}, {18.29f, -0.40f, -1.39f}},
};

const std::vector<ColourChartEntry>& colour_charts() {
    // A function-local static, built once and thread-safely on the first call; the entries point
    // at the tables instead of holding copies.
    static const std::vector<ColourChartEntry> charts = {
        {"SG140, R0 (Trelo Lab)", &colour_chart_140, 2},
        {"SG96, R0 (Trelo Lab)", &colour_chart_96, 1},
        {"CC24 Passport", &colour_chart_24, 4},
    };
    return charts;
}

} // namespace quenatix
