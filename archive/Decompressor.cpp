// RAR 2.0 decompression into the reader's 1 MB window. The bit reader peeks 16 bits MSB-first
// from a 8192-byte input buffer refilled from the entry's packed data; codes are canonical.
#include "archive/Decompressor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/ArchiveReaderState.h"

using namespace rar;

namespace {

// Decodes one entry's bit stream into a circular window and passes the finished bytes to the
// output. DecompressFile prepares the window, input buffer and tables, then loops: refill, flush,
// decode a symbol, write a literal, match or audio sample. The loop keeps position and counters in
// locals, and DecoderState is brought up to date around the calls that need it. Entries marked
// solid continue with the window, tables and match history of the entry before, so they must be
// decoded in archive order. Truncated input is noticed after the bits were consumed, through the
// held byte count.
constexpr uint32_t kMainRefill = 8162;    // refill thresholds of the read position, in bytes
constexpr uint32_t kTableRefill = 8167;
constexpr uint32_t kLengthRefill = 8187;
// The refill thresholds lie above 8192 - 32 = 8160, so the read position falls in the bytes kept.
// 8160 is also a multiple of 16, so encrypted refills ask for whole cipher blocks.
constexpr uint32_t kKeepBytes = 32;       // bytes carried over to the buffer's start on a refill
constexpr uint32_t kFlushMargin = 270;    // longer than the longest match

struct BitCursor {
    const uint8_t *in;
    uint32_t pos;  // byte index
    uint32_t bit;  // 0 .. 7
};

// Three bytes are needed since 16 bits can straddle them: AB CD EF at bit 4 gives 0xBCDE. Bytes
// past the held data may be read here; the exhaustion tests catch that once bits are consumed.
inline uint32_t PeekBits(const BitCursor &c) {
    const uint8_t *p = c.in + c.pos;
    return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) >> (8 - c.bit)) & 0xFFFF;
}

inline void SkipBits(BitCursor &c, uint32_t n) {
    const uint32_t bits = c.bit + n;
    c.pos += bits >> 3;
    c.bit = bits & 7;
}

// Reads b extra bits (b may be 0).
inline uint32_t ReadExtra(BitCursor &c, uint32_t b) {
    if (b == 0) return 0;
    const uint32_t v = PeekBits(c) >> (16 - b);
    SkipBits(c, b);
    return v;
}

inline uint32_t DecodeSymbol(BitCursor &c, const DecodeTable &table) {
    // Codes have at most 15 bits, so the 16th is dropped; v then stays below the 0xFFFF cap that
    // BuildDecodeTable puts on a limit.
    const uint32_t v = PeekBits(c) & 0xFFFE;
    const uint32_t q = v >> (16 - kQuickBits);
    if (table.m_QuickLength[q] != 0) {
        SkipBits(c, table.m_QuickLength[q]);
        return table.m_Quick[q];
    }
    // No quick entry means no code this short, so the search goes on by length: the first limit
    // above v gives the code length.
    uint32_t len = kQuickBits;
    while (len < 15 && v >= table.m_Limit[len]) ++len;
    SkipBits(c, len);
    const uint32_t index = table.m_Start[len] + ((v - table.m_Limit[len - 1]) >> (16 - len));
    if (index >= table.m_uCodedCount) return kInvalidSymbol;  // no symbol has this code
    return table.m_Symbols[index];
}

// The same on the decoder state's own position, for the table reading.
inline uint32_t PeekBits(const DecoderState &d) { return PeekBits(BitCursor{d.m_Input, d.m_uReadPos, d.m_uBitOffset}); }

inline void SkipBits(DecoderState &d, uint32_t n) {
    const uint32_t bits = d.m_uBitOffset + n;
    d.m_uReadPos += bits >> 3;
    d.m_uBitOffset = bits & 7;
}

// The decoder state's own bit position, for the steps outside the main loop.
struct StateCursor {
    DecoderState &d;
    BitCursor c;
    explicit StateCursor(DecoderState &state) : d(state), c{state.m_Input, state.m_uReadPos, state.m_uBitOffset} {}
    ~StateCursor() {
        d.m_uReadPos = c.pos;
        d.m_uBitOffset = c.bit;
    }
};

// True when the reader has consumed bits the buffer does not hold: the packed data ran out.
inline bool InputExhausted(const DecoderState &d) {
    return d.m_uReadPos > d.m_uHeld || (d.m_uReadPos == d.m_uHeld && d.m_uBitOffset != 0);
}

