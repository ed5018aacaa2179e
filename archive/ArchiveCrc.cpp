// CRC-32 table and update, byte by byte over the reflected table.
#include "archive/ArchiveCrc.h"

void BuildCrcTable(CrcTable &table) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int step = 0; step < 8; ++step) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
        table[i] = c;
    }
}

uint32_t UpdateCrc32(const CrcTable &table, uint32_t crc, const uint8_t *data, size_t length) {
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
