#pragma once
// Film-damage tool record: global sliders and one PatchState per damage kind, under a lock.
#include <cstdint>
#include <mutex>
#include <vector>

#include "state/patch_state.h"
#include "state/ranged_option.h"

namespace quenatix::states {

struct FilmDamage {
    bool present = true;
    bool enabled = false;
    std::int32_t period = 1;
    std::int32_t length = 120;
    bool period_jitter = true;
    bool amount_jitter = true;
    bool freeze = false;
    RangedOption opacity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption chromaticity{100.0f, 0.0f, 100.0f, 0.0f, 1.0f};
    RangedOption total_amount{0.0f, -50.0f, 50.0f, 0.5f, 1.5f};
    // guarded by `lock` while another thread may update it
    std::vector<PatchState> damage_types;
    // never copied
    mutable std::recursive_mutex lock;

    // One damage type per kind of the patch repository, in its order.
    FilmDamage();
    FilmDamage(const FilmDamage& other);
    // Locks both records together, so two records assigned to each other at once cannot deadlock.
    FilmDamage& operator=(const FilmDamage& other);
    ~FilmDamage() = default;

    // A snapshot of the list, taken under the lock.
    std::vector<PatchState> get_damage_types() const;
    // Replaces the first type with the same id, or appends a new one.
    void update_damage_type(const PatchState& state);

private:
    struct NoDamageTypes {};
    explicit FilmDamage(NoDamageTypes) {}
};

template <class Archive> void save(Archive& archive, const FilmDamage& record, std::uint32_t version);
// A file without "period_jitter" leaves it false.
template <class Archive> void load(Archive& archive, FilmDamage& record, std::uint32_t version);

} // namespace quenatix::states
