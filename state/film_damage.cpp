/*
 * Builds, copies and updates the film-damage record. The default constructor fills damage_types
 * from the patch repository. Copying and assignment take the other record's fields, not its mutex,
 * while both locks are held, and reads and updates of the list go through the recursive mutex.
 */
#include "state/film_damage.h"

#include "overscan/patch_repository.h"

namespace quenatix::states {

FilmDamage::FilmDamage() {
    const patch_repo& repository = get_patch_repository();
    // A listed hash whose find yields nothing is skipped, so the list may hold fewer entries than
    // the repository lists.
    for (std::uint64_t hash : repository.list({})) {
        if (auto bundle = repository.find(hash)) {
            damage_types.push_back(bundle->get_state());
        }
    }
}

// Does not consult the repository: the list comes from the source.
FilmDamage::FilmDamage(const FilmDamage& other) : FilmDamage(NoDamageTypes{}) { *this = other; }

FilmDamage& FilmDamage::operator=(const FilmDamage& other) {
    // Returning before locking keeps the copy from taking the same mutex twice.
    if (this == &other) {
        return *this;
    }
    std::scoped_lock guard(lock, other.lock);
    present = other.present;
    enabled = other.enabled;
    period = other.period;
    length = other.length;
    period_jitter = other.period_jitter;
    amount_jitter = other.amount_jitter;
    freeze = other.freeze;
    opacity = other.opacity;
    chromaticity = other.chromaticity;
    total_amount = other.total_amount;
    damage_types = other.damage_types;
    return *this;
}

std::vector<PatchState> FilmDamage::get_damage_types() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return damage_types;
}

void FilmDamage::update_damage_type(const PatchState& state) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (PatchState& existing : damage_types) {
        if (existing.id == state.id) {
            existing = state;
            return;
        }
    }
    damage_types.push_back(state);
}

} // namespace quenatix::states
