#pragma once
// The process-wide list of print media: three built-in media without a LUT file, and the print
// profiles of the user's store that a print page adds.
#include <mutex>
#include <string>
#include <vector>

namespace quenatix {

struct PrintMediaItem {
    std::string id;
    std::string caption;
    // relative to the storage folder; empty for the built-in media
    std::string local_path;
    // no LUT file: a binding keeps only the id
    bool is_builtin = false;
    bool compensate_paper = false;
    bool normalize = false;
    bool iso_index_enabled = false;
    bool cineon_print_space = false;
    // the LUT file lies under the user folder
    bool use_storage_dir = true;
};

// "linear", "cineon:film-log", "kodak:endura-glossy:paper", in this order.
std::vector<PrintMediaItem> builtin_print_media();

// Shared by every instance: a copy is taken whole, and a refill replaces the items in one step, so a
// binding never sees a list half rebuilt by another instance's print page.
class PrintMediaList {
public:
    // The built-in media.
    PrintMediaList();
    explicit PrintMediaList(std::vector<PrintMediaItem> items);

    std::vector<PrintMediaItem> items() const;
    // Back to the built-in media.
    void rebuild();
    // Appended to an empty list, else inserted before the last item (the built-in paper stays last).
    void add(PrintMediaItem item);
    // The built-in media with `added` inserted in order, as one change; returns the items it set, which
    // another instance's refill may have replaced by the time the list is read again.
    std::vector<PrintMediaItem> refill(const std::vector<PrintMediaItem>& added);

private:
    mutable std::mutex mutex_;
    std::vector<PrintMediaItem> items_;
};

PrintMediaList& get_print_media_list();
void build_print_media_list(PrintMediaList& list);

} // namespace quenatix
