#pragma once
// Writes records through the JSON archive the state file uses and parses the text back with its
// member order intact.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <cereal/archives/json.hpp>
#include <nlohmann/json.hpp>

#include "state/serialization.h"

namespace state_test {

using Json = nlohmann::ordered_json;

inline cereal::JSONOutputArchive::Options file_options() {
    return cereal::JSONOutputArchive::Options(324, cereal::JSONOutputArchive::Options::IndentChar::space, 4);
}

// Saves a record at a chosen class version, without a version key of its own.
template <class T>
struct AtVersion {
    const T& record;
    std::uint32_t version;
};

template <class Archive, class T>
void save(Archive& archive, const AtVersion<T>& wrapped) {
    save(archive, wrapped.record, wrapped.version);
}

template <class T>
AtVersion<T> at_version(const T& record, std::uint32_t version) {
    return AtVersion<T>{record, version};
}

// The text of one archive holding each value under its name, in order.
template <class... Named>
std::string write_text(const Named&... named) {
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out, file_options());
        archive(named...);
    }
    return out.str();
}

template <class T>
Json write_json(const char* name, const T& record) {
    return Json::parse(write_text(cereal::make_nvp(name, record)))[name];
}

inline std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Reads `record` from a text written by write_text under `name`.
template <class T>
void read_text(const std::string& text, const char* name, T& record) {
    std::istringstream in(text);
    cereal::JSONInputArchive archive(in);
    archive(cereal::make_nvp(name, record));
}

} // namespace state_test
