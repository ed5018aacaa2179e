// RAR 2.0 compression for the packer: a hash-chain LZ parse over the 1 MB window with the
// format's old-distance, repeat and short-distance matches, the multimedia mode on the reader's
// own predictor, and the table blocks with code lengths coded against the previous table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BitWriter.h"
#include "archive/Decompressor.h"
#include "archive/RarFormat.h"

enum class EncodeMode { Lz, Audio };

// One compressed stream: a whole solid archive, or one entry of a plain archive. Entries are
// coded in order over one buffer holding all of the stream's bytes, so matches may reach back
// into earlier entries, as the decoder's shared window allows.
class Rar20Encoder {
public:
    explicit Rar20Encoder(const std::vector<uint8_t> &stream, uint32_t chainLength = 64);

    struct Result {
        std::vector<uint8_t> bytes;  // the entry's packed data
        uint32_t padCode = 0;        // a code that is not a table change, to pad encrypted data
        uint32_t padBits = 1;
    };

    // Codes stream bytes [begin, end) as the next entry; continues the previous entry's state
    // (window, distances, predictor, tables) when continuing is set.
    Result EncodeEntry(uint32_t begin, uint32_t end, EncodeMode mode, bool continuing);

    // Picks the smaller of the two modes (and the best channel count) for [begin, end).
    Result EncodeEntryBest(uint32_t begin, uint32_t end, bool continuing);

private:
    struct Token {
        uint16_t symbol;     // main symbol, or the audio delta
        uint8_t lengthClass; // repeat-length class (257 .. 260) or table's channel (audio)
        uint8_t distClass;   // distance class (270 and up)
        uint16_t lengthExtra;
        uint32_t distExtra;  // extra bits of the distance (short or long)
    };
    struct CodeState {       // what the decoder keeps between symbols and entries
        uint32_t oldDist[4] = {};
        uint32_t counter = 0;
        uint32_t lastDist = 0;
        uint32_t lastLength = 0;
        AudioChannelState audio[4];
        int32_t channelDelta = 0;
        uint32_t channel = 0;
        uint32_t channels = 1;
        bool audioMode = false;
        bool haveTables = false;
        std::vector<uint8_t> prevLengths = std::vector<uint8_t>(rar::kMaxTableSize, 0);
        uint32_t prevTableSize = 0;
        std::vector<uint8_t> lengths;  // current tables' code lengths, concatenated
        std::vector<uint32_t> codes;
    };

    void InsertPosition(uint32_t p);
    uint32_t MatchLength(uint32_t p, uint32_t distance, uint32_t limit) const;
    void TokenizeLz(CodeState &st, uint32_t &p, uint32_t end, std::vector<Token> &tokens, size_t maxTokens);
    void TokenizeAudio(CodeState &st, uint32_t &p, uint32_t end, uint32_t channels, std::vector<Token> &tokens,
                       size_t maxTokens);
    uint32_t ChooseChannels(const CodeState &st, uint32_t begin, uint32_t end) const;
    void WriteTables(CodeState &st, BitWriter &out, const std::vector<Token> &tokens, bool audio, uint32_t channels);
    Result Encode(CodeState &st, uint32_t begin, uint32_t end, EncodeMode mode, uint32_t channels, bool continuing);

    const std::vector<uint8_t> &m_Stream;
    uint32_t m_uChainLength;
    std::vector<int32_t> m_Head;  // newest position of each 3-byte hash, -1 for none
    std::vector<int32_t> m_Prev;  // previous position with the same hash, by position & window mask
    std::vector<int32_t> m_Pair;  // newest position of each 2-byte pair
    uint32_t m_uInserted = 0;     // positions before this one are in the chains
    CodeState m_State;
};
