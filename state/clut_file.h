#pragma once
// Reference to a profile LUT file (camera, film or print medium) by identifier and paths.
#include <cstdint>
#include <string>

#include "gpu/base/hash.h"

namespace quenatix::states {

struct CLutFile {
    std::string id;
    bool is_exist = false;
    bool normalize = true;
    // all ones until an id has been hashed
    std::uint64_t id_hash = ~std::uint64_t{0};
    std::string local_path;
    std::string cache_dir_path;
    std::string storage_dir_path;

    CLutFile() = default;
    // Keeps the source's id_hash as it is.
    CLutFile(const CLutFile&) = default;
    // Rehashes the new id instead of copying id_hash. No move operations: a move copies.
    CLutFile& operator=(const CLutFile& other);
    ~CLutFile() = default;

    std::string get_id() const { return id; }
    // Storage folder and relative path run together as they stand.
    std::string get_path() const { return storage_dir_path + local_path; }
    void set_cache_dir_path(const std::string& path) { cache_dir_path = path; }
    std::string get_cache_dir_path() const { return cache_dir_path; }
    void set_storage_dir_path(const std::string& path) { storage_dir_path = path; }
    void set(const std::string& new_id, const std::string& path);

    // From a profile-store record (anything with `id` and `local_path`).
    template <class Record>
    void assign_record(const Record& record) {
        id_hash = fnv1a(record.id);
        id = record.id;
        local_path = record.local_path;
    }
};

template <class Archive> void save(Archive& archive, const CLutFile& file);
template <class Archive> void load(Archive& archive, CLutFile& file);

} // namespace quenatix::states
