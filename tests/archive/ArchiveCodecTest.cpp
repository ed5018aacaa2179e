// The CRC, the cipher, the decode tables and the audio predictor, checked on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "HuffmanCode.h"
#include "archive/ArchiveCipher.h"
#include "archive/ArchiveCrc.h"
#include "archive/Decompressor.h"

namespace {

TEST(ArchiveCrc, StandardCheckValues) {
    CrcTable t;
    BuildCrcTable(t);
    EXPECT_EQ(0x352441C2u, ~UpdateCrc32(t, 0xFFFFFFFF, reinterpret_cast<const uint8_t *>("abc"), 3));
    EXPECT_EQ(0xCBF43926u, ~UpdateCrc32(t, 0xFFFFFFFF, reinterpret_cast<const uint8_t *>("123456789"), 9));
    EXPECT_EQ(0u, ~UpdateCrc32(t, 0xFFFFFFFF, nullptr, 0));
    // Long data goes four bytes a step; any split gives the byte-by-byte result.
    std::vector<uint8_t> data(10007);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 7));
    uint32_t bytewise = 0xFFFFFFFF;
    for (uint8_t b : data) bytewise = UpdateCrc32(t, bytewise, &b, 1);
    for (size_t split : {size_t(0), size_t(1), size_t(4095), size_t(5003)}) {
        const uint32_t c = UpdateCrc32(t, UpdateCrc32(t, 0xFFFFFFFF, data.data(), split), data.data() + split,
                                       data.size() - split);
        EXPECT_EQ(bytewise, c) << split;
    }
}

TEST(ArchiveCipher, RoundTripKeepsKeysInStepAndTheTableAPermutation) {
    CrcTable crc;
    BuildCrcTable(crc);
    for (const char *pw : {"a", "Q7 AB CDE", "tH3-dIg1ts", "a password that is longer than sixteen bytes"}) {
        SCOPED_TRACE(pw);
        ArchiveCipher enc, dec;
        CipherSetPassword(enc, crc, pw);
        CipherSetPassword(dec, crc, pw);
        uint8_t sorted[256];
        std::memcpy(sorted, enc.m_Subst, 256);
        std::sort(sorted, sorted + 256);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(i, sorted[i]);
        uint8_t plain[64], block[64];
        for (int i = 0; i < 64; ++i) plain[i] = uint8_t(i * 37 + 1);
        std::memcpy(block, plain, 64);
        for (int o = 0; o < 64; o += 16) CipherEncryptBlock(enc, block + o);
        EXPECT_NE(0, std::memcmp(block, plain, 16));
        for (int o = 0; o < 64; o += 16) CipherDecryptBlock(dec, block + o);
        EXPECT_EQ(0, std::memcmp(block, plain, 64));
        EXPECT_EQ(0, std::memcmp(enc.m_Key, dec.m_Key, sizeof enc.m_Key));
    }
    // A one-character password pairs it with a zero byte: "a" and "a\0" are one key.
    ArchiveCipher one, other;
    CipherSetPassword(one, crc, "a");
    CipherSetPassword(other, crc, "b");
    EXPECT_NE(0, std::memcmp(one.m_Subst, other.m_Subst, 256));
}

// Codes from the packer's canonical code builder decode to their symbols; an incomplete code's
// unused values give no symbol, not a symbol of an earlier table.
TEST(ArchiveDecodeTable, CanonicalCodesAndIncompleteCodes) {
    std::vector<uint32_t> counts(298, 0);
    for (uint32_t i = 0; i < 298; ++i) counts[i] = (i * 7919) % 1000 + (i < 20 ? 100000 : 0);
    const std::vector<uint8_t> lengths = BuildCodeLengths(counts, 15);
    const std::vector<uint32_t> codes = BuildCanonicalCodes(lengths);
    EXPECT_LE(*std::max_element(lengths.begin(), lengths.end()), 15);
    DecodeTable table;
    BuildDecodeTable(lengths.data(), table, 298);
    DecoderState d;
    for (uint32_t s = 0; s < 298; ++s) {
        SCOPED_TRACE(s);
        std::memset(d.m_Input, 0, sizeof d.m_Input);
        const uint32_t v = codes[s] << (24 - lengths[s]);  // left-aligned in three bytes
        d.m_Input[0] = uint8_t(v >> 16);
        d.m_Input[1] = uint8_t(v >> 8);
        d.m_Input[2] = uint8_t(v);
        d.m_uReadPos = d.m_uBitOffset = 0;
        EXPECT_EQ(s, DecodeHuffmanSymbol(d, table));
        EXPECT_EQ(lengths[s], d.m_uReadPos * 8 + d.m_uBitOffset);
    }
    // Symbols 5 and 9 with codes 0 and 10: the code 11 is unused.
    uint8_t partial[298] = {};
    partial[5] = 1;
    partial[9] = 2;
    BuildDecodeTable(partial, table, 298);
    for (uint8_t first : {uint8_t(0x00), uint8_t(0x80), uint8_t(0xC0)}) {
        std::memset(d.m_Input, 0, sizeof d.m_Input);
        d.m_Input[0] = first;
        d.m_uReadPos = d.m_uBitOffset = 0;
        const uint32_t expect = first == 0x00 ? 5 : first == 0x80 ? 9 : kInvalidSymbol;
        EXPECT_EQ(expect, DecodeHuffmanSymbol(d, table));
    }
    uint8_t none[19] = {};
    BuildDecodeTable(none, table, 19);
    d.m_uReadPos = d.m_uBitOffset = 0;
    EXPECT_EQ(kInvalidSymbol, DecodeHuffmanSymbol(d, table));
}

// The predictor adapts a weight every 32 bytes and decodes what the packer predicted.
TEST(ArchiveAudio, PredictorAdaptsAndInverts) {
    AudioChannelState dec, enc;
    int32_t decDelta = 0, encDelta = 0;
    bool adapted = false;
    for (int i = 0; i < 4096; ++i) {
        const uint8_t sample = uint8_t(128 + 100 * ((i / 16) % 2 ? 1 : -1) * (i % 16) / 16);
        const uint32_t delta = (PredictedAudioValue(enc, encDelta) - sample) & 0xFF;
        PredictAudioSample(enc, encDelta, delta);
        ASSERT_EQ(sample, PredictAudioSample(dec, decDelta, delta)) << i;
        if (i == 30) {
            EXPECT_TRUE(std::all_of(dec.m_K, dec.m_K + 5, [](int32_t k) { return k == 0; }));
        }
        adapted = adapted || std::any_of(dec.m_K, dec.m_K + 5, [](int32_t k) { return k != 0; });
        for (int32_t k : dec.m_K) ASSERT_TRUE(k >= -17 && k <= 16);
    }
    EXPECT_TRUE(adapted);
    EXPECT_EQ(4096u, dec.m_ByteCount);
    // The error sums are cleared after every 32nd byte.
    EXPECT_TRUE(std::all_of(dec.m_Dif, dec.m_Dif + 11, [](uint32_t x) { return x == 0; }));
}

}  // namespace