// Passes the unflushed part of the window on: into the output for the wanted entry, where a
// flush that would pass the unpacked size stops decoding instead.
void FlushWindow(ArchiveReaderState &s) {
    DecoderState &d = s.m_Decoder;
    if (s.m_bFound) {
        // The mask handles a wrapped write position: flushed 1048560 and write 10 give 26 bytes.
        // Equal positions count as empty, so the window must be flushed before it fills.
        const uint32_t count = (d.m_uWrite - d.m_uFlushed) & kWindowMask;
        if (uint64_t(s.m_uOutputSize) + count > s.m_File.m_uUnpackedSize) {
            d.m_iBytesLeft = -1;
            d.m_bFailed = true;
            return;
        }
        const uint8_t *window = s.m_pWindow.get();
        uint8_t *out = s.m_pOutput.get() + s.m_uOutputSize;
        if (d.m_uFlushed + count <= kWindowSize) {
            std::memcpy(out, window + d.m_uFlushed, count);
        } else {
            const uint32_t first = kWindowSize - d.m_uFlushed;
            std::memcpy(out, window + d.m_uFlushed, first);
            std::memcpy(out + first, window, count - first);
        }
        s.m_uOutputSize += count;
    }
    // For an entry that is not wanted, this is the whole flush: its bytes stay in the window as
    // history only.
    d.m_uFlushed = d.m_uWrite;
}

// Copies a match inside the window; returns the new write position.
inline uint32_t CopyMatch(uint8_t *window, uint32_t write, uint32_t length, uint32_t distance) {
    uint32_t src = (write - distance) & kWindowMask;
    uint32_t dst = write;
    if (src < dst && dst + length <= kWindowSize) {  // no wrap: src + distance == dst
        uint8_t *w = window + dst;
        const uint8_t *r = window + src;
        if (distance >= length) {
            std::memcpy(w, r, length);
        } else {
            // The ranges overlap and the copy must run forwards: distance 1 and length 5 repeat
            // the last byte five times, which memcpy or memmove would not do.
            for (uint32_t i = 0; i < length; ++i) w[i] = r[i];
        }
        return (dst + length) & kWindowMask;
    }
    // Reached when the match crosses or looks back past the window's edge, and also for distance 0
    // from a history not yet filled, which rewrites the bytes with themselves.
    for (uint32_t i = 0; i < length; ++i) {
        window[dst] = window[src];
        dst = (dst + 1) & kWindowMask;
        src = (src + 1) & kWindowMask;
    }
    return dst;
}

// The predictor step: shift the deltas, predict, take the coded delta, adapt every 32 bytes.
[[gnu::always_inline]] inline uint8_t PredictAudio(AudioChannelState &v, int32_t &channelDelta, uint32_t delta) {
    v.m_ByteCount++;
    v.m_D[3] = v.m_D[2];
    v.m_D[2] = v.m_D[1];
    v.m_D[1] = v.m_LastDelta - v.m_D[0];
    v.m_D[0] = v.m_LastDelta;
    // The sum is in eighths: with all weights 0 the prediction is the last value. Adding as
    // unsigned lets the sum wrap without undefined behaviour.
    const uint32_t sum = uint32_t(8 * v.m_LastValue) + uint32_t(v.m_K[0] * v.m_D[0]) + uint32_t(v.m_K[1] * v.m_D[1]) +
                         uint32_t(v.m_K[2] * v.m_D[2]) + uint32_t(v.m_K[3] * v.m_D[3]) + uint32_t(v.m_K[4] * channelDelta);
    const int32_t predicted = (int32_t(sum) >> 3) & 0xFF;
    // May be negative: prediction 5 and delta 10 give -5, returned as byte 251. Keeping -5 in
    // m_LastValue leads to the same later predictions as 251, because they are taken modulo 256.
    const int32_t value = predicted - int32_t(delta);
    const int32_t d = int32_t(int8_t(uint8_t(delta))) * 8;
    auto mag = [](int32_t x) { return uint32_t(x < 0 ? -x : x); };
    // Each total is the error that one weight choice would have had: entry 0 with the weights as
    // they are, then for each weight a pair with it one lower and one higher. channelDelta must
    // still hold the previous sample's value here.
    v.m_Dif[0] += mag(d);
    v.m_Dif[1] += mag(d - v.m_D[0]);
    v.m_Dif[2] += mag(d + v.m_D[0]);
    v.m_Dif[3] += mag(d - v.m_D[1]);
    v.m_Dif[4] += mag(d + v.m_D[1]);
    v.m_Dif[5] += mag(d - v.m_D[2]);
    v.m_Dif[6] += mag(d + v.m_D[2]);
    v.m_Dif[7] += mag(d - v.m_D[3]);
    v.m_Dif[8] += mag(d + v.m_D[3]);
    v.m_Dif[9] += mag(d - channelDelta);
    v.m_Dif[10] += mag(d + channelDelta);
    channelDelta = v.m_LastDelta = int8_t(uint8_t(uint8_t(value) - uint8_t(v.m_LastValue)));
    v.m_LastValue = value;
    if ((v.m_ByteCount & 31) == 0) {
        uint32_t m = 0;
        for (uint32_t i = 1; i < 11; ++i)
            if (v.m_Dif[i] < v.m_Dif[m]) m = i;
        std::memset(v.m_Dif, 0, sizeof v.m_Dif);
        if (m != 0) {
            // Entry 6 gives weight (6 - 1) / 2 = 2 and, being even, raises it. Since the step down
            // is allowed at -16, it can reach -17, while the step up stops at 16.
            int32_t &k = v.m_K[(m - 1) / 2];
            if (m & 1) {
                if (k >= -16) k--;
            } else {
                if (k < 16) k++;
            }
        }
    }
    return uint8_t(value);
}

}  // namespace

