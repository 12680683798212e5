/*
 * Plans the film profile choice from the store: an empty store yields only the update-profiles
 * option as its default, and otherwise every id that find resolves becomes an option, in the order
 * ids returns.
 */
#include "tools/film_profile_choice.h"

#include "state/global_settings.h"

namespace quenatix::ofx {

FilmChoice plan_film_choice(StoredProfiles& store, std::string& default_id, const std::string& current) {
    FilmChoice choice;
    const std::vector<std::string> ids = store.ids();
    if (ids.empty()) {
        choice.store_empty = true;
        choice.options.emplace_back(update_profiles_id, update_profiles_label);
        choice.default_id = update_profiles_id;
        return choice;
    }
    // The default film profile is looked up only while default_id is empty; a failed lookup leaves
    // it empty, so the next refill tries again.
    if (default_id.empty()) {
        Result<platform::film::ProfileInfo> record = store.find(default_film_profile_id);
        if (record) default_id = record->id;
    }
    for (const std::string& id : ids) {
        Result<platform::film::ProfileInfo> record = store.find(id);
        if (record) choice.options.emplace_back(record->id, record->caption);
    }
    choice.default_id = default_id;
    // The value is current, or default_id when current is empty, and is set only when the store
    // finds it and ordered_index is non-negative; otherwise it stays unset.
    const std::string& wanted = current.empty() ? default_id : current;
    Result<platform::film::ProfileInfo> record = store.find(wanted);
    if (record && store.ordered_index(record.value()) >= 0) choice.value = record->id;
    return choice;
}

} // namespace quenatix::ofx
