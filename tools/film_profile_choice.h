#pragma once
// What the film profile page's choice offers after a refill from the film store, and the value it is
// set to.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/stored_profiles.h"

namespace quenatix::ofx {

// The one option of an empty store, pointing at the profile download.
inline constexpr char update_profiles_id[] = "update_profiles";
inline constexpr char update_profiles_label[] = "Update Profiles";
inline constexpr char update_profiles_hint[] = "Check updates to download profiles";

struct FilmChoice {
    // the store lists no profile: the choice is disabled and the download button shown
    bool store_empty = false;
    // value and label of every option, in order
    std::vector<std::pair<std::string, std::string>> options;
    std::string default_id;
    // set (after its keys are removed) when the value names a listed profile; else left as it is
    std::optional<std::string> value;
};

// `default_id` is the page's default profile id: looked up in the store while it is empty and kept
// once found. `current` is the choice's value at the refill's time.
FilmChoice plan_film_choice(StoredProfiles& store, std::string& default_id, const std::string& current);

} // namespace quenatix::ofx