void BuildDecodeTable(const uint8_t *lengths, DecodeTable &table, uint32_t n) {
    uint32_t count[16] = {};
    for (uint32_t i = 0; i < n; ++i) count[lengths[i] & 15]++;
    count[0] = 0;
    table.m_Limit[0] = 0;
    table.m_Start[0] = 0;
    uint32_t code = 0;
    for (uint32_t len = 1; len < 16; ++len) {
        // Limits are left-aligned to 16 bits and lie just past the last code of their length.
        // Lengths 1, 2, 2 give 0x8000 for length 1 and 0x10000 for length 2, which the cap brings
        // to 0xFFFF.
        code = 2 * (code + count[len]);
        const uint32_t limit = code << (15 - len);
        table.m_Limit[len] = limit > 0xFFFF ? 0xFFFF : limit;
        table.m_Start[len] = table.m_Start[len - 1] + count[len - 1];
    }
    uint32_t next[16];
    std::memcpy(next, table.m_Start, sizeof next);
    uint32_t coded = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t len = lengths[i] & 15;
        if (len != 0) {
            table.m_Symbols[next[len]++] = uint16_t(i);
            coded++;
        }
    }
    table.m_uSymbolCount = n;
    table.m_uCodedCount = coded;
    // Short codes: one look-up by the leading kQuickBits bits.
    for (uint32_t q = 0; q < (1u << kQuickBits); ++q) {
        const uint32_t v = q << (16 - kQuickBits);
        uint32_t len = 1;
        while (len < kQuickBits && v >= table.m_Limit[len]) ++len;
        if (v >= table.m_Limit[len]) {
            table.m_QuickLength[q] = 0;
            continue;
        }
        // For the code lengths 1, 2, 2, v = 0xC000 has length 2 and index 1 + (0x4000 >> 14) = 2,
        // the third symbol.
        const uint32_t index = table.m_Start[len] + ((v - table.m_Limit[len - 1]) >> (16 - len));
        table.m_QuickLength[q] = index < coded ? uint8_t(len) : 0;
        table.m_Quick[q] = index < coded ? table.m_Symbols[index] : 0;
    }
}

uint32_t DecodeHuffmanSymbol(DecoderState &d, const DecodeTable &table) {
    StateCursor sc(d);
    return DecodeSymbol(sc.c, table);
}

// Gives the prediction without changing the state, so it takes the deltas as PredictAudio would
// have them after its shift.
uint32_t PredictedAudioValue(const AudioChannelState &v, int32_t channelDelta) {
    const int32_t d1 = v.m_LastDelta;
    const int32_t d2 = v.m_LastDelta - v.m_D[0];
    const int32_t d3 = v.m_D[1];
    const int32_t d4 = v.m_D[2];
    const uint32_t sum = uint32_t(8 * v.m_LastValue) + uint32_t(v.m_K[0] * d1) + uint32_t(v.m_K[1] * d2) +
                         uint32_t(v.m_K[2] * d3) + uint32_t(v.m_K[3] * d4) + uint32_t(v.m_K[4] * channelDelta);
    return uint32_t(int32_t(sum) >> 3) & 0xFF;
}

