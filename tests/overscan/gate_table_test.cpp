/*
 * Pins the static gate table to the catalogue's values, then checks the sizing arithmetic built on
 * it. fit_scale is compared with an independent double reference. The scale and lens-zoom sliders
 * are checked against how they map onto that fit, and texture_size against the sizes derived from
 * both. Geometry corners are written x0 to x1 across and y0 to y1 down. Gate shapes are checked in
 * the table's fixed order: normal, sharp, rounded, empty. get_gate is tested for exact-case lookup
 * and for the error it throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpu/texture.h"
#include "overscan/gate_errors.h"
#include "overscan/gate_table.h"
#include "state/overscan.h"

namespace quenatix {
namespace {

// The formats as the film-gate catalogue lists them.
struct ExpectedFormat {
    const char* id;
    const char* caption;
    double aspect;
    float width, height, x0, x1, y0, y1;
    const char* perforation_id;
    bool left, right;
    float exposure_offset;
    float values[4];
    int strip_width;
};

// Rows must follow the table's order, since the tests index both by position; values holds the
// four gate shapes' values in shape order.
const ExpectedFormat expected_formats[] = {
    {"film_gates_super_8mm_133", "Super 8mm 1.33:1", 1.33, 4096, 2254, 780, 3640, 50, 2204,
     "film_perforations_super_8mm_133", true, false, 0, {100, 25, 300, 0}, 1077},
    {"film_gates_standard_16mm_137", "Standard 16mm 1.37:1", 1.37, 4096, 2254, 620, 3490, 50, 2204,
     "film_perforations_standard_16mm_137", true, true, 0, {50, 25, 175, 0}, 663},
    {"film_gates_super_16mm_166", "Super 16mm 1.66:1", 1.66, 4420, 2254, 580, 4260, 50, 2204,
     "film_perforations_standard_16mm_166", true, false, 0, {75, 25, 200, 0}, 663},
    {"film_gates_ultra_16mm_185", "Ultra 16mm 1.85:1", 1.85, 4096, 2254, 380, 3740, 200, 2050,
     "film_perforations_ultra_16mm_185", false, true, 0, {50, 25, 200, 0}, 663},
    {"film_gates_academy_super_35mm_137", "Super 35mm 1.37:1", 1.37, 4096, 2254, 620, 3490, 50, 2204,
     "film_perforations_academy_super_35mm_137", true, true, 1, {50, 25, 175, 0}, 791},
    {"film_gates_widescreen_35mm_185", "Widescreen 35mm 1.85:1", 1.85, 4096, 1654, 624, 3490, 36, 1616,
     "film_perforations_widescreen_35mm_185", true, true, 1, {50, 25, 175, 0}, 790},
    {"film_gates_ultra_panavision_65mm_276", "Ultra Panavision 65mm 2.76:1", 2.76, 8400, 2808, 590, 7800, 50, 2750,
     "film_perforations_ultra_panavision_65mm_276", true, true, 1, {0, 25, 75, 250}, 790},
};

// Everything but name and id of a table's layer record is the record's default.
void expect_default_layer_state(const states::PatchState& s) {
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(s.amount_factor, 1.0f);
    EXPECT_EQ(s.reference_width, 3840u);
    EXPECT_TRUE(s.transform_flags.vary_scale_y && s.transform_flags.vary_scale_x && s.transform_flags.vary_warp &&
                s.transform_flags.vary_rotation);
    // All five fields compare exactly; the defaults are small whole numbers, which a float holds
    // exactly.
    auto same = [](const states::RangedOption& o, float v, float lo, float hi, float tlo, float thi) {
        return o.value == v && o.min == lo && o.max == hi && o.target_min == tlo && o.target_max == thi;
    };
    EXPECT_TRUE(same(s.amount, 4, 0, 128, 0, 128));
    EXPECT_TRUE(same(s.negative_balance, 0, 0, 100, 0, 1));
    EXPECT_TRUE(same(s.size_balance, 50, 0, 100, 0, 1));
    EXPECT_TRUE(same(s.opacity, 100, 0, 100, 0, 1));
    EXPECT_TRUE(same(s.scale, 50, 0, 100, 0, 2));
    EXPECT_TRUE(same(s.chromaticity, 100, 0, 100, 0, 1));
}

TEST(GateTable, FormatsAreListedAsTheCatalogueGivesThem) {
    const auto& table = gate_bundle_definitions();
    ASSERT_EQ(table.size(), 7u);
    const char* shape_ids[] = {"film_gate_neat_normal", "film_gate_neat_sharp", "film_gate_neat_rounded",
                               "film_gate_empty"};
    const char* shape_names[] = {"Neat Normal", "Neat Sharp", "Neat Rounded", "OFF"};
    // i indexes both table and expected_formats, so the size assertion above also keeps the
    // expected array in range.
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(expected_formats[i].id);
        const auto& d = table[i];
        const auto& e = expected_formats[i];
        EXPECT_EQ(d.id, e.id);
        EXPECT_EQ(d.caption, e.caption);
        EXPECT_EQ(d.tags, (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(d.aspect, static_cast<float>(e.aspect));
        EXPECT_EQ(d.exposure_offset, e.exposure_offset);
        const auto& g = d.geometry;
        EXPECT_EQ(float(g.size.x), e.width);
        EXPECT_EQ(float(g.size.y), e.height);
        EXPECT_EQ(float(g.top_left.x), e.x0);
        EXPECT_EQ(float(g.top_left.y), e.y0);
        EXPECT_EQ(float(g.bottom_left.x), e.x0);
        EXPECT_EQ(float(g.bottom_left.y), e.y1);
        EXPECT_EQ(float(g.bottom_right.x), e.x1);
        EXPECT_EQ(float(g.bottom_right.y), e.y1);
        EXPECT_EQ(float(g.top_right.x), e.x1);
        EXPECT_EQ(float(g.top_right.y), e.y0);

        ASSERT_EQ(d.gates.size(), 4u);
        for (std::size_t s = 0; s < 4; ++s) {
            const auto& gate = d.gates[s];
            // The format at index 2 spells its sharp shape with a capital S, and the test pins
            // that spelling.
            const std::string id = (i == 2 && s == 1) ? "film_gate_neat_Sharp" : shape_ids[s];
            EXPECT_EQ(gate.state.id, id);
            EXPECT_EQ(gate.state.name, shape_names[s]);
            EXPECT_EQ(gate.value, e.values[s]);
            EXPECT_TRUE(gate.left && gate.right);
            ASSERT_NE(gate.images, nullptr);
            // The empty shape has one image, and every other shape has ten.
            EXPECT_EQ(gate.images->size(), s == 3 ? 1u : 10u);
            expect_default_layer_state(gate.state);
        }
        ASSERT_EQ(d.perforations.size(), 2u);
        for (const auto& strip : d.perforations) {
            EXPECT_EQ(strip.state.id, e.perforation_id);
            EXPECT_EQ(strip.left, e.left);
            EXPECT_EQ(strip.right, e.right);
            EXPECT_EQ(strip.value, 0.0f);
            ASSERT_NE(strip.images, nullptr);
            EXPECT_EQ(strip.images->size(), 10u);
            expect_default_layer_state(strip.state);
        }
        // Both strips share id and state but point at different image lists.
        EXPECT_NE(d.perforations[0].images, d.perforations[1].images) << "negative and positive strips differ";
    }
}

TEST(GateTable, GeometriesAndPerforationPresets) {
    const auto& geometries = gate_geometries();
    // The seven format geometries come in table order, then a spare eighth: a 4096 x 4096 frame, a
    // size none of the formats has.
    ASSERT_EQ(geometries.size(), 8u);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(float(geometries[i].top_left.x), expected_formats[i].x0);
    const auto& spare = geometries[7];
    EXPECT_EQ(float(spare.size.x), 4096.0f);
    EXPECT_EQ(float(spare.size.y), 4096.0f);
    EXPECT_EQ(float(spare.top_left.x), 700.0f);
    EXPECT_EQ(float(spare.top_right.x), 3450.0f);
    EXPECT_EQ(float(spare.top_left.y), 880.0f);
    EXPECT_EQ(float(spare.bottom_left.y), 3790.0f);

    // There are eight presets: one per format in table order, then a base preset that no format
    // refers to. Two 16mm presets share one name.
    const std::vector<std::pair<std::string, std::string>> presets = {
        {"film_perforations_super_8mm_133", "Film Perforations Super 8mm"},
        {"film_perforations_standard_16mm_137", "Film Perforation Standard 16mm"},
        {"film_perforations_standard_16mm_166", "Film Perforation Ultra 16mm"},
        {"film_perforations_ultra_16mm_185", "Film Perforation Ultra 16mm"},
        {"film_perforations_academy_super_35mm_137", "Film Perforations Academy Super 35mm"},
        {"film_perforations_widescreen_35mm_185", "Film Perforations Widescreen 35mm"},
        {"film_perforations_ultra_panavision_65mm_276", "Film Perforations Ultra Panavision 65mm"},
        {"film_perforations_polaroid_base", "Polaroid Base"},
    };
    ASSERT_EQ(perforation_presets().size(), presets.size());
    for (std::size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(perforation_presets()[i].id, presets[i].first);
        EXPECT_EQ(perforation_presets()[i].name, presets[i].second);
        expect_default_layer_state(perforation_presets()[i]);
    }
}

TEST(GateTable, GateShapesAreLookedUpByExactId) {
    const auto& table = gate_bundle_definitions();
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].id);
        const bool super16 = i == 2;
        // Lookup is case-sensitive, so in each format the other spelling must fail.
        const char* present = super16 ? "film_gate_neat_Sharp" : "film_gate_neat_sharp";
        const char* absent = super16 ? "film_gate_neat_sharp" : "film_gate_neat_Sharp";
        EXPECT_EQ(&table[i].get_gate(present), &table[i].gates[1]);
        try {
            table[i].get_gate(absent);
            ADD_FAILURE() << "no error for " << absent;
        } catch (const gate_not_found& e) {
            // Both the error code and the exact message are pinned; the message ends in ": " with
            // nothing after it.
            EXPECT_EQ(e.error().value(), 602);
            EXPECT_EQ(std::string(e.what()), std::string("Quenatix error: Gate ") + absent + " not found: ");
        }
        const auto& off = table[i].get_gate("film_gate_empty");
        EXPECT_EQ(off.state.name, "OFF");
        EXPECT_EQ(off.images->size(), 1u);
        // a runtime error to callers that know nothing of the gate table
        EXPECT_THROW(table[i].get_gate(""), std::runtime_error);
    }
}

// Only width and height are set; every other field keeps TextureDesc's default.
TextureDesc desc(std::uint64_t width, std::uint64_t height) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    return d;
}

// The same arithmetic written out independently, in double.
double reference_fit(double w, double h, double rw, double win_w, double win_h, double cx, double cy) {
    // r scales the reference frame to the picture. base is the larger of the width and height
    // ratios between the picture and the scaled window. A window off the centre is then enlarged
    // by 1 plus the square root of its larger centre offset.
    const double r = w / rw;
    const double base = std::max(w / (win_w * r), h / (win_h * r));
    return base * std::max(1 + std::sqrt(std::fabs(cx - 0.5)), 1 + std::sqrt(std::fabs(cy - 0.5)));
}

TEST(GateTable, FitScaleOfSuper8ForFullHd) {
    const auto& super8 = gate_bundle_definitions()[0];
    const auto window = super8.geometry.window_size();
    // The window is x1 - x0 = 3640 - 780 wide and y1 - y0 = 2204 - 50 high.
    EXPECT_EQ(float(window.x), 2860.0f);
    EXPECT_EQ(float(window.y), 2154.0f);
    const auto centre = super8.geometry.center();
    // Across, (780 + 3640) / 2 / 4096 = 2210 / 4096 ≈ 0.53955; down, (50 + 2204) / 2 / 2254 is
    // exactly 0.5.
    EXPECT_NEAR(float(centre.x), 0.53955f, 1e-5);
    EXPECT_EQ(float(centre.y), 0.5f);
    // r = 1920 / 4096 = 0.46875, so the window scales to about 1340.6 x 1009.7. The ratios are
    // 1.43217 and 1.06963, and the larger one times 1 + sqrt(0.03955) ≈ 1.19887 gives 1.71699.
    EXPECT_NEAR(super8.fit_scale(FrameSize(1920, 1080), desc(4096, 2254)), 1.71699f, 2e-5);
}

TEST(GateTable, FitScaleMatchesAReferenceForEveryFormat) {
    for (const auto& d : gate_bundle_definitions()) {
        // 97 x 61 checks a small odd size, and 4096 x 2160 a larger, wider one.
        for (auto size : {FrameSize(1920, 1080), FrameSize(97, 61), FrameSize(4096, 2160)}) {
            const auto& g = d.geometry;
            const double x0 = g.top_left.x, x1 = g.top_right.x, y0 = g.top_left.y, y1 = g.bottom_left.y;
            const double expected = reference_fit(double(size.width), double(size.height), g.size.x, x1 - x0, y1 - y0,
                                                  (x0 + x1) / 2 / g.size.x, (y0 + y1) / 2 / g.size.y);
            // The reference texture takes the geometry's size as integers, so r is the same in
            // both computations.
            const auto reference = desc(std::uint64_t(float(g.size.x)), std::uint64_t(float(g.size.y)));
            // The tolerance is relative, as fit_scale works in float while the reference works in
            // double.
            EXPECT_NEAR(d.fit_scale(size, reference), expected, expected * 1e-5) << d.id;
        }
    }
}

OverscanBundleDefinition custom_format(float width, float height, float x0, float x1, float y0, float y1) {
    OverscanBundleDefinition d;
    d.id = "custom";
    // Corners go in the order the table uses: size, then top-left, bottom-left, bottom-right,
    // top-right.
    d.geometry = {{width, height}, {x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    return d;
}

TEST(GateTable, CentredWindowGetsNoCorrection) {
    const auto d = custom_format(1000, 500, 100, 900, 50, 450);
    // window 800x400 in a 1000x500 frame: the picture width needs 1000/800 at r = 1
    EXPECT_FLOAT_EQ(d.fit_scale(FrameSize(1000, 500), desc(1000, 500)), 1.25f);
}

TEST(GateTable, DefaultSlidersGiveExactlyOne) {
    // A default-constructed Overscan must give exactly 1 for any picture size; EXPECT_EQ is used,
    // not a tolerance.
    const states::Overscan overscan;
    for (const auto& d : gate_bundle_definitions()) {
        for (auto size : {FrameSize(1920, 1080), FrameSize(97, 61), FrameSize(8000, 200)}) {
            const auto reference = desc(1000, 700);
            EXPECT_EQ(d.scale_factor(overscan, size, reference), 1.0f) << d.id;
            EXPECT_EQ(d.zoom_factor(overscan, size, reference), 1.0f) << d.id;
        }
    }
}

TEST(GateTable, SlidersMapOntoTheFitRange) {
    const auto& super8 = gate_bundle_definitions()[0];
    const FrameSize size(1920, 1080);
    const auto reference = desc(4096, 2254);
    const float fit = super8.fit_scale(size, reference);
    states::Overscan overscan;
    overscan.scale.value = 50;
    overscan.lens_zoom.value = 25;
    // With fit ≈ 1.717, scale 50 gives about 1.3585, and lens zoom 25 gives 1 + (0.5824 - 1) *
    // 0.75 ≈ 0.687.
    EXPECT_FLOAT_EQ(super8.scale_factor(overscan, size, reference), 1 + (fit - 1) * 0.5f);
    // lens zoom reversed: its maximum gives 1, its minimum the smaller of fit and 1 / fit
    EXPECT_FLOAT_EQ(super8.zoom_factor(overscan, size, reference), 1 + (1 / fit - 1) * 0.75f);
    overscan.lens_zoom.value = 0;
    // 1 / 1.717 ≈ 0.5824 is below the fit, so zoom 0 gives the reciprocal.
    EXPECT_FLOAT_EQ(super8.zoom_factor(overscan, size, reference), 1 / fit);
}

TEST(GateTable, ZoomIsOneWhenTheFitIsNotPositive) {
    // corners given the wrong way round: a negative window, so a negative fit
    const auto d = custom_format(1000, 500, 900, 100, 450, 50);
    const FrameSize size(1000, 500);
    // The window is -800 x -400 at r = 1, so base = max(1000 / -800, 500 / -400) = -1.25, while
    // the centre still sits at 0.5.
    ASSERT_LT(d.fit_scale(size, desc(1000, 500)), 0.0f);
    states::Overscan overscan;
    overscan.lens_zoom.value = 0;
    // At zoom 0 a positive fit would give its reciprocal; with a negative fit the factor stays 1.
    EXPECT_EQ(d.zoom_factor(overscan, size, desc(1000, 500)), 1.0f);
}

TEST(GateTable, TextureSizes) {
    const auto& d = gate_bundle_definitions()[1];
    states::Overscan overscan;
    // Format, label and memory flags are set so the test can check that they pass through
    // texture_size unchanged.
    TextureDesc strip = desc(663, 2254);
    strip.pixel_format = TextureDesc::rgba16float;
    strip.label = "strip";
    strip.mem_flags = MemFlags::read_only;
    // a strip takes the picture's height, its width floored
    const TextureDesc fitted = d.texture_size(overscan, FrameSize(1920, 1080), strip, true);
    // 663 * 1080 / 2254 ≈ 317.67, floored to 317.
    EXPECT_EQ(fitted.width, 317u);
    EXPECT_EQ(fitted.height, 1080u);
    EXPECT_EQ(fitted.pixel_format, TextureDesc::rgba16float);
    EXPECT_EQ(fitted.label, "strip");
    EXPECT_EQ(fitted.mem_flags, MemFlags::read_only);

    // a gate at scale 1 takes the picture's width: 1920 / 4096 * 2254 = 1056.56 rows
    const auto gate = desc(4096, 2254);
    const TextureDesc plain = d.texture_size(overscan, FrameSize(1920, 1080), gate, false);
    EXPECT_EQ(plain.width, 1920u);
    // 1056.56 is floored to 1056, the same flooring as the strip.
    EXPECT_EQ(plain.height, 1056u);

    // At full scale both sides grow by the same factor s before they are floored.
    overscan.scale.value = 100;
    const float s = d.scale_factor(overscan, FrameSize(1920, 1080), gate);
    const TextureDesc scaled = d.texture_size(overscan, FrameSize(1920, 1080), gate, false);
    EXPECT_EQ(scaled.width, std::uint64_t(std::floor(s * 1920.0f)));
    EXPECT_EQ(scaled.height, std::uint64_t(std::floor(1920.0f / 4096.0f * 2254.0f * s)));
    EXPECT_GT(scaled.width, 1920u);
}

} // namespace
} // namespace quenatix
