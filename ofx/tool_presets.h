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

} // namespace quenatix::states::detail

CEREAL_CLASS_VERSION(quenatix::states::detail::HalationProfileItem, 1)
CEREAL_CLASS_VERSION(quenatix::states::detail::HalationProfileList, 1)

namespace quenatix::ofx {

// Reads one preset file into `list` from the member named by the list's group. Code 0, or 400 with
// the text of the failure (bad JSON, a missing member, a value of the wrong type).
Error load_profile_list(states::detail::HalationProfileList& list, std::istream& input);

// The path of a tool's preset file of one category (-1: "index_<group>.json", 0 cinematic, 1 photo).
std::string tool_profile_path(const std::string& installation_path, const std::string& tool_name,
                              const std::string& group, int category);

// Builds the halation repository of the current installation folder on first use.
void load_tool_profiles();
// A copy of the category -1 list; 602 "Could not find profile repository: film" without one.
Result<states::detail::HalationProfileList> find_profile_repository();

} // namespace quenatix::ofx
