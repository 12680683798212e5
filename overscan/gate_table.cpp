/*
 * Builds the seven built-in film formats from the gate_formats figures and answers the geometry
 * questions the overscan step asks of one format. Three lazily built static tables depend on each
 * other: gate_bundle_definitions reads gate_geometries and perforation_presets, and it points
 * every layer at the static image lists, so each copy of a definition shares those lists. A
 * namespace-scope initialiser forces the definitions to be built at load. fit_scale underlies
 * scale_factor and zoom_factor, and through scale_factor it also underlies texture_size.
 */
#include "overscan/gate_table.h"

#include <cmath>
#include <stdexcept>

#include "gpu/base/error.h"
#include "gpu/texture.h"
#include "overscan/gate_errors.h"
#include "overscan/gate_formats.h"
#include "state/overscan.h"
#include "state/ranged_option.h"

namespace quenatix {

namespace gf = gate_formats;

FrameSize::FrameSize(const TextureDesc& desc) : width(desc.width), height(desc.height) {}

math::float2 GateGeometry::center() const {
    // Worked example, default format: window x 620..3490 and y 50..2204 in a 4096x2254 frame give
    // the centre (2055 / 4096, 1127 / 2254) ≈ (0.502, 0.5).
    return {(top_left.x + top_right.x) * 0.5f / size.x, (top_left.y + bottom_left.y) * 0.5f / size.y};
}

math::float2 GateGeometry::window_size() const {
    return {top_right.x - top_left.x, bottom_left.y - top_left.y};
}

// A linear search that compares the id exactly, so Super 16mm's sharp shape is found only under
// its capital-S id.
const GateLayerDefinition& OverscanBundleDefinition::get_gate(const std::string& shape_id) const {
    for (const auto& gate : gates) {
        if (gate.state.id == shape_id) return gate;
    }
    throw gate_not_found(Error(error_codes::not_found, format_error_message("Gate %s not found: ", shape_id.c_str())));
}

// r converts reference pixels to picture pixels. by_width and by_height are how much the converted
// window must grow to cover the picture in each direction, and the larger one wins. Example:
// reference 4096 wide, picture 4096x2160, default window 2870x2154. That gives r = 1, by_width ≈
// 1.427, by_height ≈ 1.003, base ≈ 1.427.
float OverscanBundleDefinition::fit_scale(const FrameSize& size, const TextureDesc& reference) const {
    const float width = static_cast<float>(size.width);
    const float height = static_cast<float>(size.height);
    const float r = width / static_cast<float>(reference.width);
    const math::float2 window = geometry.window_size();
    const float by_width = width / (window.x * r);
    const float by_height = height / (window.y * r);
    const float base = by_height > by_width ? by_height : by_width;
    // An off-centre window needs more scale to keep the picture covered on its far side.
    const math::float2 c = geometry.center();
    // The square root makes even a small offset count: the default window's x offset of about
    // 0.0017 gives dx ≈ 1.041, so the example above returns about 1.427 × 1.041 ≈ 1.486.
    const float dx = 1.0f + std::sqrt(std::fabs(c.x - 0.5f));
    const float dy = 1.0f + std::sqrt(std::fabs(c.y - 0.5f));
    return base * (dy > dx ? dy : dx);
}

float OverscanBundleDefinition::scale_factor(const states::Overscan& overscan, const FrameSize& size,
                                             const TextureDesc& reference) const {
    // The slider's value and range plus a target of 1 to fit_scale; map_ranged_value does the
    // mapping.
    const states::RangedOption option{overscan.scale.value, overscan.scale.min, overscan.scale.max, 1.0f,
                                      fit_scale(size, reference)};
    return states::map_ranged_value(option, false);
}

float OverscanBundleDefinition::zoom_factor(const states::Overscan& overscan, const FrameSize& size,
                                            const TextureDesc& reference) const {
    // t is the fit scale's reciprocal folded to at most 1, i.e. min(f, 1 / f). A zero or negative
    // fit leaves t at 1, so both ends of the target are 1.
    const float f = fit_scale(size, reference);
    float t = 1.0f;
    if (f > 0.0f) {
        t = 1.0f / f;
        if (t > 1.0f) t = 1.0f / t;
    }
    const states::RangedOption option{overscan.lens_zoom.value, overscan.lens_zoom.min, overscan.lens_zoom.max, 1.0f,
                                      t};
    // The true flag selects the reversed mapping that the declaration describes.
    return states::map_ranged_value(option, true);
}

TextureDesc OverscanBundleDefinition::texture_size(const states::Overscan& overscan, const FrameSize& size,
                                                   const TextureDesc& reference, bool fit_height) const {
    // Copying reference keeps every field other than width and height as the reference has it.
    TextureDesc result = reference;
    const float width = static_cast<float>(size.width);
    const float height = static_cast<float>(size.height);
    const float ref_width = static_cast<float>(reference.width);
    const float ref_height = static_cast<float>(reference.height);
    if (fit_height) {
        // For a strip the height is the picture's and the width scales by the same ratio. Example:
        // a 663x2254 strip for a picture 2160 high gives floor(2160 / 2254 × 663) = 635.
        result.width = static_cast<std::uint64_t>(std::floor((height / ref_height) * ref_width));
        result.height = size.height;
    } else {
        // Width is s times the picture width. Height is the reference height rescaled by picture
        // width over reference width, then by s, so the reference aspect holds. floor truncates
        // both sizes.
        const float s = scale_factor(overscan, size, reference);
        result.height = static_cast<std::uint64_t>(std::floor((width / ref_width) * ref_height * s));
        result.width = static_cast<std::uint64_t>(std::floor(s * width));
    }
    return result;
}

namespace {

GateGeometry make_geometry(float width, float height, float x0, float x1, float y0, float y1) {
    // Corners go in field order: top_left, bottom_left, bottom_right, top_right. y grows downward,
    // so y0 is the top of the window.
    return {{width, height}, {x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

states::PatchState named_state(const char* id, const char* name) {
    states::PatchState state;
    state.id = id;
    state.name = name;
    return state;
}

std::vector<GateGeometry> build_geometries() {
    std::vector<GateGeometry> result;
    for (const auto& f : gf::formats) {
        result.push_back(make_geometry(float(f.width), float(f.height), float(f.x0), float(f.x1), float(f.y0),
                                       float(f.y1)));
    }
    // a square frame that no format uses
    result.push_back(make_geometry(4096, 4096, 700, 3450, 880, 3790));
    return result;
}

std::vector<states::PatchState> build_perforation_presets() {
    return {
        named_state("film_perforations_super_8mm_133", "Film Perforations Super 8mm"),
        named_state("film_perforations_standard_16mm_137", "Film Perforation Standard 16mm"),
        named_state("film_perforations_standard_16mm_166", "Film Perforation Ultra 16mm"),
        named_state("film_perforations_ultra_16mm_185", "Film Perforation Ultra 16mm"),
        named_state("film_perforations_academy_super_35mm_137", "Film Perforations Academy Super 35mm"),
        named_state("film_perforations_widescreen_35mm_185", "Film Perforations Widescreen 35mm"),
        named_state("film_perforations_ultra_panavision_65mm_276", "Film Perforations Ultra Panavision 65mm"),
        named_state("film_perforations_polaroid_base", "Polaroid Base"),
    };
}

// Calls the other two tables, so their statics are built first. Each format gets tags {0, 1} and
// its four shapes with left and right set. It also gets two strip layers that share the record of
// the format's perforation preset and take their sides from the spec.
std::vector<OverscanBundleDefinition> build_definitions() {
    const auto& geometries = gate_geometries();
    const auto& presets = perforation_presets();
    std::vector<OverscanBundleDefinition> result;
    for (std::size_t i = 0; i < gf::format_count; ++i) {
        const auto& f = gf::formats[i];
        OverscanBundleDefinition d;
        d.id = f.id;
        d.caption = f.caption;
        d.tags = {0, 1};
        d.aspect = f.aspect;
        d.geometry = geometries[i];
        for (std::size_t s = 0; s < gf::shape_count; ++s) {
            GateLayerDefinition gate;
            // Only Super 16mm's Neat Sharp takes the capital-S id; its caption stays the shared
            // one.
            const bool capital_sharp = i == gf::super_16mm && s == 1;
            gate.state = named_state(capital_sharp ? gf::super_16mm_sharp_id : gf::shape_ids[s], gf::shape_captions[s]);
            gate.images = &gate_shape_images(i, s);
            gate.left = true;
            gate.right = true;
            gate.value = f.shape_values[s];
            d.gates.push_back(gate);
        }
        for (std::size_t set = 0; set < perforation_set_count; ++set) {
            GateLayerDefinition strip;
            strip.state = presets[f.perforation_preset];
            strip.images = &perforation_images(i, set);
            strip.left = f.strips_left;
            strip.right = f.strips_right;
            strip.value = 0.0f;
            d.perforations.push_back(strip);
        }
        d.exposure_offset = f.exposure_offset;
        result.push_back(std::move(d));
    }
    return result;
}

} // namespace

const std::vector<GateGeometry>& gate_geometries() {
    // Each table is a function-local static: built once on its first call, with initialisation
    // guarded by the language.
    static const std::vector<GateGeometry> geometries = build_geometries();
    return geometries;
}

const std::vector<states::PatchState>& perforation_presets() {
    static const std::vector<states::PatchState> presets = build_perforation_presets();
    return presets;
}

const std::vector<OverscanBundleDefinition>& gate_bundle_definitions() {
    static const std::vector<OverscanBundleDefinition> definitions = build_definitions();
    return definitions;
}

namespace {
// Built while the library loads, like the other built-in tables.
[[maybe_unused]] const bool table_built = (gate_bundle_definitions(), true);
} // namespace

} // namespace quenatix
