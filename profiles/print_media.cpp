/*
 * Turns a film profile record from the user's store into a print media item and adds it to a list.
 */
#include "profiles/print_media.h"

namespace quenatix {

// Only id, caption and local path come from the record; every flag is fixed, marking a non-builtin
// LUT read from the storage folder.
PrintMediaItem make_print_media_item(const platform::film::ProfileInfo& record) {
    PrintMediaItem item;
    item.id = record.id;
    item.caption = record.caption;
    item.local_path = record.local_path;
    item.is_builtin = false;
    item.compensate_paper = true;
    item.normalize = false;
    item.iso_index_enabled = true;
    item.cineon_print_space = false;
    item.use_storage_dir = true;
    return item;
}

void add_print_media(PrintMediaList& list, const platform::film::ProfileInfo& record) {
    list.add(make_print_media_item(record));
}

} // namespace quenatix
