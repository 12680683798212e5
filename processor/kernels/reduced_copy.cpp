#include "processor/kernels/reduced_copy.h"

#include <algorithm>
#include <cmath>

namespace quenatix {

WorkSize scaled_work_size(std::uint64_t width, std::uint64_t height, float scale) {
    // For example, a 1920 x 1080 frame at scale 0.5 gives 960 x 540, and at scale 2 it stays 1920
    // x 1080.
    const float s = std::isnan(scale) ? 1.0f : std::min(scale, 1.0f);
    const float w = std::trunc(static_cast<float>(width) * s);
    const float h = std::trunc(s * static_cast<float>(height));
    // Textures of no pixels cannot be made.
    WorkSize size;
    size.width = w >= 1.0f ? static_cast<std::uint64_t>(w) : 1u;
    size.height = h >= 1.0f ? static_cast<std::uint64_t>(h) : 1u;
    return size;
}

void make_overscan_stand_in(std::shared_ptr<TextureHolder>& mask, const void* command_queue,
                            const TextureHolder& source) {
    if (mask) return;
    TextureDesc desc = source.get_desc();
    desc.width = 1;
    desc.height = 1;
    mask = TextureHolder::Make(command_queue, desc);
}

} // namespace quenatix
