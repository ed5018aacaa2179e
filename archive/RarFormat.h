// Constants of the RAR 2.x archive layout and of its 2.0 compression format, shared by the
// reader and the packer: header sizes and flags, symbol alphabets and the fixed base tables.
#pragma once
#include <cstdint>

namespace rar {

constexpr uint8_t kMark[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};  // "Rar!" 1A 07 00
constexpr uint8_t kOwnMark[7] = {'Q', 'u', 'o', 'r', 'b', 'a', '!'};
constexpr uint32_t kMarkSize = 7;
constexpr uint32_t kMainHeaderSize = 13;
constexpr uint32_t kFileHeaderSize = 32;
constexpr uint32_t kBlockCommonSize = 7;

constexpr uint8_t kTypeMain = 0x73;
constexpr uint8_t kTypeFile = 0x74;
constexpr uint8_t kTypeSubBlock = 0x77;

constexpr uint16_t kMainSolid = 0x0008;
constexpr uint16_t kFileEncrypted = 0x0004;
constexpr uint16_t kFileSolid = 0x0010;       // continues the previous file's solid stream
constexpr uint16_t kFileWindow1M = 0x0080;     // dictionary size field: 1 MB
constexpr uint16_t kLongBlock = 0x8000;        // a u32 added (packed) size follows at offset 7

constexpr uint8_t kMethodStore = 0x30;
constexpr uint8_t kMethodNormal = 0x33;
constexpr uint8_t kMinUnpackVersion = 13;
constexpr uint8_t kMaxUnpackVersion = 20;

constexpr uint32_t kMaxNameLength = 259;

constexpr uint32_t kWindowSize = 0x100000;  // 1 MB
constexpr uint32_t kWindowMask = kWindowSize - 1;

// Alphabets of the 2.0 format.
constexpr uint32_t kMainSymbols = 298;   // 256 literals, 256 repeat, 257..260 old, 261..268 short, 269 tables, 270.. lengths
constexpr uint32_t kDistSymbols = 48;
constexpr uint32_t kRepSymbols = 28;
constexpr uint32_t kLevelSymbols = 19;
constexpr uint32_t kAudioSymbols = 257;
constexpr uint32_t kLzTableSize = kMainSymbols + kDistSymbols + kRepSymbols;  // 374
constexpr uint32_t kMaxTableSize = 4 * kAudioSymbols;                         // 1028
constexpr uint32_t kMaxCodeLength = 15;

constexpr uint32_t kSymRepeatLast = 256;
constexpr uint32_t kSymOldDistance = 257;
constexpr uint32_t kSymShortDistance = 261;
constexpr uint32_t kSymTables = 269;
constexpr uint32_t kSymLength = 270;
constexpr uint32_t kSymAudioTables = 256;

constexpr uint8_t kLengthBase[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                     24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr uint8_t kLengthBits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                     2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr uint32_t kDistBase[48] = {
    0,      1,      2,      3,      4,      6,      8,      12,     16,     24,     32,     48,
    64,     96,     128,    192,    256,    384,    512,    768,    1024,   1536,   2048,   3072,
    4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,  65536,  98304,  131072, 196608,
    262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr uint8_t kDistBits[48] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                   7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
                                   15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
constexpr uint8_t kShortBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr uint8_t kShortBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

inline uint16_t Load16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Load32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace rar
