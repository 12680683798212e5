#include "ofx/tool_presets.h"

#include <fstream>
#include <memory>
#include <mutex>
#include <utility>

#include <cereal/archives/json.hpp>

#include "gpu/base/log.h"
#include "ofx/paths.h"

namespace quenatix::ofx {

namespace {

using states::detail::HalationProfileList;
using Repository = std::map<int, HalationProfileList>;

struct Category {
    int key;
    const char* text;
};

const std::vector<Category>& categories() {
    static const std::vector<Category> list = {{-1, ""}, {0, "cinematic"}, {1, "photo"}};
    return list;
}

// A file that does not load is logged and left out rather than kept half-read.
Repository read_tool_profile_files(const std::string& installation_path) {
    Repository repository;
    for (const Category& category : categories()) {
        const std::string path = tool_profile_path(installation_path, HalationProfileList::tool_name,
                                                   HalationProfileList::tool_group, category.key);
        try {
            std::ifstream file(path, std::ios::in | std::ios::binary);
            if (!file) {
                log_info("Tool profile %s has not been found", path.c_str());
                continue;
            }
            HalationProfileList list;
            if (const Error error = load_profile_list(list, file)) {
                log_error(true, "Tool profile %s could not be read: %s", path.c_str(), error.message().c_str());
                continue;
            }
            repository.emplace(category.key, std::move(list));
        } catch (const std::exception& e) {
            log_error(true, "Tool profile %s could not be read: %s", path.c_str(), e.what());
        }
    }
    return repository;
}

// One repository per installation folder; in a host the folder never changes.
const Repository& repository_of(const std::string& installation_path) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Repository>> repositories;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Repository>& slot = repositories[installation_path];
    if (!slot) slot = std::make_unique<Repository>(read_tool_profile_files(installation_path));
    return *slot;
}

} // namespace

Error load_profile_list(HalationProfileList& list, std::istream& input) {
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

void load_tool_profiles() { repository_of(get_installation_path()); }

Result<HalationProfileList> find_profile_repository() {
    const Repository& repository = repository_of(get_installation_path());
    const auto found = repository.find(-1);
    if (found == repository.end())
        return make_unexpected(Error(error_codes::not_found, format_error_message("Could not find profile repository: %s",
                                                                                  HalationProfileList::tool_group)));
    return found->second;
}

} // namespace quenatix::ofx