uint8_t PredictAudioSample(AudioChannelState &v, int32_t &channelDelta, uint32_t delta) {
    return PredictAudio(v, channelDelta, delta);
}

void ResetDecompressor(ArchiveReaderState &s) {
    DecoderState &d = s.m_Decoder;
    d.m_uReadPos = 0;
    d.m_uBitOffset = 0;
    d.m_uHeld = 0;
    d.m_bFailed = false;
    // The read position restarts for each entry since its packed data is separate; the rest
    // carries over for a solid one.
    if (s.m_File.m_uFlags & kFileSolid) return;
    d.m_uChannel = 0;
    d.m_iChannelDelta = 0;
    for (AudioChannelState &v : d.m_Audio) v = AudioChannelState{};
    std::memset(d.m_OldDist, 0, sizeof d.m_OldDist);
    d.m_uOldDistCounter = 0;
    d.m_uLastDist = 0;
    d.m_uLastLength = 0;
    if (!s.m_bWindowClean) std::memset(s.m_pWindow.get(), 0, kWindowSize);
    std::memset(d.m_PrevLengths, 0, sizeof d.m_PrevLengths);
    d.m_uWrite = 0;
    d.m_uFlushed = 0;
}

void RefillInputBuffer(ArchiveReaderState &s, bool first) {
    DecoderState &d = s.m_Decoder;
    if (first) {
        d.m_uHeld = ReadPackedData(s, d.m_Input, kInputBufferSize);
        d.m_uReadPos = 0;
        return;
    }
    // A buffer that was not filled to its end holds the last of the data already.
    if (d.m_uHeld < kInputBufferSize || d.m_uReadPos < kInputBufferSize - kKeepBytes) return;
    // Bytes 8160 to 8191 move to the front, and a read position of 8170 becomes 10.
    std::memmove(d.m_Input, d.m_Input + kInputBufferSize - kKeepBytes, kKeepBytes);
    d.m_uReadPos -= kInputBufferSize - kKeepBytes;
    d.m_uHeld = kKeepBytes + ReadPackedData(s, d.m_Input + kKeepBytes, kInputBufferSize - kKeepBytes);
}

bool ReadHuffmanTables(ArchiveReaderState &s) {
    DecoderState &d = s.m_Decoder;
    if (d.m_uReadPos > kTableRefill) RefillInputBuffer(s, false);
    // One peek covers the flags: bit 15 selects audio, bit 14 keeps the previous lengths, and for
    // audio bits 13 and 12 hold the channel count less one.
    uint32_t bits = PeekBits(d);
    d.m_bAudio = (bits & 0x8000) != 0;
    if (!(bits & 0x4000)) std::memset(d.m_PrevLengths, 0, sizeof d.m_PrevLengths);
    SkipBits(d, 2);
    uint32_t tableSize = kLzTableSize;
    if (d.m_bAudio) {
        d.m_uChannels = ((bits >> 12) & 3) + 1;
        if (d.m_uChannel >= d.m_uChannels) d.m_uChannel = 0;
        SkipBits(d, 2);
        tableSize = d.m_uChannels * kAudioSymbols;
    }
    uint8_t levelLengths[kLevelSymbols];
    for (uint32_t i = 0; i < kLevelSymbols; ++i) {
        levelLengths[i] = uint8_t(PeekBits(d) >> 12);
        SkipBits(d, 4);
    }
    BuildDecodeTable(levelLengths, d.m_LevelTable, kLevelSymbols);
    uint8_t lengths[kMaxTableSize] = {};
    for (uint32_t i = 0; i < tableSize;) {
        if (d.m_uReadPos > kLengthRefill) RefillInputBuffer(s, false);
        if (InputExhausted(d)) return false;
        const uint32_t n = DecodeHuffmanSymbol(d, d.m_LevelTable);
        if (n == kInvalidSymbol) return false;
        if (n <= 15) {
            // Lengths are coded as differences modulo 16: previous 14 and n = 3 give 1.
            lengths[i] = uint8_t((n + d.m_PrevLengths[i]) & 15);
            ++i;
            continue;
        }
        uint32_t repeat;
        uint8_t value = 0;
        if (n == 16) {
            // Two bits repeat the last length 3 to 6 times; the other two codes write runs of 3 to
            // 10 or 11 to 138 zeros.
            repeat = (PeekBits(d) >> 14) + 3;
            SkipBits(d, 2);
            value = i > 0 ? lengths[i - 1] : 0;  // a repeat at the start repeats a zero length
        } else if (n == 17) {
            repeat = (PeekBits(d) >> 13) + 3;
            SkipBits(d, 3);
        } else {
            repeat = (PeekBits(d) >> 9) + 11;
            SkipBits(d, 7);
        }
        for (; repeat > 0 && i < tableSize; --repeat) lengths[i++] = value;
    }
    if (InputExhausted(d)) return false;
    if (d.m_bAudio) {
        for (uint32_t c = 0; c < d.m_uChannels; ++c)
            BuildDecodeTable(lengths + c * kAudioSymbols, d.m_AudioTables[c], kAudioSymbols);
    } else {
        BuildDecodeTable(lengths, d.m_MainTable, kMainSymbols);
        BuildDecodeTable(lengths + kMainSymbols, d.m_DistTable, kDistSymbols);
        BuildDecodeTable(lengths + kMainSymbols + kDistSymbols, d.m_RepTable, kRepSymbols);
    }
    std::memcpy(d.m_PrevLengths, lengths, sizeof d.m_PrevLengths);  // unused tail stays zero
    return true;
}

