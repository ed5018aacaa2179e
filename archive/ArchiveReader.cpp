// The archive walk: mark, main header, then block after block until the wanted file header;
// its data is copied (stored entries) or decompressed, decrypted on the way, and CRC-checked.
#include "archive/ArchiveReader.h"

#include <cstring>
#include <new>

#include "archive/ArchiveReaderState.h"

using namespace rar;

// Walks a memory archive to one named entry, unpacks it into a heap buffer and accepts it only if
// size and CRC match. ExtractArchiveFile validates the arguments and builds the state,
// ExtractArchiveEntry drives the walk, ReadArchiveBlock stops at each file header, and ProcessFile
// unpacks what follows it. ReadMemoryBlock delivers all n bytes or none and moves the block's
// shared offset, so each step relies on where the previous one left it. In a solid archive the
// entries before the wanted one are processed too, as their data feeds its decoding.
uint32_t ReadMemoryBlock(MemoryBlock &block, uint8_t *destination, uint32_t n) {
    if (n == 0 || !block.m_pData || uint64_t(block.m_uOffset) + n > block.m_uSize) return 0;
    std::memcpy(destination, block.m_pData + block.m_uOffset, n);
    block.m_uOffset += n;
    return n;
}

uint32_t ReadPackedData(ArchiveReaderState &s, uint8_t *buffer, uint32_t n) {
    if (n > s.m_uPackedLeft) n = s.m_uPackedLeft;
    // With 40 bytes left a request for 64 yields 32, and the last 8 stay unread because a partial
    // block cannot be decrypted.
    if (s.m_uEncryptVersion >= 20) n &= ~(kCipherBlockSize - 1);  // whole blocks only
    if (n == 0 || !s.m_pBlock->m_pData) return 0;
    const uint32_t got = ReadMemoryBlock(*s.m_pBlock, buffer, n);
    s.m_uPackedLeft -= got;
    if (s.m_uEncryptVersion >= 20)
        for (uint32_t i = 0; i < got; i += kCipherBlockSize) CipherDecryptBlock(s.m_Cipher, buffer + i);
    return got;
}

// The fields every block header opens with: its CRC, type, flags and full size.
template <class Header>
void LoadBlockStart(const uint8_t *b, Header &h) {
    h.m_uHeadCrc = Load16(b);
    h.m_uType = b[2];
    h.m_uFlags = Load16(b + 3);
    h.m_uHeadSize = Load16(b + 5);
}

uint32_t ReadArchiveHeader(ArchiveReaderState &s, ArchiveMainHeader &h) {
    uint8_t b[kMainHeaderSize];
    if (!ReadMemoryBlock(*s.m_pBlock, b, sizeof b)) return 0;
    LoadBlockStart(b, h);
    return sizeof b;
}

uint32_t ReadArchiveHeader(ArchiveReaderState &s, ArchiveFileHeader &h) {
    uint8_t b[kFileHeaderSize];
    if (!ReadMemoryBlock(*s.m_pBlock, b, sizeof b)) return 0;
    LoadBlockStart(b, h);
    h.m_uPackedSize = Load32(b + 7);
    h.m_uUnpackedSize = Load32(b + 11);
    h.m_uFileCrc = Load32(b + 16);
    h.m_uUnpackVersion = b[24];
    h.m_uMethod = b[25];
    h.m_uNameSize = Load16(b + 26);
    return sizeof b;
}

bool CheckArchiveMark(ArchiveReaderState &s) {
    uint8_t mark[kMarkSize];
    if (!ReadMemoryBlock(*s.m_pBlock, mark, sizeof mark)) return false;
    if (std::memcmp(mark, kMark, sizeof mark) != 0 && std::memcmp(mark, kOwnMark, sizeof mark) != 0) return false;
    return ReadArchiveHeader(s, s.m_Main) == kMainHeaderSize;
}

