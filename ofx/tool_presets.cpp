#include "ofx/tool_presets.h"

#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <utility>

#include <cereal/archives/json.hpp>

#include "gpu/base/log.h"
#include "gpu/base/regular_file.h"
#include "ofx/paths.h"
#include "ofx/preset_checks.h"

namespace quenatix::ofx {

namespace {

using namespace states::detail;

template <class List>
using Repository = std::map<int, List>;

struct Category {
    int key;
    const char* text;
};

const std::vector<Category>& categories() {
    static const std::vector<Category> list = {{-1, ""}, {0, "cinematic"}, {1, "photo"}};
    return list;
}

template <class Record>
void complete_record(Record&) {}

// The unsaved parts of a damage kind (which random transforms it may take, the width its sizes refer
// to) come from the program's own kind of the same id, as a preset file cannot carry them.
void complete_record(states::FilmDamage& record) {
    static const std::vector<states::PatchState> kinds = states::FilmDamage().get_damage_types();
    std::lock_guard<std::recursive_mutex> guard(record.lock);
    for (states::PatchState& kind : record.damage_types) {
        for (const states::PatchState& known : kinds) {
            if (known.id != kind.id) continue;
            kind.transform_flags = known.transform_flags;
            kind.reference_width = known.reference_width;
            break;
        }
    }
}

// Keeps the presets a selector can offer and a render can use: the first of each id, with an id and a
// name, whose record passes the checks. What is dropped is logged with the file and the id.
template <class List>
void drop_unusable_presets(List& list, const std::string& path) {
    std::set<std::string> ids;
    std::vector<typename List::item_type> kept;
    for (auto& item : list.profiles) {
        std::string fault;
        if (item.id.empty() || item.name.empty())
            fault = "it has no id or no name";
        else if (!ids.insert(item.id).second)
            fault = "an earlier preset has the same id";
        else
            fault = preset_checks::check(item.profile);
        if (!fault.empty()) {
            log_error(true, "Tool profile %s: preset \"%s\" is left out: %s", path.c_str(), item.id.c_str(),
                      fault.c_str());
            continue;
        }
        complete_record(item.profile);
        kept.push_back(std::move(item));
    }
    list.profiles = std::move(kept);
    list.rebuild_index();
}

// A file that does not load is logged and left out rather than kept half-read.
template <class List>
Repository<List> read_tool_profile_files(const std::string& installation_path) {
    Repository<List> repository;
    for (const Category& category : categories()) {
        const std::string path = tool_profile_path(installation_path, List::tool_name, List::tool_group, category.key);
        try {
            // only a regular file is read: a FIFO in its place would hold the host's load for ever
            const Result<std::string> text = read_regular_file(path);
            if (!text && is_missing_file(text.error())) {
                log_info("Tool profile %s has not been found", path.c_str());
                continue;
            }
            if (!text) {
                log_error(true, "Tool profile %s could not be read: %s", path.c_str(), text.error().message().c_str());
                continue;
            }
            std::istringstream file(*text);
            List list;
            if (const Error error = load_profile_list(list, file)) {
                log_error(true, "Tool profile %s could not be read: %s", path.c_str(), error.message().c_str());
                continue;
            }
            drop_unusable_presets(list, path);
            repository.emplace(category.key, std::move(list));
        } catch (const std::exception& e) {
            log_error(true, "Tool profile %s could not be read: %s", path.c_str(), e.what());
        }
    }
    return repository;
}

// One repository per tool and installation folder; in a host the folder never changes.
template <class List>
const Repository<List>& repository_of(const std::string& installation_path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Repository<List>>> repositories;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Repository<List>>& slot = repositories[installation_path];
    if (!slot) slot = std::make_unique<Repository<List>>(read_tool_profile_files<List>(installation_path));
    return *slot;
}

} // namespace

template <class List>
Error load_profile_list(List& list, std::istream& input) {
    try {
        cereal::JSONInputArchive archive(input);
        archive(cereal::make_nvp(list.group_name.c_str(), list));
    } catch (const std::exception& e) {
        return Error(error_codes::operation_failed, e.what());
    }
    return {};
}

std::string tool_profile_path(const std::string& installation_path, const std::string& tool_name,
                              const std::string& group, int category) {
    std::string path = installation_path + "/Contents/Resources/profiles/" + tool_name + "/index_";
    for (const Category& c : categories())
        if (c.key == category && category != -1) path += std::string(c.text) + "_";
    return path + group + ".json";
}

template <class List>
void load_tool_profiles() {
    repository_of<List>(get_installation_path());
}

template <class List>
Result<List> find_profile_repository() {
    const Repository<List>& repository = repository_of<List>(get_installation_path());
    const auto found = repository.find(-1);
    if (found == repository.end())
        return make_unexpected(Error(error_codes::not_found,
                                     format_error_message("Could not find profile repository: %s", List::tool_group)));
    return found->second;
}

#define QUENATIX_TOOL_PRESETS(LIST)                                                   \
    template Error load_profile_list<LIST>(LIST&, std::istream&);                     \
    template void load_tool_profiles<LIST>();                                         \
    template Result<LIST> find_profile_repository<LIST>();

QUENATIX_TOOL_PRESETS(HalationProfileList)
QUENATIX_TOOL_PRESETS(BloomProfileList)
QUENATIX_TOOL_PRESETS(FilmBreathProfileList)
QUENATIX_TOOL_PRESETS(FilmDamageProfileList)
QUENATIX_TOOL_PRESETS(GateWeaveProfileList)
QUENATIX_TOOL_PRESETS(GrainProfileList)

} // namespace quenatix::ofx
