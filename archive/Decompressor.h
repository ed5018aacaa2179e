// RAR 2.0 decompression: LZ77 over a 1 MB window with Huffman-coded symbols, and the multimedia
// mode that codes byte deltas against an adaptive predictor for one to four interleaved channels.
// The packer shares the decode tables' layout and the predictor with the reader.
#pragma once
#include <cstdint>

#include "archive/RarFormat.h"

struct ArchiveReaderState;

constexpr uint32_t kInputBufferSize = 8192;
constexpr uint32_t kInputPadding = 32;  // zero bytes after the buffer: peeks near its end stay inside
constexpr uint32_t kQuickBits = 10;     // codes up to this length decode with one table look-up
constexpr uint16_t kInvalidSymbol = 0xFFFF;

struct DecodeTable {
    uint32_t m_uSymbolCount = 0;                // symbols of the alphabet
    uint32_t m_uCodedCount = 0;                 // symbols with a code; the list holds only these
    uint32_t m_Limit[16] = {};                  // first 16-bit code value past each length
    uint32_t m_Start[16] = {};                  // list index of each length's first symbol
    uint16_t m_Symbols[rar::kAudioSymbols + rar::kDistSymbols] = {};  // by code length, then value
    uint16_t m_Quick[1u << kQuickBits] = {};    // symbol of a short code, by its leading bits
    uint8_t m_QuickLength[1u << kQuickBits] = {};  // its length; 0 when the code is longer
};

struct AudioChannelState {
    int32_t m_K[5] = {};        // predictor weights K1 .. K5
    int32_t m_D[4] = {};        // previous deltas D1 .. D4
    int32_t m_LastDelta = 0;
    uint32_t m_Dif[11] = {};    // error sums of the candidate weight changes
    uint32_t m_ByteCount = 0;
    int32_t m_LastValue = 0;    // not reduced to a byte
};

struct DecoderState {
    uint8_t m_Input[kInputBufferSize + kInputPadding] = {};
    uint32_t m_uReadPos = 0;      // byte index into m_Input
    uint32_t m_uBitOffset = 0;    // 0 .. 7 within that byte
    uint32_t m_uHeld = 0;         // bytes of m_Input that hold packed data
    uint32_t m_uWrite = 0;        // window write position
    uint32_t m_uFlushed = 0;      // window position up to which output has been passed on
    int32_t m_iBytesLeft = -1;    // bytes still to produce, minus one
    bool m_bAudio = false;
    uint32_t m_uChannels = 1;
    uint32_t m_uChannel = 0;
    int32_t m_iChannelDelta = 0;
    AudioChannelState m_Audio[4];
    uint32_t m_OldDist[4] = {};
    uint32_t m_uOldDistCounter = 0;
    uint32_t m_uLastDist = 0;
    uint32_t m_uLastLength = 0;
    DecodeTable m_MainTable, m_DistTable, m_RepTable, m_LevelTable, m_AudioTables[4];
    uint8_t m_PrevLengths[rar::kMaxTableSize] = {};
    bool m_bFailed = false;       // input ran out, or a code with no symbol was read
};

// Decompresses the current entry into the reader's window, passing it to the output buffer
// when it is the wanted one. False when the packed data is exhausted or malformed.
bool DecompressFile(ArchiveReaderState &s);

void ResetDecompressor(ArchiveReaderState &s);
void RefillInputBuffer(ArchiveReaderState &s, bool first);
bool ReadHuffmanTables(ArchiveReaderState &s);
void ReadFinalTables(ArchiveReaderState &s);

// Builds the canonical decode table of n symbols from their code lengths (0 = no code).
void BuildDecodeTable(const uint8_t *lengths, DecodeTable &table, uint32_t n);
// Decodes one symbol at the bit reader; kInvalidSymbol for a code the table does not hold.
uint32_t DecodeHuffmanSymbol(DecoderState &d, const DecodeTable &table);

// The predicted byte of channel v before its next delta arrives (the packer codes P - byte).
uint32_t PredictedAudioValue(const AudioChannelState &v, int32_t channelDelta);
// Takes one coded delta on channel v: updates the predictor and returns the decoded byte.
uint8_t PredictAudioSample(AudioChannelState &v, int32_t &channelDelta, uint32_t delta);
