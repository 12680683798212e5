#pragma once
// The input colour-space list as profile binding looks spaces up in it; the film pipeline implements it.
#include <cstdint>
#include <string>

#include "gpu/stream_space.h"

namespace quenatix::processor {

class StreamInput {
public:
    virtual ~StreamInput() = default;

    // Index of the first entry whose id equals `id`, or -1.
    virtual std::int64_t find_by_id(const std::string& id) const = 0;
    // The entry at `index`, or the list's default entry (Rec.709) for -1 or an index past the end.
    virtual const StreamSpace& get(std::int64_t index) const = 0;
};

} // namespace quenatix::processor
