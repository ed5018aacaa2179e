// The media archive reader: extracts one named entry of a RAR 2.x archive held in memory into a
// new heap buffer. Names match without regard to letter case, with "\", "/" and "_" alike.
#pragma once
#include <cstdint>

#include "core/MemoryBlock.h"

constexpr uint32_t kMaxUnpackedSize = 256u << 20;  // bytes; larger entries are refused

// Extracts entry name from the archive in block, decrypting with password (null or "" for none).
// Nonzero on success: *ppBuffer is a new block of exactly *pSize bytes from the general heap,
// owned by the caller, who returns it with std::free. On failure *ppBuffer is null, *pSize 0.
int ExtractArchiveFile(uint8_t **ppBuffer, uint32_t *pSize, const char *name, MemoryBlock *block,
                       const char *password);
