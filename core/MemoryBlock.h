// An in-memory file: a view over bytes the program carries (a resource), with a read offset.
// Filled by OpenMediaResource, walked by the archive reader; the block never owns its data.
#pragma once
#include <cstdint>

struct MemoryBlock {
    const uint8_t *m_pData = nullptr;  // first byte of the data; null when the resource is missing
    uint32_t m_uSize = 0;              // bytes; 0 when the resource is missing
    uint32_t m_uOffset = 0;            // read position in bytes, advanced by the reader
};
