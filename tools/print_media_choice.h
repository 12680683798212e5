#pragma once
// The print page's list of print media: the process-wide list refilled from the print store, and
// what the page's profile choice offers and holds afterwards.
#include <string>
#include <utility>
#include <vector>

#include "state/print_media.h"
#include "tools/stored_profiles.h"

namespace quenatix::ofx {

struct PrintMediaRefill {
    // the page's own copy, what its choice offers
    std::vector<PrintMediaItem> media;
    // at least one stored profile went into the list: the download button is hidden
    bool profiles_added = false;
};

// When the store lists ids, the list becomes the built-in media with the profiles the store returns
// inserted before the last, in one step; ids without a profile are skipped. A store listing nothing
// leaves the list as it is. The copy is the list this refill made (or found).
PrintMediaRefill refill_print_media(PrintMediaList& list, StoredProfiles& store);

struct PrintChoice {
    // value and label of every option, in order
    std::vector<std::pair<std::string, std::string>> options;
    // empty when there is no option
    std::string default_id;
    // what the choice holds afterwards: the current id when it is offered, else the first option's
    std::string value;
    // "Target White" follows the chosen medium
    bool target_white_enabled = false;
};

PrintChoice plan_print_choice(const std::vector<PrintMediaItem>& media, const std::string& current);

// The first item of that id, or null.
const PrintMediaItem* find_print_media(const std::vector<PrintMediaItem>& media, const std::string& id);

} // namespace quenatix::ofx
