/*
 * Keeps one process-wide print-media list, seeded with three built-in entries and guarded by a
 * mutex. Callers can reset it with rebuild, append to it with add, or replace it in one step with
 * refill. Every access to items_ takes mutex_, and items() returns a copy, so readers hold the
 * lock only for that copy. New entries go in front of the last element, so with the built-in list
 * the paper entry stays at the end.
 */
#include "state/print_media.h"

namespace quenatix {

namespace {
PrintMediaItem builtin(const char* id, const char* caption, bool compensate_paper, bool normalize,
                       bool cineon_print_space) {
    PrintMediaItem item;
    item.id = id;
    item.caption = caption;
    item.is_builtin = true;
    item.compensate_paper = compensate_paper;
    item.normalize = normalize;
    item.cineon_print_space = cineon_print_space;
    return item;
}

// With the three built-ins, inserting X gives linear, cineon, X, paper. Inserting Y next gives
// linear, cineon, X, Y, paper, so added entries keep the order they were added in.
void insert(std::vector<PrintMediaItem>& items, PrintMediaItem item) {
    if (items.empty())
        items.push_back(std::move(item));
    else
        items.insert(items.end() - 1, std::move(item));
}
} // namespace

std::vector<PrintMediaItem> builtin_print_media() {
    return {builtin("linear", "Linear", false, true, false),
            builtin("cineon:film-log", "Cineon Film Log", true, false, true),
            builtin("kodak:endura-glossy:paper", "Kodak Endura Glossy Paper", false, false, false)};
}

PrintMediaList::PrintMediaList() : items_(builtin_print_media()) {}
PrintMediaList::PrintMediaList(std::vector<PrintMediaItem> items) : items_(std::move(items)) {}

std::vector<PrintMediaItem> PrintMediaList::items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

void PrintMediaList::rebuild() {
    // The replacement list is built before the lock is taken, so the mutex covers only the swap.
    std::vector<PrintMediaItem> items = builtin_print_media();
    std::lock_guard<std::mutex> lock(mutex_);
    items_.swap(items);
}

void PrintMediaList::add(PrintMediaItem item) {
    std::lock_guard<std::mutex> lock(mutex_);
    insert(items_, std::move(item));
}

std::vector<PrintMediaItem> PrintMediaList::refill(const std::vector<PrintMediaItem>& added) {
    // Entries are inserted into a local list outside the lock, so other threads never see a partly
    // refilled list.
    std::vector<PrintMediaItem> items = builtin_print_media();
    for (const PrintMediaItem& item : added) insert(items, item);
    std::lock_guard<std::mutex> lock(mutex_);
    items_ = items;
    return items;
}

PrintMediaList& get_print_media_list() {
    // A function-local static, created with the built-in media on the first call. The language
    // makes that first initialisation thread-safe.
    static PrintMediaList list;
    return list;
}

void build_print_media_list(PrintMediaList& list) { list.rebuild(); }

} // namespace quenatix
