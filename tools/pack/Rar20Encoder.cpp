// RAR 2.0 compression. The LZ parse prices each candidate (new match, old distance, repeat of the
// last match, short distance) in estimated bits and looks one byte ahead before taking a match;
// the audio mode codes the reader's predictor error. Tables are rebuilt every block of tokens.
#include "Rar20Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "HuffmanCode.h"

using namespace rar;

namespace {

// Turns ranges of a byte stream into RAR 2.0 coded data, one block at a time. A tokenizer first
// turns input into tokens, WriteTables derives Huffman codes from their counts, and Encode then
// writes the tokens with those codes. CodeState carries what a decoder would remember between
// blocks, and m_State keeps it between entries, so entries of a continuing stream must be coded in
// order. The match-search chains belong to the encoder itself and are shared by trial encodings,
// while each trial works on its own CodeState.
constexpr size_t kBlockTokens = 1u << 16;      // tokens per table block
// At a distance of kWindowSize the candidate's slot in the m_Prev ring would be the very slot of
// the current position.
constexpr uint32_t kMaxDistance = kWindowSize - 1;
constexpr uint32_t kHashBits = 17;

// Reads three bytes, so callers check that they exist. The top 17 bits of the product index
// m_Head; different bytes may share a slot, which is harmless because MatchLength compares the
// real data.
inline uint32_t Hash3(const uint8_t *p) {
    return ((uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
}

// Finds the last class whose base does not exceed the value; the rest goes into extra bits. The
// downward search relies on class 0 having base 0.
inline uint32_t LengthClass(uint32_t coded) {
    uint32_t c = 27;
    while (kLengthBase[c] > coded) --c;
    return c;
}

// The first base above v lies one past the wanted class. With bases running 0, 1, 2, 3, 4, 6, a
// value of 5 finds index 5 and returns class 4, leaving an extra value of 1.
inline uint32_t DistClass(uint32_t v) {
    return uint32_t(std::upper_bound(kDistBase, kDistBase + 48, v) - kDistBase) - 1;
}

inline uint32_t ShortClass(uint32_t v) {
    uint32_t c = 7;
    while (kShortBase[c] > v) --c;
    return c;
}

// Far copies have a longer minimum length, so this amount is taken off before a length is coded: 0
// below 0x2000, 1 from there, 2 from 0x40000. A new match of 10 bytes at distance 0x3000 is coded
// as 10 - 3 - 1 = 6.
inline uint32_t LongAdjust(uint32_t d) { return (d >= 0x2000) + (d >= 0x40000); }

}  // namespace

Rar20Encoder::Rar20Encoder(const std::vector<uint8_t> &stream, uint32_t chainLength)
    : m_Stream(stream), m_uChainLength(chainLength), m_Head(1u << kHashBits, -1), m_Prev(kWindowSize, -1),
      m_Pair(1u << 16, -1) {}

// Positions must arrive in ascending order, and one already passed is ignored. That lets the
// look-ahead and a second trial encoding insert freely; entering a position twice would link it to
// itself in m_Prev.
void Rar20Encoder::InsertPosition(uint32_t p) {
    if (p < m_uInserted) return;
    m_uInserted = p + 1;
    const uint8_t *s = m_Stream.data();
    if (p + 1 < m_Stream.size()) m_Pair[uint32_t(s[p]) << 8 | s[p + 1]] = int32_t(p);
    if (p + 2 >= m_Stream.size()) return;
    const uint32_t h = Hash3(s + p);
    m_Prev[p & kWindowMask] = m_Head[h];
    m_Head[h] = int32_t(p);
}

// A distance of 0 or one reaching before the stream gives 0. Source and target may overlap: in
// "abababab" at position 2 with distance 2 and limit 6 the result is 6. The caller keeps p + limit
// within the stream.
uint32_t Rar20Encoder::MatchLength(uint32_t p, uint32_t distance, uint32_t limit) const {
    if (distance == 0 || distance > p) return 0;
    const uint8_t *a = m_Stream.data() + p;
    const uint8_t *b = a - distance;
    uint32_t n = 0;
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

void Rar20Encoder::TokenizeLz(CodeState &st, uint32_t &p, uint32_t end, std::vector<Token> &tokens, size_t maxTokens) {
    struct Choice {
        int32_t gain = 0;  // bits saved against literals
        uint32_t length = 0, distance = 0;
        int kind = 0;      // 0 literal, 1 repeat last, 2 old distance (index in oldSlot), 3 short, 4 new
        uint32_t oldSlot = 0;
    };
    const uint8_t *s = m_Stream.data();
    // The best new match at q from the hash chain, as (gain, length, distance).
    auto findNew = [&](uint32_t q, uint32_t limit) {
        Choice best;
        // Hash3 needs three bytes at q, and a new match has at least three.
        if (q + 2 >= m_Stream.size() || limit < 3) return best;
        int32_t cand = m_Head[Hash3(s + q)];
        if (cand == int32_t(q)) cand = m_Prev[q & kWindowMask];  // q itself is in the chain already
        uint32_t chain = m_uChainLength;
        for (uint32_t steps = 0; cand >= 0 && steps < chain; ++steps) {
            const uint32_t d = q - uint32_t(cand);
            // The chain runs from near to far, so the first candidate out of reach ends the
            // search.
            if (d > kMaxDistance || uint32_t(cand) >= q) break;
            // The coded length tops out at 255, which with the minimum of 3 makes 258 bytes, plus
            // the adjustment for far copies.
            const uint32_t maxLen = std::min(limit, 258 + LongAdjust(d));
            // A candidate that differs at offset best.length cannot be longer than the best so
            // far, so the full comparison is skipped.
            if (s[uint32_t(cand) + best.length] == s[q + best.length] || best.length == 0) {
                const uint32_t len = MatchLength(q, d, maxLen);
                // A shorter match has no code at this distance, and the unsigned subtraction below
                // would wrap.
                if (len >= 3 + LongAdjust(d)) {
                    const uint32_t lc = LengthClass(len - 3 - LongAdjust(d));
                    const uint32_t dc = DistClass(d - 1);
                    // Literals are priced at 9 bits each, the length symbol at 7 and the distance
                    // symbol at 5, plus extra bits. Four bytes with one extra distance bit and no
                    // extra length bits gain 36 - 13 = 23.
                    const int32_t gain = int32_t(len * 9) - int32_t(7 + kLengthBits[lc] + 5 + kDistBits[dc]);
                    if (gain > best.gain) {
                        best = {gain, len, d, 4, 0};
                        // Cuts the remaining search to an eighth of the usual length: with a chain
                        // length of 64, a hit at step 10 lowers the bound from 64 to 19.
                        if (len >= 32) chain = std::min(chain, steps + 1 + m_uChainLength / 8);  // good enough
                    }
                    if (len >= 128 || (len == maxLen && maxLen == limit)) break;  // long enough
                }
            }
            const int32_t next = m_Prev[uint32_t(cand) & kWindowMask];
            // Slots of the ring are reused by later positions, so a link may point forward;
            // insisting on descending positions guarantees an end.
            if (next >= cand) break;
            cand = next;
        }
        return best;
    };
    while (p < end && tokens.size() < maxTokens) {
        // Matches stop at the entry's end, so no token crosses into the next entry. 260 is the
        // longest copy either coded form below can reach.
        const uint32_t limit = std::min<uint32_t>(end - p, 260);
        InsertPosition(p);
        Choice best = findNew(p, limit);
        for (uint32_t i = 0; i < 4; ++i) {
            // Goes through the ring from newest to oldest: with a counter of 6 the slots are 1, 0,
            // 3, 2. A distance of 0 is rejected by MatchLength.
            const uint32_t d = st.oldDist[(st.counter - 1 - i) & 3];
            // Old distances above 256 take one more off the length than LongAdjust does: 5 bytes
            // at distance 300 are coded as 5 - 2 - 1 = 2.
            const uint32_t adj = LongAdjust(d) + (d > 256);
            const uint32_t len = MatchLength(p, d, std::min(limit, 257 + adj));
            if (len >= 2 + adj) {
                const uint32_t lc = LengthClass(len - 2 - adj);
                const int32_t gain = int32_t(len * 9) - int32_t(7 + 3 + kLengthBits[lc]);
                if (gain > best.gain) best = {gain, len, d, 2, i};
            }
        }
        // This token carries neither length nor distance, so the last match must fit and repeat in
        // full.
        if (st.lastLength >= 2 && st.lastLength <= limit && MatchLength(p, st.lastDist, st.lastLength) == st.lastLength) {
            const int32_t gain = int32_t(st.lastLength * 9) - 7;
            if (gain > best.gain) best = {gain, st.lastLength, st.lastDist, 1, 0};
        }
        if (best.length < 3 && limit >= 2) {
            const int32_t q = m_Pair[uint32_t(s[p]) << 8 | s[p + 1]];
            if (q >= 0 && uint32_t(q) < p && p - uint32_t(q) <= 256) {
                const uint32_t d = p - uint32_t(q);
                const int32_t gain = 18 - int32_t(8 + kShortBits[ShortClass(d - 1)]);
                if (gain > best.gain) best = {gain, 2, d, 3, 0};
            }
        }
        // One byte of look-ahead: a clearly better new match at p + 1 takes a literal first.
        if (best.kind != 0 && best.length < 32 && p + 1 < end) {
            InsertPosition(p + 1);
            const Choice ahead = findNew(p + 1, std::min<uint32_t>(end - p - 1, 260));
            // Only a literal is emitted now; the next round finds the later match again by itself.
            // Against a gain of 20 here, the match ahead needs at least 30.
            if (ahead.gain > best.gain + 9) best = Choice{};
        }
        Token t{};
        if (best.kind == 0) {
            t.symbol = s[p];
            tokens.push_back(t);
            ++p;
            continue;
        }
        const uint32_t len = best.length, d = best.distance;
        switch (best.kind) {
        case 1:
            t.symbol = kSymRepeatLast;
            break;
        case 2: {
            t.symbol = uint16_t(kSymOldDistance + best.oldSlot);
            const uint32_t coded = len - 2 - LongAdjust(d) - (d > 256);
            t.lengthClass = uint8_t(LengthClass(coded));
            t.lengthExtra = uint16_t(coded - kLengthBase[t.lengthClass]);
            break;
        }
        case 3: {
            const uint32_t sc = ShortClass(d - 1);
            t.symbol = uint16_t(kSymShortDistance + sc);
            t.distExtra = d - 1 - kShortBase[sc];
            break;
        }
        // The length class is part of the symbol here, so Encode recovers it by subtracting
        // kSymLength, and lengthClass stays unused.
        default: {
            const uint32_t coded = len - 3 - LongAdjust(d);
            const uint32_t lc = LengthClass(coded);
            t.symbol = uint16_t(kSymLength + lc);
            t.lengthExtra = uint16_t(coded - kLengthBase[lc]);
            t.distClass = uint8_t(DistClass(d - 1));
            t.distExtra = d - 1 - kDistBase[t.distClass];
            break;
        }
        }
        tokens.push_back(t);
        // Every copy enters the ring, repeats and old distances included. The decoder does the
        // same, and any difference would make later old-distance slots point at other distances.
        st.oldDist[st.counter & 3] = d;
        st.counter++;
        st.lastDist = d;
        st.lastLength = len;
        // Bytes inside the copy are entered too, so later matches can start there; p itself is
        // already in.
        for (uint32_t i = 1; i < len; ++i) InsertPosition(p + i);
        p += len;
    }
}

void Rar20Encoder::TokenizeAudio(CodeState &st, uint32_t &p, uint32_t end, uint32_t channels,
                                 std::vector<Token> &tokens, size_t maxTokens) {
    const uint8_t *s = m_Stream.data();
    for (; p < end && tokens.size() < maxTokens; ++p) {
        // Audio coding searches no matches, but a later LZ entry of the same stream may copy from
        // these bytes.
        InsertPosition(p);
        AudioChannelState &v = st.audio[st.channel];
        // The decoder subtracts this from the same prediction, modulo 256. Predicting 100 for a
        // sample of 103 gives 253, and 100 - 253 wraps back to 103.
        const uint32_t delta = (PredictedAudioValue(v, st.channelDelta) - s[p]) & 0xFF;
        PredictAudioSample(v, st.channelDelta, delta);
        Token t{};
        t.symbol = uint16_t(delta);
        // Audio tokens have no length, so this field carries the channel, by which WriteTables
        // sorts the counts.
        t.lengthClass = uint8_t(st.channel);
        tokens.push_back(t);
        if (++st.channel >= channels) st.channel = 0;
    }
}

// Estimates the coded size of [begin, end) for each channel count by the predictor's entropy.
uint32_t Rar20Encoder::ChooseChannels(const CodeState &start, uint32_t begin, uint32_t end) const {
    const uint8_t *s = m_Stream.data();
    end = std::min(end, begin + (4u << 20));  // a sample is enough
    double bestBits = 0;
    uint32_t best = 1;
    for (uint32_t c = 1; c <= 4; ++c) {
        // Every trial starts from a copy of the same predictor state, so the channel counts are
        // compared on equal terms and the caller's state does not move.
        CodeState st = start;
        if (st.channel >= c) st.channel = 0;
        std::vector<uint32_t> counts(4 * 256, 0);
        for (uint32_t p = begin; p < end; ++p) {
            AudioChannelState &v = st.audio[st.channel];
            const uint32_t delta = (PredictedAudioValue(v, st.channelDelta) - s[p]) & 0xFF;
            PredictAudioSample(v, st.channelDelta, delta);
            counts[st.channel * 256 + delta]++;
            if (++st.channel >= c) st.channel = 0;
        }
        double bits = 0;
        for (uint32_t ch = 0; ch < c; ++ch) {
            double total = 0;
            for (uint32_t i = 0; i < 256; ++i) total += counts[ch * 256 + i];
            for (uint32_t i = 0; i < 256; ++i)
                if (const double n = counts[ch * 256 + i]) bits -= n * std::log2(n / total);
            // Charges 1600 bits for each channel, so an extra channel has to save more than that
            // in sample data to win.
            bits += 200 * 8;  // a table per channel
        }
        // Only a strictly smaller estimate replaces the best, so a tie goes to fewer channels.
        if (c == 1 || bits < bestBits) {
            bestBits = bits;
            best = c;
        }
    }
    return best;
}

// Writes a table block for tokens and makes it the current tables of st.
void Rar20Encoder::WriteTables(CodeState &st, BitWriter &out, const std::vector<Token> &tokens, bool audio,
                               uint32_t channels) {
    std::vector<uint8_t> lengths;
    if (audio) {
        std::vector<std::vector<uint32_t>> counts(channels, std::vector<uint32_t>(kAudioSymbols, 0));
        for (const Token &t : tokens) counts[t.lengthClass][t.symbol]++;
        for (uint32_t c = 0; c < channels; ++c) {
            counts[c][kSymAudioTables]++;  // every channel's table can end the block
            const std::vector<uint8_t> l = BuildCodeLengths(counts[c], kMaxCodeLength);
            lengths.insert(lengths.end(), l.begin(), l.end());
        }
    } else {
        std::vector<uint32_t> main(kMainSymbols, 0), dist(kDistSymbols, 0), rep(kRepSymbols, 0);
        // Symbols from kSymLength up are followed by a distance symbol and old-distance symbols by
        // a length symbol from the repeat table; the others need no second table. Encode makes the
        // same distinction when writing.
        for (const Token &t : tokens) {
            main[t.symbol]++;
            if (t.symbol >= kSymLength) dist[t.distClass]++;
            else if (t.symbol > kSymRepeatLast && t.symbol < kSymShortDistance) rep[t.lengthClass]++;
        }
        main[kSymTables]++;  // the table change always has a code
        for (const auto *counts : {&main, &dist, &rep}) {
            const std::vector<uint8_t> l = BuildCodeLengths(*counts, kMaxCodeLength);
            lengths.insert(lengths.end(), l.begin(), l.end());
        }
    }
    const uint32_t size = uint32_t(lengths.size());
    // Lengths are sent as differences from the previous table only when that table has the same
    // kind and size. Going from one audio channel to two doubles the size, so the differences then
    // start from zeros.
    const bool keep = st.haveTables && st.prevTableSize == size && st.audioMode == audio;
    if (!keep) std::fill(st.prevLengths.begin(), st.prevLengths.end(), 0);
    out.Put((audio ? 2u : 0u) | (keep ? 1u : 0u), 2);
    if (audio) out.Put(channels - 1, 2);
    // Code-length symbols: deltas 0 .. 15, 16 repeats the previous length, 17 / 18 zero runs.
    struct LevelSymbol {
        uint8_t symbol, bits;
        uint8_t extra;
    };
    std::vector<LevelSymbol> seq;
    for (uint32_t i = 0; i < size;) {
        uint32_t run = 1;
        while (i + run < size && lengths[i + run] == lengths[i]) ++run;
        if (lengths[i] == 0 && run >= 3) {
            // Symbol 17 covers 3 to 10 zeros and symbol 18 covers 11 to 138. A run of 150 becomes
            // 18 with extra 127, then 18 with extra 1 for the remaining 12.
            run = std::min<uint32_t>(run, 138);
            if (run >= 11) seq.push_back({18, 7, uint8_t(run - 11)});
            else seq.push_back({17, 3, uint8_t(run - 3)});
            i += run;
            continue;
        }
        // Differences wrap modulo 16: going from length 9 to 7 sends 14. Zero runs shorter than
        // three also come through here.
        seq.push_back({uint8_t((lengths[i] - st.prevLengths[i]) & 15), 0, 0});
        ++i;
        // Symbol 16 repeats the length just sent 3 to 6 times. A run of 9 is one difference, a
        // repeat of 6 and two more differences from the loop below.
        for (run -= 1; run >= 3; ) {
            const uint32_t r = std::min<uint32_t>(run, 6);
            seq.push_back({16, 2, uint8_t(r - 3)});
            i += r;
            run -= r;
        }
        for (; run > 0; --run, ++i) seq.push_back({uint8_t((lengths[i] - st.prevLengths[i]) & 15), 0, 0});
    }
    std::vector<uint32_t> levelCounts(kLevelSymbols, 0);
    for (const LevelSymbol &l : seq) levelCounts[l.symbol]++;
    // The limit is 15 because each of these lengths is itself sent in 4 bits.
    const std::vector<uint8_t> levelLengths = BuildCodeLengths(levelCounts, 15);
    const std::vector<uint32_t> levelCodes = BuildCanonicalCodes(levelLengths);
    for (uint8_t l : levelLengths) out.Put(l, 4);
    for (const LevelSymbol &l : seq) {
        out.Put(levelCodes[l.symbol], levelLengths[l.symbol]);
        out.Put(l.extra, l.bits);
    }
    // Must wait until the sequence is built, since its differences are taken against the old
    // lengths.
    std::copy(lengths.begin(), lengths.end(), st.prevLengths.begin());
    std::fill(st.prevLengths.begin() + size, st.prevLengths.end(), 0);
    st.prevTableSize = size;
    st.haveTables = true;
    st.audioMode = audio;
    if (audio) {
        st.channels = channels;
        if (st.channel >= channels) st.channel = 0;
    }
    st.lengths = lengths;
    st.codes.clear();
    if (audio) {
        // Canonical codes start afresh in every table, so each slice is built separately. The
        // results are joined in the order of st.lengths, so one index finds both a code and its
        // length.
        for (uint32_t c = 0; c < channels; ++c) {
            const std::vector<uint8_t> l(lengths.begin() + c * kAudioSymbols, lengths.begin() + (c + 1) * kAudioSymbols);
            const std::vector<uint32_t> codes = BuildCanonicalCodes(l);
            st.codes.insert(st.codes.end(), codes.begin(), codes.end());
        }
    } else {
        uint32_t offset = 0;
        for (uint32_t n : {kMainSymbols, kDistSymbols, kRepSymbols}) {
            const std::vector<uint8_t> l(lengths.begin() + offset, lengths.begin() + offset + n);
            const std::vector<uint32_t> codes = BuildCanonicalCodes(l);
            st.codes.insert(st.codes.end(), codes.begin(), codes.end());
            offset += n;
        }
    }
}

Rar20Encoder::Result Rar20Encoder::Encode(CodeState &st, uint32_t begin, uint32_t end, EncodeMode mode,
                                          uint32_t channels, bool continuing) {
    BitWriter out;
    const bool audio = mode == EncodeMode::Audio;
    if (!continuing) {
        CodeState fresh;
        st = fresh;
    }
    auto putSymbol = [&](uint32_t index) { out.Put(st.codes[index], st.lengths[index]); };
    // The table change of the current tables: 269 of the main table, or 256 of the channel's.
    auto tableChangeIndex = [&]() {
        return st.audioMode ? st.channel * kAudioSymbols + kSymAudioTables : kSymTables;
    };
    uint32_t p = begin;
    std::vector<Token> tokens;
    bool first = true;
    while (p < end) {
        // Tokenize one block; the decoder's state moves as the tokens would move it.
        tokens.clear();
        // The tables depend on the block's tokens, so tokenizing comes first. The table change in
        // front of them must still use the old tables and channel, which is why the state is
        // rewound to this copy afterwards.
        CodeState before = st;
        if (audio) {
            if (st.channel >= channels) st.channel = 0;
            TokenizeAudio(st, p, end, channels, tokens, kBlockTokens);
        } else {
            TokenizeLz(st, p, end, tokens, kBlockTokens);
        }
        // Table block: at the very start of a plain stream it stands alone; anywhere else the
        // current tables announce it.
        CodeState after = st;
        st = before;
        if (!first || continuing) putSymbol(tableChangeIndex());
        WriteTables(st, out, tokens, audio, channels);
        // The token state (distances, predictor) is the one the block ends with.
        after.haveTables = st.haveTables;
        after.audioMode = st.audioMode;
        after.channels = st.channels;
        after.prevLengths = st.prevLengths;
        after.prevTableSize = st.prevTableSize;
        after.lengths = st.lengths;
        after.codes = st.codes;
        // WriteTables changed only st, so this is the channel the tokenizer stopped at, while the
        // writing loop below starts again from the block's first channel.
        const uint32_t channelAfter = after.channel;
        uint32_t channel = st.channel;
        for (const Token &t : tokens) {
            if (audio) {
                out.Put(st.codes[channel * kAudioSymbols + t.symbol], st.lengths[channel * kAudioSymbols + t.symbol]);
                if (++channel >= channels) channel = 0;
                continue;
            }
            putSymbol(t.symbol);
            // The decoder reads in this fixed order: length extra bits, distance symbol, distance
            // extra bits.
            if (t.symbol >= kSymLength) {
                out.Put(t.lengthExtra, kLengthBits[t.symbol - kSymLength]);
                out.Put(st.codes[kMainSymbols + t.distClass], st.lengths[kMainSymbols + t.distClass]);
                out.Put(t.distExtra, kDistBits[t.distClass]);
            } else if (t.symbol >= kSymShortDistance) {
                out.Put(t.distExtra, kShortBits[t.symbol - kSymShortDistance]);
            } else if (t.symbol > kSymRepeatLast) {
                const uint32_t r = kMainSymbols + kDistSymbols + t.lengthClass;
                out.Put(st.codes[r], st.lengths[r]);
                out.Put(t.lengthExtra, kLengthBits[t.lengthClass]);
            }
        }
        st = std::move(after);
        st.channel = channelAfter;
        first = false;
    }
    Result r;
    // Padding for encryption: a symbol that is not a table change, should a reader peek at it.
    const uint32_t change = tableChangeIndex();
    const uint32_t base = st.audioMode ? st.channel * kAudioSymbols : 0;
    // BuildCodeLengths gives at least two symbols a code, so one besides the table change exists
    // once there are tables. An empty range on a new stream has none, and the search is skipped.
    for (uint32_t i = 0; st.haveTables && i < (st.audioMode ? kAudioSymbols : kMainSymbols); ++i) {
        if (base + i != change && st.lengths[base + i] != 0) {
            r.padCode = st.codes[base + i];
            r.padBits = st.lengths[base + i];
            break;
        }
    }
    // Readers may look a few bytes past the last code: give them harmless codes to read.
    const uint64_t padded = out.BitCount() + 32;
    while (st.haveTables && out.BitCount() < padded) out.Put(r.padCode, r.padBits);
    r.bytes = out.Finish();
    return r;
}

Rar20Encoder::Result Rar20Encoder::EncodeEntry(uint32_t begin, uint32_t end, EncodeMode mode, bool continuing) {
    // The estimate starts from the predictor state the stream has reached, so it has to run before
    // Encode advances m_State.
    const uint32_t channels = mode == EncodeMode::Audio ? ChooseChannels(m_State, begin, end) : 1;
    return Encode(m_State, begin, end, mode, channels, continuing);
}

// Codes the range both ways on copies of m_State and keeps only the winner's state, since the next
// entry must continue from the bytes really written. The LZ trial goes first: after an audio trial
// the chain heads would already hold positions ahead of the search, and it would stop at the first
// of them.
Rar20Encoder::Result Rar20Encoder::EncodeEntryBest(uint32_t begin, uint32_t end, bool continuing) {
    CodeState lzState = m_State;
    Result lz = Encode(lzState, begin, end, EncodeMode::Lz, 1, continuing);  // fills the chains
    CodeState audioState = m_State;
    const uint32_t channels = ChooseChannels(m_State, begin, end);
    Result audio = Encode(audioState, begin, end, EncodeMode::Audio, channels, continuing);
    // On equal size the LZ result is kept.
    if (audio.bytes.size() < lz.bytes.size()) {
        m_State = std::move(audioState);
        return audio;
    }
    m_State = std::move(lzState);
    return lz;
}
