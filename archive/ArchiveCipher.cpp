// RAR 2.0 cipher: a 32-round Feistel network over four words with a password-shuffled S-box.
// The starting key words and S-box are the format's public constants.
#include "archive/ArchiveCipher.h"

#include <cstring>

namespace {

// Turns a password into cipher state and then transforms 16-byte blocks in place.
// CipherSetPassword has to run first, because it stores the CRC table pointer that
// CipherUpdateKeys reads and resets the keys and S-box. Both block functions share RunRounds and
// differ in the round order, then fold the block's ciphertext into the keys. Each block therefore
// depends on the ones before it: blocks must be processed in stream order, without skipping or
// repeating one.
constexpr uint32_t kInitialKey[4] = {0xD3A3B879u, 0x3F6D12F7u, 0x7515A235u, 0xA4E7F123u};

constexpr uint8_t kInitialSubst[256] = {
    215, 19,  149, 35,  73,  197, 192, 205, 249, 28,  16,  119, 48,  221, 2,   42,
    232, 1,   177, 233, 14,  88,  219, 25,  223, 195, 244, 90,  87,  239, 153, 137,
    255, 199, 147, 70,  92,  66,  246, 13,  216, 40,  62,  29,  217, 230, 86,  6,
    71,  24,  171, 196, 101, 113, 218, 123, 93,  91,  163, 178, 202, 67,  44,  235,
    107, 250, 75,  234, 49,  167, 125, 211, 83,  114, 157, 144, 32,  193, 143, 36,
    158, 124, 247, 187, 89,  214, 141, 47,  121, 228, 61,  130, 213, 194, 174, 251,
    97,  110, 54,  229, 115, 57,  152, 94,  105, 243, 212, 55,  209, 245, 63,  11,
    164, 200, 31,  156, 81,  176, 227, 21,  76,  99,  139, 188, 127, 17,  248, 51,
    207, 120, 189, 210, 8,   226, 41,  72,  183, 203, 135, 165, 166, 60,  98,  7,
    122, 38,  155, 170, 69,  172, 252, 238, 39,  134, 59,  128, 236, 27,  240, 80,
    131, 3,   85,  206, 145, 79,  154, 142, 159, 220, 201, 133, 74,  64,  20,  129,
    224, 185, 138, 103, 173, 182, 43,  34,  254, 82,  198, 151, 231, 180, 58,  10,
    118, 26,  102, 12,  50,  132, 22,  191, 136, 111, 162, 179, 45,  4,   148, 108,
    161, 56,  78,  126, 242, 222, 15,  175, 146, 23,  33,  241, 181, 190, 77,  225,
    0,   46,  169, 186, 68,  95,  237, 65,  53,  208, 253, 168, 9,   18,  100, 52,
    116, 184, 160, 96,  109, 37,  30,  106, 140, 104, 150, 5,   204, 117, 112, 84,
};

// n must be 1 to 31, since a shift by 32 is undefined; the rounds use 11 and 17.
inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t LoadWord(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreWord(uint8_t *p, uint32_t w) {
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
    p[2] = uint8_t(w >> 16);
    p[3] = uint8_t(w >> 24);
}

inline uint32_t Substitute(const ArchiveCipher &c, uint32_t t) {
    return uint32_t(c.m_Subst[t & 0xFF]) | uint32_t(c.m_Subst[(t >> 8) & 0xFF]) << 8 |
           uint32_t(c.m_Subst[(t >> 16) & 0xFF]) << 16 | uint32_t(c.m_Subst[t >> 24]) << 24;
}

// Runs the rounds from first to last (inclusive, stepping by step) over w and writes the block.
void RunRounds(const ArchiveCipher &c, uint8_t *block, int first, int last, int step) {
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = LoadWord(block + 4 * i) ^ c.m_Key[i];
    // Decryption is the same loop with r from 31 down to 0, so the keys come as K[3], K[2], K[1],
    // K[0] and repeat. The end test sits at the bottom so that last is still run in either
    // direction.
    for (int r = first;; r += step) {
        const uint32_t key = c.m_Key[r & 3];
        const uint32_t ta = w[0] ^ Substitute(c, (w[2] + Rol(w[3], 11)) ^ key);
        const uint32_t tb = w[1] ^ Substitute(c, (w[3] ^ Rol(w[2], 17)) + key);
        w[0] = w[2];
        w[1] = w[3];
        w[2] = ta;
        w[3] = tb;
        if (r == last) break;
    }
    // The halves leave crossed over, which cancels the last round's swap; without it the reversed
    // rounds would not undo the forward ones.
    StoreWord(block + 0, w[2] ^ c.m_Key[0]);
    StoreWord(block + 4, w[3] ^ c.m_Key[1]);
    StoreWord(block + 8, w[0] ^ c.m_Key[2]);
    StoreWord(block + 12, w[1] ^ c.m_Key[3]);
}

}  // namespace

void CipherUpdateKeys(ArchiveCipher &cipher, const uint8_t *block) {
    for (int m = 0; m < 16; ++m) cipher.m_Key[m & 3] ^= cipher.m_pCrc[block[m]];
}

void CipherEncryptBlock(ArchiveCipher &cipher, uint8_t *block) {
    RunRounds(cipher, block, 0, 31, 1);
    CipherUpdateKeys(cipher, block);
}

void CipherDecryptBlock(ArchiveCipher &cipher, uint8_t *block) {
    uint8_t incoming[kCipherBlockSize];
    // RunRounds overwrites the ciphertext that the key update needs, so it is saved first.
    std::memcpy(incoming, block, kCipherBlockSize);
    RunRounds(cipher, block, 31, 0, -1);
    CipherUpdateKeys(cipher, incoming);
}

void CipherSetPassword(ArchiveCipher &cipher, const CrcTable &crc, const char *password) {
    cipher.m_pCrc = crc;
    std::memcpy(cipher.m_Key, kInitialKey, sizeof kInitialKey);
    std::memcpy(cipher.m_Subst, kInitialSubst, sizeof kInitialSubst);
    uint8_t p[256] = {};  // the password, zero-padded: P[i + 1] is 0 past an odd length
    const size_t n = password ? strnlen(password, kMaxPasswordLength) : 0;
    std::memcpy(p, password, n);
    for (uint32_t j = 0; j < 256; ++j) {
        for (size_t i = 0; i < n; i += 2) {
            const uint8_t a = uint8_t(crc[(p[i + 1] + j) & 0xFF]);
            uint8_t b = uint8_t(crc[(p[i] - j) & 0xFF]);
            // b walks up to a modulo 256, so it stops after at most 255 swaps: from b = 250 to a =
            // 3 it makes 9. Swapping keeps the table a permutation.
            for (uint32_t k = 1; b != a; ++k, b = uint8_t(b + 1)) {
                const uint8_t other = uint8_t(b + i + k);
                const uint8_t t = cipher.m_Subst[b];
                cipher.m_Subst[b] = cipher.m_Subst[other];
                cipher.m_Subst[other] = t;
            }
        }
    }
    // Run for the key updates; the encrypted password itself is thrown away. A 17-byte password
    // takes two blocks, the second padded with zeros, and an empty one leaves the starting keys.
    for (size_t i = 0; i < n; i += kCipherBlockSize) CipherEncryptBlock(cipher, p + i);
    explicit_bzero(p, sizeof p);
}
