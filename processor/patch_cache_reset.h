#pragma once
// The damage-patch texture cache lives with the film damage kernel, above the frame chain; the film
// damage page empties it when the user switches the tool off. The library that holds the cache
// installs the reset here, as the gate library installs the gate cache's.
namespace quenatix::processor {

using PatchCacheReset = void (*)();

// Installs the reset for the whole process; null removes it.
void set_patch_cache_reset(PatchCacheReset reset);
PatchCacheReset get_patch_cache_reset();
// Runs the installed reset; nothing when none is installed.
void reset_patch_cache();

} // namespace quenatix::processor