// Returns 0 at the end or on a malformed block. For a file it fills m_File and leaves the offset
// at the packed data; for a sub-block it returns the type and leaves the offset at that block.
uint32_t ReadArchiveBlock(ArchiveReaderState &s) {
    MemoryBlock &block = *s.m_pBlock;
    for (;;) {
        const uint64_t start = block.m_uOffset;
        if (start + kBlockCommonSize > block.m_uSize) return 0;
        const uint8_t *p = block.m_pData + start;
        const uint8_t type = p[2];
        const uint16_t flags = Load16(p + 3);
        const uint16_t headSize = Load16(p + 5);
        // Guarantees that next lies beyond start, so the walk cannot loop on a zero size.
        if (headSize < kBlockCommonSize) return 0;
        uint64_t added = 0;
        if (flags & kLongBlock) {
            if (headSize < kBlockCommonSize + 4 || start + kBlockCommonSize + 4 > block.m_uSize) return 0;
            added = Load32(p + 7);
        }
        // With start 100, headSize 50 and added 0xFFFFFFFF, a 32-bit sum would be 149 and pass the
        // test below.
        const uint64_t next = start + headSize + added;  // 64-bit: no wrap-around
        if (next > block.m_uSize) return 0;              // a block past the archive's end
        s.m_uBlockType = type;
        if (type == kTypeSubBlock) return type;
        if (type != kTypeFile) {
            block.m_uOffset = uint32_t(next);
            continue;
        }
        ArchiveFileHeader h;
        if (headSize < kFileHeaderSize || ReadArchiveHeader(s, h) != kFileHeaderSize) return 0;
        if (h.m_uNameSize > kMaxNameLength || headSize < kFileHeaderSize + uint32_t(h.m_uNameSize)) return 0;
        if (h.m_uNameSize && !ReadMemoryBlock(block, reinterpret_cast<uint8_t *>(h.m_Name), h.m_uNameSize)) return 0;
        h.m_Name[h.m_uNameSize] = 0;
        // Without the flag these four bytes were not counted in next, so using them would let
        // packed reads run into later blocks.
        if (!(flags & kLongBlock)) h.m_uPackedSize = 0;
        s.m_File = h;
        s.m_uDataStart = start + headSize;  // further header fields may follow the name
        s.m_uNextBlock = next;
        block.m_uOffset = uint32_t(s.m_uDataStart);
        return kFileHeaderSize + h.m_uNameSize;
    }
}

void UpperCaseName(char *name) {
    for (; *name; ++name)
        if (*name >= 'a' && *name <= 'z') *name = char(*name - 'a' + 'A');
}

// Returns 0 on a match: gfx/logo.bmp and GFX_Logo.BMP both become GFX_LOGO.BMP. The work is done
// on copies, and strncpy does not terminate a full buffer, hence the explicit zeros.
int CompareArchiveNames(const char *asked, const char *stored) {
    char a[512], b[512];
    std::strncpy(a, asked, sizeof a - 1);
    std::strncpy(b, stored, sizeof b - 1);
    a[sizeof a - 1] = b[sizeof b - 1] = 0;
    for (char *n : {a, b}) {
        for (char *c = n; *c; ++c)
            if (*c == '\\' || *c == '/') *c = '_';
        UpperCaseName(n);
    }
    return std::strcmp(a, b);
}

bool CopyStoredFile(ArchiveReaderState &s) {
    const uint32_t size = s.m_File.m_uUnpackedSize;
    uint8_t *out = s.m_pOutput.get();
    if (s.m_uEncryptVersion < 20) {
        s.m_uOutputSize = ReadPackedData(s, out, size);
        return s.m_uOutputSize == size;
    }
    // Encrypted: whole blocks straight into the output, the last partial block through scratch.
    const uint32_t whole = size & ~(kCipherBlockSize - 1);
    s.m_uOutputSize = ReadPackedData(s, out, whole);
    if (s.m_uOutputSize != whole) return false;
    // For size 37, 32 bytes went straight out and a 16-byte block now supplies the last 5.
    // Decrypting it in place would write 11 bytes past the entry, and the buffer has only one
    // spare.
    if (whole < size) {
        uint8_t scratch[kCipherBlockSize];
        if (ReadPackedData(s, scratch, kCipherBlockSize) != kCipherBlockSize) return false;
        std::memcpy(out + whole, scratch, size - whole);
        explicit_bzero(scratch, sizeof scratch);
        s.m_uOutputSize = size;
    }
    return true;
}

