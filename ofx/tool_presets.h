#pragma once
// Tool preset files: read-only JSON lists of named presets installed with the plug-in, one folder per
// tool, read once per process (per installation folder) into a repository of copies.
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include <cereal/cereal.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "gpu/base/error.h"
#include "gpu/base/hash.h"
#include "state/serialization.h"

namespace quenatix::states {

// Tool name (the preset folder and the list's default name) and group (the file-name group and the
// file's root member) of each preset page.
inline constexpr char BloomProfileName[] = "bloom";
inline constexpr char BloomProfileGroup[] = "film";
inline constexpr char FilmBreathProfileName[] = "film_breath";
inline constexpr char FilmBreathProfileGroup[] = "film";
inline constexpr char FilmDamageProfileName[] = "damage";
inline constexpr char FilmDamageProfileGroup[] = "dirt";
inline constexpr char GateWeaveProfileName[] = "gate_weave";
inline constexpr char GateWeaveProfileGroup[] = "film";
inline constexpr char GrainProfileName[] = "grain";
inline constexpr char GrainProfileGroup[] = "film";

} // namespace quenatix::states

namespace quenatix::states::detail {

template <class T>
struct ProfileItem {
    std::string name;
    std::string id;
    T profile;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("name", name), cereal::make_nvp("id", id), cereal::make_nvp("profile", profile));
    }
};

template <class Item, const char* Name, const char* Group>
struct ProfileList {
    using item_type = Item;
    static constexpr const char* tool_name = Name;
    static constexpr const char* tool_group = Group;

    std::int32_t revision = 1;
    std::string name = Name;
    std::string group_name = Group;
    std::string default_id;
    std::vector<Item> profiles;
    // hash of an item's id -> position of the first item with that id; never saved
    std::map<std::uint64_t, std::size_t> index;

    template <class Archive>
    void serialize(Archive& archive, std::uint32_t /*version*/) {
        archive(cereal::make_nvp("name", name), cereal::make_nvp("group_name", group_name),
                cereal::make_nvp("revision", revision), cereal::make_nvp("default_id", default_id),
                cereal::make_nvp("profiles", profiles));
        rebuild_index();
    }

    // The first preset of that id in file order, so that the selector and the render agree when ids repeat.
    void rebuild_index() {
        index.clear();
        for (std::size_t i = 0; i < profiles.size(); ++i) index.emplace(fnv1a(profiles[i].id), i);
    }

    // A copy of the first preset with that id; 602 with an empty message when there is none.
    Result<Item> find_item(const std::string& id) const {
        const auto found = index.find(fnv1a(id));
        if (found != index.end() && found->second < profiles.size() && profiles[found->second].id == id)
            return profiles[found->second];
        if (found != index.end()) {
            // another id with the same hash came first
            for (const Item& item : profiles)
                if (item.id == id) return item;
        }
        return make_unexpected(Error(error_codes::not_found));
    }
};

inline constexpr char HalationProfileName[] = "halation";
inline constexpr char HalationProfileGroup[] = "film";

using HalationProfileItem = ProfileItem<Halation>;
using HalationProfileList = ProfileList<HalationProfileItem, HalationProfileName, HalationProfileGroup>;
using BloomProfileItem = ProfileItem<Bloom>;
using BloomProfileList = ProfileList<BloomProfileItem, BloomProfileName, BloomProfileGroup>;
using FilmBreathProfileItem = ProfileItem<FilmBreath>;
using FilmBreathProfileList = ProfileList<FilmBreathProfileItem, FilmBreathProfileName, FilmBreathProfileGroup>;
using FilmDamageProfileItem = ProfileItem<FilmDamage>;
using FilmDamageProfileList = ProfileList<FilmDamageProfileItem, FilmDamageProfileName, FilmDamageProfileGroup>;
using GateWeaveProfileItem = ProfileItem<GateWeave>;
using GateWeaveProfileList = ProfileList<GateWeaveProfileItem, GateWeaveProfileName, GateWeaveProfileGroup>;
using GrainProfileItem = ProfileItem<Grain>;
using GrainProfileList = ProfileList<GrainProfileItem, GrainProfileName, GrainProfileGroup>;

} // namespace quenatix::states::detail

CEREAL_CLASS_VERSION(quenatix::states::detail::HalationProfileItem, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::HalationProfileList, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::BloomProfileItem, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::BloomProfileList, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::FilmBreathProfileItem, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::FilmBreathProfileList, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::FilmDamageProfileItem, 3)
CEREAL_CLASS_VERSION(quenatix::states::detail::FilmDamageProfileList, 3)
CEREAL_CLASS_VERSION(quenatix::states::detail::GateWeaveProfileItem, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::GateWeaveProfileList, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::GrainProfileItem, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::GrainProfileList, 1)

namespace quenatix::ofx {

// Reads one preset file into `list` from the member named by the list's group. Code 0, or 400 with
// the text of the failure (bad JSON, a missing member, a value of the wrong type). Instantiated for
// the six preset lists.
template <class List>
Error load_profile_list(List& list, std::istream& input);

// The path of a tool's preset file of one category (-1: "index_<group>.json", 0 cinematic, 1 photo).
std::string tool_profile_path(const std::string& installation_path, const std::string& tool_name,
                              const std::string& group, int category);

// Builds the repository of a tool's presets from the current installation folder on first use. A
// missing file gets an information line; a file that cannot be read (no regular file, no permission)
// or does not load is left out whole with an error line giving the reason; a preset that would break a
// render, repeats an earlier id or lacks its id or name is dropped; each line names the file.
template <class List = states::detail::HalationProfileList>
void load_tool_profiles();
// A copy of the category -1 list; 602 "Could not find profile repository: <group>" without one.
template <class List = states::detail::HalationProfileList>
Result<List> find_profile_repository();

} // namespace quenatix::ofx
