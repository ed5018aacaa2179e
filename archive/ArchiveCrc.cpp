// CRC-32 table and update, byte by byte over the reflected table.
#include "archive/ArchiveCrc.h"

void BuildCrcTable(CrcTable &table) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int step = 0; step < 8; ++step) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
        table[i] = c;
    }
}

namespace {

// Four tables for four bytes a step: slice[k][b] is b's CRC followed by k zero bytes.
struct SlicedCrc {
    uint32_t slice[4][256];
    explicit SlicedCrc(const CrcTable &table) {
        for (uint32_t b = 0; b < 256; ++b) {
            slice[0][b] = table[b];
            for (int k = 1; k < 4; ++k) slice[k][b] = table[slice[k - 1][b] & 0xFF] ^ (slice[k - 1][b] >> 8);
        }
    }
};

}  // namespace

uint32_t UpdateCrc32(const CrcTable &table, uint32_t crc, const uint8_t *data, size_t length) {
    size_t i = 0;
    if (length >= 4096) {  // long runs: the sliced tables pay for themselves
        const SlicedCrc sliced(table);
        for (; i + 4 <= length; i += 4) {
            crc ^= uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                   uint32_t(data[i + 3]) << 24;
            crc = sliced.slice[3][crc & 0xFF] ^ sliced.slice[2][(crc >> 8) & 0xFF] ^
                  sliced.slice[1][(crc >> 16) & 0xFF] ^ sliced.slice[0][crc >> 24];
        }
    }
    for (; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
