// CRC-32 of the media archives: the reflected table (polynomial 0xEDB88320) and its update.
// The same table feeds the archive cipher's key set-up and key update.
#pragma once
#include <cstddef>
#include <cstdint>

using CrcTable = uint32_t[256];

// Fills table with the standard reflected CRC-32 table.
void BuildCrcTable(CrcTable &table);

// Runs crc over length bytes; a file check starts from 0xFFFFFFFF and complements the result.
uint32_t UpdateCrc32(const CrcTable &table, uint32_t crc, const uint8_t *data, size_t length);
