/*
 * Holds the settings records of the film tool's negative profile and of the film-expand tool, with
 * their defaults. The print record also reuses FilmProfile as its print medium. The versioned save
 * and load templates declared at the end are defined elsewhere and take the record's saved
 * version.
 */
#pragma once
// Film profile (negative film and print medium) and film expand records.
#include <cstdint>

#include "state/clut_file.h"
#include "state/ranged_option.h"

namespace quenatix::states {

struct FilmProfile {
    bool present = true;
    bool enabled = true;
    bool compensate_paper = false;
    float iso_index = 0.0f;
    // not saved
    RangedOption opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    // This is the only default that print_media_defaults changes, so the print medium starts with
    // compression off while the negative profile starts with it on.
    bool compression_enabled = true;
    RangedOption compression_impact{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    // Unlike the other fields, this one is a nested CLutFile record rather than a plain value or
    // slider.
    CLutFile profile;

    // The print record's medium: the same defaults without compression.
    static FilmProfile print_media_defaults() {
        FilmProfile media;
        media.compression_enabled = false;
        return media;
    }
};

struct Expand {
    struct Value {
        std::int32_t mode = 0; // QNTX_BlendingMode, QNTX_Normal
        float impact = 1.0f;
    };
    struct Clipping {
        float low = 0.001f;
        float high = 0.001f;
    };

    bool present = true;
    bool enabled = true;
    bool auto_enabled = false;
    Cut blacks{0.0f, -20.0f, 30.0f};
    Cut whites{100.0f, 30.0f, 120.0f};
    Value value;
    Clipping clipping;
};

template <class Archive> void save(Archive& archive, const FilmProfile& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, FilmProfile& record, std::uint32_t version);
template <class Archive> void save(Archive& archive, const Expand& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Expand& record, std::uint32_t version);
// Clipping has a save/load pair of its own with no version argument, unlike the two outer records.
template <class Archive> void save(Archive& archive, const Expand::Clipping& clipping);
template <class Archive> void load(Archive& archive, Expand::Clipping& clipping);

} // namespace quenatix::states
