/*
 * Declares the settings records of the output stage and its false-colour and clipping overlays, of
 * the LUT export, of film compression, and of the blur and colour-chart tools. Save and load
 * templates are declared only for the first five of these. Output nests the two overlay records.
 * Export splits its fields into an options part and per-effect inclusion flags.
 */
#pragma once
// Output, LUT export, film compression, blur and colour-chart records.
#include <cstdint>

#include "state/ranged_option.h"

namespace quenatix::states {

struct FalseColors {
    bool present = true;
    bool enabled = false;
    // This field is saved only by files of version 2 or later, so loading an older file leaves it
    // as it was.
    bool scale_enabled = true;
};

struct ClippingColors {
    bool present = true;
    bool enabled = false;
    // luminance thresholds of the clipping kernel; not saved
    float low = 5.0f / 255.0f;
    float high = 250.0f / 255.0f;
};

// Has `present` but no `enabled`.
struct Output {
    bool present = true;
    bool space_active = true;
    FalseColors false_colors;
    ClippingColors clipping_colors;
    RangedOption opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

// Read by the LUT-export application only; saved flat under "options.*" and "enabled.*".
struct Export {
    struct Options {
        std::int32_t resolution = 1; // 0 Small (17x17x17), 1 Normal (33x33x33)
    };
    // Grain through camera_profile are saved in every version; film_damage, film_compression and
    // developer are saved from version 3, and overscan from version 4.
    struct Enabled {
        // Only camera_profile, film_compression and developer start true.
        bool grain = false;
        bool bloom = false;
        bool halation = false;
        bool vignette = false;
        bool film_damage = false;
        bool auto_expand = false;
        bool film_breath = false;
        bool gate_weave = false;
        bool overscan = false;
        bool camera_profile = true;
        bool film_compression = true;
        bool developer = true;
    };
    Options options;
    Enabled enabled;
};

struct FilmCompression {
    bool present = true;
    bool enabled = false;
    RangedOption impact{60.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    Cut white_point{100.0f, 50.0f, 120.0f};
    // Unlike its neighbours, range's target range stops at 0.9 rather than 1.
    RangedOption range{30.0f, 0.0f, 100.0f, 0.0f, 0.9f};
    RangedOption color_density{50.0f, 0.0f, 100.0f, 0.0f, 1.0f};
};

// Never saved.
struct Blur {
    // present starts false here and in ColorChecker, while the other records in this file start
    // with it true.
    bool present = false;
    bool enabled = false;
    bool legacy = false;
    bool gang = true;
    RangedOption red_radius{4.0f, 0.0f, 120.0f, 0.0f, 1.0f};
    RangedOption green_radius{4.0f, 0.0f, 120.0f, 0.0f, 1.0f};
    RangedOption blue_radius{4.0f, 0.0f, 120.0f, 0.0f, 1.0f};
};

// Never saved.
struct ColorChecker {
    bool present = false;
    bool enabled = false;
    std::int32_t chart_type = 0; // index into ColorChartNames
};

template <class Archive> void save(Archive& archive, const FalseColors& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, FalseColors& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const ClippingColors& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, ClippingColors& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const Output& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Output& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const Export& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Export& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const FilmCompression& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, FilmCompression& record, std::uint32_t version);

} // namespace quenatix::states
