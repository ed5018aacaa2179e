// Length-limited canonical Huffman codes for the packer: code lengths from symbol counts, and the
// canonical code values the 2.0 decoder's tables assume (shorter codes first, then by symbol).
#pragma once
#include <cstdint>
#include <vector>

// Code lengths (0 = unused, else 1 .. maxLength) for counts; at least two symbols get a code
// whenever any count is nonzero, so that every code the table holds is complete.
std::vector<uint8_t> BuildCodeLengths(const std::vector<uint32_t> &counts, uint32_t maxLength);

// Canonical code values for the lengths.
std::vector<uint32_t> BuildCanonicalCodes(const std::vector<uint8_t> &lengths);