void ReadFinalTables(ArchiveReaderState &s) {
    DecoderState &d = s.m_Decoder;
    // Tables for a following solid entry may trail the last symbol, and that entry will not read
    // any at its start. With fewer than 5 bytes left none are looked for, and a failed read does
    // not fail the entry already decoded.
    if (d.m_uHeld < d.m_uReadPos + 5) return;
    if (d.m_bAudio) {
        if (DecodeHuffmanSymbol(d, d.m_AudioTables[d.m_uChannel]) == kSymAudioTables) ReadHuffmanTables(s);
    } else {
        if (DecodeHuffmanSymbol(d, d.m_MainTable) == kSymTables) ReadHuffmanTables(s);
    }
}

bool DecompressFile(ArchiveReaderState &s) {
    DecoderState &d = s.m_Decoder;
    if (!s.m_pWindow) {  // made on the first compressed entry of the call, zeroed
        s.m_pWindow.reset(new (std::nothrow) uint8_t[kWindowSize]());
        if (!s.m_pWindow) return false;
        s.m_bWindowClean = true;
    }
    uint8_t *const window = s.m_pWindow.get();
    ResetDecompressor(s);
    s.m_bWindowClean = false;
    RefillInputBuffer(s, true);
    if (!(s.m_File.m_uFlags & kFileSolid) && !ReadHuffmanTables(s)) return false;
    // Holds the bytes still to come minus one: size 10 starts at 9 and ends at -1 after ten
    // literals.
    d.m_iBytesLeft = int32_t(s.m_File.m_uUnpackedSize) - 1;
    // The hot state lives in locals (window writes may alias any byte of the state); it goes
    // back to the state around every call that uses it.
    BitCursor c{d.m_Input, d.m_uReadPos, d.m_uBitOffset};
    uint32_t write = d.m_uWrite, held = d.m_uHeld;
    int32_t left = d.m_iBytesLeft;
    auto save = [&]() {
        d.m_uReadPos = c.pos;
        d.m_uBitOffset = c.bit;
        d.m_uWrite = write;
        d.m_iBytesLeft = left;
    };
    auto load = [&]() {
        c.pos = d.m_uReadPos;
        c.bit = d.m_uBitOffset;
        write = d.m_uWrite;
        left = d.m_iBytesLeft;
        held = d.m_uHeld;
    };
    auto tables = [&]() {
        save();
        const bool ok = ReadHuffmanTables(s);
        load();
        return ok;
    };
    while (left >= 0) {
        // A literal in the last window byte leaves write at kWindowSize, so it wraps here before
        // use.
        write &= kWindowMask;
        if (c.pos > kMainRefill) {
            save();
            RefillInputBuffer(s, false);
            load();
        }
        if (c.pos > held || (c.pos == held && c.bit != 0)) return false;  // the packed data ran out
        // Flushed 0 and write 1048400 leave 176 free bytes, under 270, so a flush must come before
        // a match could overwrite unflushed data. Equal positions mean nothing is pending.
        if (((d.m_uFlushed - write) & kWindowMask) < kFlushMargin && d.m_uFlushed != write) {
            save();
            FlushWindow(s);
            if (d.m_bFailed) return false;
        }
        if (d.m_bAudio) {
            // A run of samples up to the next refill, flush or end, with the channel in locals.
            uint32_t channel = d.m_uChannel;
            const uint32_t channels = d.m_uChannels;
            int32_t channelDelta = d.m_iChannelDelta;
            // At least one sample, as the checks above allow; more while they would still hold.
            const uint32_t room = kWindowSize - kFlushMargin + 1 - ((write - d.m_uFlushed) & kWindowMask);
            uint32_t run = std::min<uint32_t>(uint32_t(left) + 1, std::min<uint32_t>(room, kWindowSize - write));
            bool change = false, bad = false;
            for (bool firstSample = true; run > 0 && (firstSample || (c.pos <= kMainRefill && c.pos < held));
                 --run, firstSample = false) {
                const uint32_t symbol = DecodeSymbol(c, d.m_AudioTables[channel]);
                if (symbol >= kSymAudioTables) {
                    change = symbol == kSymAudioTables;
                    bad = !change;
                    break;
                }
                window[write++] = PredictAudio(d.m_Audio[channel], channelDelta, symbol);
                if (++channel >= channels) channel = 0;
                left--;
            }
            d.m_uChannel = channel;
            d.m_iChannelDelta = channelDelta;
            if (bad) return false;
            if (change && !tables()) return false;
            continue;
        }
        const uint32_t symbol = DecodeSymbol(c, d.m_MainTable);
        if (symbol < 256) {
            window[write++] = uint8_t(symbol);
            left--;
            continue;
        }
        uint32_t length, distance;
        if (symbol >= kSymLength) {
            if (symbol >= kSymLength + 28) return false;  // kInvalidSymbol
            const uint32_t lc = symbol - kSymLength;
            length = kLengthBase[lc] + 3 + ReadExtra(c, kLengthBits[lc]);
            const uint32_t dc = DecodeSymbol(c, d.m_DistTable);
            if (dc == kInvalidSymbol) return false;
            distance = kDistBase[dc] + 1 + ReadExtra(c, kDistBits[dc]);
            // Far matches carry an implied extra length: at distance 0x40000 both tests hold and
            // add 2.
            if (distance >= 0x2000) length++;
            if (distance >= 0x40000) length++;
        } else if (symbol == kSymTables) {
            if (!tables()) return false;
            continue;
        } else if (symbol >= kSymShortDistance) {
            const uint32_t sc = symbol - kSymShortDistance;
            distance = kShortBase[sc] + 1 + ReadExtra(c, kShortBits[sc]);
            length = 2;
        } else if (symbol > kSymRepeatLast) {
            // A difference of 1 selects the newest of the last four distances, 4 the oldest.
            distance = d.m_OldDist[(d.m_uOldDistCounter - (symbol - kSymRepeatLast)) & 3];
            const uint32_t lc = DecodeSymbol(c, d.m_RepTable);
            if (lc == kInvalidSymbol) return false;
            length = kLengthBase[lc] + 2 + ReadExtra(c, kLengthBits[lc]);
            if (distance >= 0x2000) length++;
            if (distance >= 0x40000) length++;
            if (distance > 256) length++;
        } else {
            // The stored length already contains the additions for distance, so none are made
            // again.
            length = d.m_uLastLength;
            distance = d.m_uLastDist;
        }
        // Repeats are recorded too, so the ring holds the distances of the last four matches, not
        // four different distances.
        d.m_OldDist[d.m_uOldDistCounter & 3] = distance;
        d.m_uOldDistCounter++;
        d.m_uLastDist = distance;
        d.m_uLastLength = length;
        // Can go below -1 when a match passes the entry's size; FlushWindow then refuses the
        // output of a wanted entry.
        left -= int32_t(length);
        write = CopyMatch(window, write, length, distance);
    }
    save();
    if (InputExhausted(d)) return false;
    ReadFinalTables(s);
    FlushWindow(s);
    return !d.m_bFailed;
}
