/*
 * Refills the shared print media list from a profile store, then turns the page's copy of it into
 * the options, default and held value of the print profile choice. find_print_media looks an item
 * up in that same copy.
 */
#include "tools/print_media_choice.h"

#include "profiles/print_media.h"

namespace quenatix::ofx {

PrintMediaRefill refill_print_media(PrintMediaList& list, StoredProfiles& store) {
    const std::vector<std::string> ids = store.ids();
    PrintMediaRefill refill;
    // No ids, whether the store is empty or its query failed, leaves the shared list untouched;
    // the page copies what it holds and profiles_added stays false.
    if (ids.empty()) {
        refill.media = list.items();
        return refill;
    }
    std::vector<PrintMediaItem> stored;
    for (const std::string& id : ids) {
        Result<platform::film::ProfileInfo> record = store.find(id);
        // Ids whose lookup fails are skipped, so stored can be shorter than ids, even empty.
        if (record) stored.push_back(make_print_media_item(record.value()));
    }
    refill.profiles_added = !stored.empty();
    // Rebuilt and extended as one change: a binding on another instance never sees the list half made.
    refill.media = list.refill(stored);
    return refill;
}

PrintChoice plan_print_choice(const std::vector<PrintMediaItem>& media, const std::string& current) {
    PrintChoice choice;
    // media.size() means the current id was not found; if several items share it, the last match
    // wins.
    std::size_t chosen = media.size();
    for (std::size_t i = 0; i < media.size(); ++i) {
        choice.options.emplace_back(media[i].id, media[i].caption);
        if (media[i].id == current) chosen = i;
    }
    // With no media, default_id and value stay empty and Target White stays off.
    if (media.empty()) return choice;
    choice.default_id = media.front().id;
    // Example: ids {A, B} with current "C" leave chosen at 2, which falls back to 0, so value is A
    // and Target White follows A.
    if (chosen == media.size()) chosen = 0;
    choice.value = media[chosen].id;
    choice.target_white_enabled = media[chosen].iso_index_enabled;
    return choice;
}

const PrintMediaItem* find_print_media(const std::vector<PrintMediaItem>& media, const std::string& id) {
    for (const PrintMediaItem& item : media)
        if (item.id == id) return &item;
    return nullptr;
}

} // namespace quenatix::ofx
