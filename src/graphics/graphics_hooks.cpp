// The layer graphics' hooks: one definition, with the scratch allocator's
// default.
#include "graphics/graphics_hooks.h"

#include <cstdlib>

void* Gfx_MallocScratch(size_t bytes) { return std::malloc(bytes); }

GfxHooks g_GfxHooks;
