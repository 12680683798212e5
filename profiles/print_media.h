#pragma once
// Print media made from the print profiles of the user's store.
#include "profiles/profile_info.h"
#include "state/print_media.h"

namespace quenatix {

// id, caption and LUT path from the record; a LUT file under the user folder, paper compensated,
// not normalised, with the "Target White" control.
PrintMediaItem make_print_media_item(const platform::film::ProfileInfo& record);
// Appended to an empty list, else inserted before the last item.
void add_print_media(PrintMediaList& list, const platform::film::ProfileInfo& record);

} // namespace quenatix
