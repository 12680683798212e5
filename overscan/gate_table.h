#pragma once
// The built-in film formats: frame and picture window, gate shapes and perforation strips.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/math/vector.h"
#include "overscan/gate_images.h"
#include "state/patch_state.h"

namespace quenatix {

struct TextureDesc;
namespace states {
struct Overscan;
}

// Frame size and the picture window's corners, in pixels of the format's images (y downward).
struct GateGeometry {
    math::float2 size;
    math::float2 top_left;
    math::float2 bottom_left;
    math::float2 bottom_right;
    math::float2 top_right;

    // Window centre as a fraction of the frame.
    math::float2 center() const;
    // Window width and height in pixels.
    math::float2 window_size() const;
};

// One gate shape or one set of perforation strips.
struct GateLayerDefinition {
    states::PatchState state;
    // Static list, shared by every copy of the layer.
    const GateImageList* images = nullptr;
    bool left = true;
    bool right = true;
    float value = 0.0f;
};

// A width and a height, the picture size the geometry operations fit the frame to.
struct FrameSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;

    FrameSize() = default;
    FrameSize(std::uint64_t w, std::uint64_t h) : width(w), height(h) {}
    FrameSize(const TextureDesc& desc);
};

// One film format.
struct OverscanBundleDefinition {
    std::string id;
    std::string caption;
    std::vector<std::int32_t> tags;
    float aspect = 0.0f;
    GateGeometry geometry;
    std::vector<GateLayerDefinition> gates;
    std::vector<GateLayerDefinition> perforations;
    float exposure_offset = 0.0f;

    // The shape with exactly this id; throws std::runtime_error carrying an Error 602 message.
    const GateLayerDefinition& get_gate(const std::string& id) const;

    // Scale at which the window covers the picture both ways, enlarged for an off-centre window.
    float fit_scale(const FrameSize& size, const TextureDesc& reference) const;
    // The overscan scale slider mapped onto [1, fit_scale].
    float scale_factor(const states::Overscan& overscan, const FrameSize& size, const TextureDesc& reference) const;
    // The lens zoom slider mapped (reversed) onto [min(fit, 1 / fit), 1].
    float zoom_factor(const states::Overscan& overscan, const FrameSize& size, const TextureDesc& reference) const;
    // Size for resampling an image described by `reference` to a picture of `size`: the picture's
    // height for a strip (fit_height), else scale_factor times the picture's width.
    TextureDesc texture_size(const states::Overscan& overscan, const FrameSize& size, const TextureDesc& reference,
                             bool fit_height) const;
};

// Seven geometries of the formats in table order and one spare square frame.
const std::vector<GateGeometry>& gate_geometries();
// The perforation layers' records, eight in table order.
const std::vector<states::PatchState>& perforation_presets();
// The seven formats in table order.
const std::vector<OverscanBundleDefinition>& gate_bundle_definitions();

} // namespace quenatix
