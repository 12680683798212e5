#pragma once
// The built-in damage kinds: their default settings, image sets and tags.
#include <cstdint>
#include <vector>

#include "overscan/damage_images.h"
#include "state/patch_state.h"

namespace quenatix {

struct DamageKindDefinition {
    states::PatchState preset;
    // Static list, shared.
    const EncodedImageList* images = nullptr;
    std::vector<std::int32_t> tags;
};

// Dust, Hairs, Scratches.
const std::vector<states::PatchState>& damage_presets();
const std::vector<DamageKindDefinition>& damage_kind_definitions();

// The most images one area group of a built-in kind may hold.
constexpr std::uint64_t patch_group_limit = 512;

} // namespace quenatix
