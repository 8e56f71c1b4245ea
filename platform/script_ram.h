/// The script engine's memory. The engine is too large for the microcontroller's own RAM, so a
/// board has to bring this from elsewhere. A reset empties it. One thread at a time.
#pragma once

#include <cstddef>

namespace platform::script_ram {

/// As `realloc`, for a `size` above 0. Never fails: the caller keeps its use to a few MiB.
void* resize(void* block, size_t size);
void release(void* block);
/// Releases every block.
void clear();

size_t size_of(const void* block);
/// The bytes of all blocks together.
size_t used();

} // namespace platform::script_ram