namespace {

// Processes the file header just read: the wanted file, or one before it in a solid stream.
bool ProcessFile(ArchiveReaderState &s) {
    const ArchiveFileHeader &f = s.m_File;
    if (f.m_uUnpackVersion < kMinUnpackVersion || f.m_uUnpackVersion > kMaxUnpackVersion) return false;
    const bool encrypted = s.m_Password[0] != 0 && (f.m_uFlags & kFileEncrypted);
    s.m_uEncryptVersion = encrypted ? f.m_uUnpackVersion : 0;
    // Block updates change the keys, so each encrypted entry starts from the password again.
    if (s.m_uEncryptVersion) CipherSetPassword(s.m_Cipher, s.m_Crc, s.m_Password);
    s.m_uPackedLeft = f.m_uPackedSize;
    s.m_uUnpackedLeft = f.m_uUnpackedSize;
    if (f.m_uMethod == kMethodStore) {
        if (s.m_bFound && !CopyStoredFile(s)) return false;
    } else if (f.m_uUnpackedSize != 0) {
        if (!DecompressFile(s)) return false;
    }
    // Entries decoded only for the solid window are not CRC-checked.
    if (!s.m_bFound) return true;
    if (s.m_uOutputSize != f.m_uUnpackedSize) return false;  // short output never passes
    // An empty entry gives CRC 0. A wrong password is not detected as such; it normally ends as
    // failed decoding or a mismatch here.
    const uint32_t crc = ~UpdateCrc32(s.m_Crc, 0xFFFFFFFFu, s.m_pOutput.get(), s.m_uOutputSize);
    return crc == f.m_uFileCrc;
}

// An unpacked size the packed size could never produce is refused before allocation: a stored
// entry holds its bytes, and every coded symbol takes at least one bit for at most 260 bytes.
bool PlausibleSize(const ArchiveFileHeader &f) {
    if (f.m_uUnpackedSize > kMaxUnpackedSize) return false;
    if (f.m_uMethod == kMethodStore) return f.m_uPackedSize >= f.m_uUnpackedSize;
    // One packed byte allows 1 * 8 * 260 + 260 = 2340 bytes. The product needs 64 bits for large
    // packed sizes.
    return f.m_uUnpackedSize <= uint64_t(f.m_uPackedSize) * 8 * 260 + 260;
}

}  // namespace

int ExtractArchiveEntry(ArchiveReaderState &s) {
    s.m_bFound = false;
    s.m_pBlock->m_uOffset = 0;
    if (!CheckArchiveMark(s)) return 0;
    if (s.m_Main.m_uHeadSize < kMainHeaderSize) return 0;
    // The header may be longer than the fixed part just read, so the first block is found by its
    // stated size.
    s.m_pBlock->m_uOffset = kMarkSize + s.m_Main.m_uHeadSize;
    const bool solid = (s.m_Main.m_uFlags & kMainSolid) != 0;
    while (ReadArchiveBlock(s) > 0 && s.m_uBlockType != kTypeSubBlock) {
        s.m_bFound = CompareArchiveNames(s.m_AskedName, s.m_File.m_Name) == 0;
        if (s.m_bFound) {
            if (!PlausibleSize(s.m_File)) break;
            // One byte at least, so that an empty entry still gets a valid buffer.
            s.m_pOutput.reset(static_cast<uint8_t *>(std::malloc(s.m_File.m_uUnpackedSize + 1)));
            s.m_uOutputSize = 0;
            if (!s.m_pOutput) break;
        }
        if ((solid || s.m_bFound) && !ProcessFile(s)) break;
        // Set from the header's sizes, because a skipped entry leaves its packed data unread and a
        // decoded one may leave some.
        s.m_pBlock->m_uOffset = uint32_t(s.m_uNextBlock);
        if (s.m_bFound) {
            s.m_pWindow.reset();
            return 1;
        }
    }
    s.m_pWindow.reset();
    return 0;
}

int ExtractArchiveFile(uint8_t **ppBuffer, uint32_t *pSize, const char *name, MemoryBlock *block,
                       const char *password) {
    // Cleared before the checks so that every failure below leaves null and 0.
    if (ppBuffer) *ppBuffer = nullptr;
    if (pSize) *pSize = 0;
    if (!ppBuffer || !pSize || !name || !block) return 0;
    // Both lengths are checked before the strcpy calls into fixed arrays; an overlong password is
    // refused, not cut.
    if (std::strlen(name) > kMaxNameLength) return 0;
    if (password && std::strlen(password) > kMaxPasswordLength) return 0;
    std::unique_ptr<ArchiveReaderState> s(new (std::nothrow) ArchiveReaderState);
    if (!s) return 0;
    BuildCrcTable(s->m_Crc);
    std::strcpy(s->m_AskedName, name);
    s->m_pBlock = block;
    if (password) std::strcpy(s->m_Password, password);
    const int result = ExtractArchiveEntry(*s);
    explicit_bzero(s->m_Password, sizeof s->m_Password);
    explicit_bzero(&s->m_Cipher, sizeof s->m_Cipher);
    s->m_pWindow.reset();
    // On failure an output buffer already allocated stays with the state, whose destructor frees
    // it; on success release() hands it over.
    if (!result) return 0;
    *pSize = s->m_uOutputSize;
    *ppBuffer = s->m_pOutput.release();
    return 1;
}
