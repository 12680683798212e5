/*
 * Defines CLutFile's assignment and setter, and each recomputes id_hash from the new id with
 * fnv1a.
 */
#include "state/clut_file.h"

namespace quenatix::states {

CLutFile& CLutFile::operator=(const CLutFile& other) {
    id = other.id;
    is_exist = other.is_exist;
    normalize = other.normalize;
    id_hash = fnv1a(id);
    local_path = other.local_path;
    cache_dir_path = other.cache_dir_path;
    storage_dir_path = other.storage_dir_path;
    return *this;
}

// Leaves is_exist, normalize and the folder paths as they were.
void CLutFile::set(const std::string& new_id, const std::string& path) {
    id = new_id;
    id_hash = fnv1a(id);
    local_path = path;
}

} // namespace quenatix::states
