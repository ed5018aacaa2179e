// The RAR 2.0 block cipher of the media archives: key set-up from a password, 16-byte block
// encryption and decryption, and the key update that follows every block (always from ciphertext).
#pragma once
#include <cstdint>

#include "archive/ArchiveCrc.h"

constexpr uint32_t kCipherBlockSize = 16;  // bytes per block: four little-endian u32 words
constexpr uint32_t kMaxPasswordLength = 255;

struct ArchiveCipher {
    uint32_t m_Key[4] = {};          // K[0] .. K[3]
    uint8_t m_Subst[256] = {};       // substitution table S, a permutation of 0 .. 255
    const uint32_t *m_pCrc = nullptr;  // the CRC table, not owned; set by CipherSetPassword
};

// Starts the cipher for one entry from password (at most kMaxPasswordLength bytes are used).
void CipherSetPassword(ArchiveCipher &cipher, const CrcTable &crc, const char *password);
void CipherEncryptBlock(ArchiveCipher &cipher, uint8_t *block);  // 16 bytes in place
void CipherDecryptBlock(ArchiveCipher &cipher, uint8_t *block);  // 16 bytes in place
void CipherUpdateKeys(ArchiveCipher &cipher, const uint8_t *block);
