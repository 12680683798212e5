/*
 * Declares the film-print tool's settings record, the colour-head and split-toning records it
 * nests, and their save and load templates. The print medium is a FilmProfile built by
 * print_media_defaults. It therefore shares the negative profile's fields and defaults, except
 * that compression starts off.
 */
#pragma once
// The film-print tool: print medium, exposure and contrast model, colour head and split toning.
#include <cstdint>

#include "state/film_profile.h"
#include "state/ranged_option.h"

namespace quenatix::states {

struct ColorHead {
    struct Blending {
        std::int32_t mode = 0; // QNTX_BlendingMode; carried, not read by the kernel
        RangedOption opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    };

    bool present = true;
    bool enabled = false;
    // The three colour sliders run from -50 to 50, with targets from -1 to 1; the default 0 is the
    // middle of the slider.
    RangedOption yellow{0.0f, -50.0f, 50.0f, -1.0f, 1.0f};
    RangedOption magenta{0.0f, -50.0f, 50.0f, -1.0f, 1.0f};
    RangedOption cyan{0.0f, -50.0f, 50.0f, -1.0f, 1.0f};
    RangedOption preserve_exposure{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    Blending blending;
    bool preserve_density = false;
    bool colors_gang = false;
};

struct SplitToning {
    bool enabled = false;
    // The midtones target range of plus or minus 0.65 is narrower than the plus or minus 0.8 of
    // shadows and highlights.
    RangedOption shadows{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};
    RangedOption midtones{0.0f, -100.0f, 100.0f, -0.65f, 0.65f};
    RangedOption highlights{0.0f, -100.0f, 100.0f, -0.8f, 0.8f};
};

struct Print {
    bool present = true;
    bool enabled = true;
    bool cineon_print_space = false;
    // This field is initialised from the factory function rather than from FilmProfile's member
    // defaults, so the medium starts with compression_enabled false.
    FilmProfile print_media = FilmProfile::print_media_defaults();
    float print_density = 4.0f;
    float exposure = 0.0f;
    RangedOption tonal_contrast{0.0f, -50.0f, 50.0f, -0.5f, 0.5f};
    RangedOption color_density{0.0f, -100.0f, 100.0f, -1.0f, 1.0f};
    RangedOption saturation{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    bool print_film_emulation = false;
    std::int32_t print_model = 200; // QNTX_NormalPrintModel; QNTX_ContrastPrintModel is 100
    ColorHead color_head;
    SplitToning toning;
};

template <class Archive> void save(Archive& archive, const Print& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Print& record, std::uint32_t version);
// ColorHead and its nested Blending each have their own versioned save/load pair, separate from
// the Print record's pair.
template <class Archive> void save(Archive& archive, const ColorHead& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, ColorHead& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const ColorHead::Blending& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, ColorHead::Blending& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const SplitToning& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, SplitToning& record, std::uint32_t version);

} // namespace quenatix::states
