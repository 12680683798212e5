#pragma once
// An ordered list of colour spaces with a default entry, as the input tool offers them and profile
// binding looks them up; the film pipeline fills it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/stream_space.h"

namespace quenatix::processor {

class StreamInput {
public:
    // The entry at `index`, or the default entry for -1 (none) and any index outside the list.
    virtual const StreamSpace& get(std::int64_t index) const;
    // Index of the first entry whose id equals `id` exactly, or -1.
    virtual std::int64_t find_by_id(const std::string& id) const;
    // Index of the first entry whose name equals `name` exactly, or -1.
    virtual std::int64_t find_by_name(const std::string& name) const;
    virtual ~StreamInput() = default;

    std::size_t count() const { return entries_.size(); }
    const StreamSpace& get_default() const { return default_; }
    const std::vector<StreamSpace>& entries() const { return entries_; }

protected:
    StreamSpace default_;  // id "rec_709_g22", name "Rec.709" until a list sets its own
    std::vector<StreamSpace> entries_;
};

} // namespace quenatix::processor
