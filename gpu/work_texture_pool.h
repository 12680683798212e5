#pragma once
// Work textures kept across frames. Every frame's chain needs the same few textures (the filter's
// ping and pong, the glow kernels' reduced copies); making them anew each frame costs the allocation
// and the first touch of every page. A texture handed out here goes back to the pool when its last
// holder lets go, and the next request of the same description on the same queue gets it again.
// Reuse on the queue that last used a texture is ordered after that use, since queues run in order;
// textures of out-of-order queues are never kept.
#include <cstddef>
#include <memory>

#include "gpu/texture.h"

namespace quenatix {

// A texture of `desc` (label included) on `command_queue`: a kept one when one is free, else a new
// one (TextureHolder::Make, with its exceptions). Its contents are whatever an earlier frame left.
std::shared_ptr<TextureHolder> take_work_texture(const void* command_queue, const TextureDesc& desc);

// Releases every kept texture that no one holds (the host purges its caches, an instance goes).
void purge_work_textures();

// How many kept textures are free (tests and diagnostics).
std::size_t free_work_textures();

} // namespace quenatix
