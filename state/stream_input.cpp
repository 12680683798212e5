/*
 * Looks up colour-space entries by position, or by exact id or name with a linear scan; a miss
 * gives -1.
 */
#include "state/stream_input.h"

namespace quenatix::processor {

const StreamSpace& StreamInput::get(std::int64_t index) const {
    // The sign test comes before the unsigned cast, so -1 falls back to the default entry instead
    // of wrapping.
    if (index < 0 || static_cast<std::uint64_t>(index) >= entries_.size()) return default_;
    return entries_[static_cast<std::size_t>(index)];
}

std::int64_t StreamInput::find_by_id(const std::string& id) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id) return static_cast<std::int64_t>(i);
    return -1;
}

std::int64_t StreamInput::find_by_name(const std::string& name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<std::int64_t>(i);
    return -1;
}

} // namespace quenatix::processor
