#pragma once
// What the glow kernels share, which do their heavy work on a reduced copy of the frame: the working
// size, the description of their work textures, and the stand-in for a missing overscan mask.
#include <cstdint>
#include <memory>

#include "gpu/texture.h"

namespace quenatix {

struct WorkSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The frame scaled by min(scale, 1) (a scale that is not a number counts as 1), each side truncated
// towards zero in single precision, never enlarged; never below 1 x 1, so that a frame a few lines
// high (or a scale of 0) still gets work textures.
WorkSize scaled_work_size(std::uint64_t width, std::uint64_t height, float scale);

// The work textures' description: the source's with the size `work_size(width, height)` gives and
// device-only memory (flags 8); 0 x 0 without a source.
template <class SizeRule>
TextureDesc work_description(const std::shared_ptr<TextureHolder>& source, SizeRule work_size) {
    TextureDesc desc;
    if (!source) {
        desc.width = 0;
        desc.height = 0;
        return desc;
    }
    desc = source->get_desc();
    const WorkSize size = work_size(desc.width, desc.height);
    desc.width = size.width;
    desc.height = size.height;
    desc.mem_flags = MemFlags::host_no_access;
    return desc;
}

// A 1 x 1 texture with the source's description in place of a missing overscan mask: the glow passes
// ignore masks not larger than 1 x 1, it only fills their argument. An existing mask is kept.
void make_overscan_stand_in(std::shared_ptr<TextureHolder>& mask, const void* command_queue,
                            const TextureHolder& source);

} // namespace quenatix
