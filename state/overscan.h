#pragma once
// Film-gate overscan frame record, under a lock.
#include <cstdint>
#include <mutex>
#include <string>

#include "state/ranged_option.h"

namespace quenatix::states {

struct Overscan {
    static constexpr const char* default_id = "film_gates_academy_super_35mm_137";

    bool present = true;
    bool enabled = false;
    std::string id = default_id;
    std::string gate_shape_id = "film_gate_neat_normal";
    // The overscan code maps scale and lens_zoom with target ranges of its own.
    RangedOption scale{0.0f, 0.0f, 100.0f, 1.0f, 2.0f};
    RangedOption gate_defocus{0.0f, 0.0f, 100.0f, 0.0f, 25.0f};
    RangedOption lens_zoom{100.0f, 0.0f, 100.0f, 1.0f, 0.5f};
    RangedOption offset_x{0.0f, -100.0f, 100.0f, -0.5f, 0.5f};
    RangedOption offset_y{0.0f, -100.0f, 100.0f, -0.5f, 0.5f};
    float exposure = 0.0f;
    bool static_gate = true;
    std::int32_t perforation_mode = 0; // 0 negative, 1 positive, 2 off
    std::int32_t film_orientation = 0; // 0 vertical, 1 horizontal
    bool flip = false;
    // never copied
    mutable std::recursive_mutex lock;

    // Takes the default format's id from the gate repository when it holds it.
    Overscan();
    Overscan(const Overscan& other);
    // Locks both records together, so two records assigned to each other at once cannot deadlock.
    Overscan& operator=(const Overscan& other);
    ~Overscan() = default;

    // Whether the gate images built for `other` serve this record too: compares the gate
    // and the slider values, not `present`, `enabled` or the slider ranges. Takes no lock.
    bool operator==(const Overscan& other) const;
    bool operator!=(const Overscan& other) const { return !(*this == other); }

private:
    struct NoLookup {};
    explicit Overscan(NoLookup) {}
};

template <class Archive> void save(Archive& archive, const Overscan& record, std::uint32_t version);
template <class Archive> void load(Archive& archive, Overscan& record, std::uint32_t version);

} // namespace quenatix::states
