// Resources of the program's own module as memory blocks: a media archive ("MediaData") or a
// text resource ("CustomData"), read in place and never freed.
#pragma once
#include "core/MemoryBlock.h"

#include <cstdint>

// Fills the block from MediaData <id>; a missing resource leaves it empty (null, size 0).
void OpenMediaResource(MemoryBlock &block, uint16_t id);

// Fills the block from the resource <type> <id> of the program's module; empty when missing.
void OpenResource(MemoryBlock &block, const char *type, uint16_t id);
