// The state of one extraction and the reader's inner steps. Every call of ExtractArchiveFile makes
// its own state, so nothing (tables, window, keys, password) carries from one call to the next.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "archive/ArchiveCipher.h"
#include "archive/ArchiveCrc.h"
#include "archive/Decompressor.h"
#include "archive/RarFormat.h"
#include "core/MemoryBlock.h"

struct ArchiveMainHeader {
    uint16_t m_uHeadCrc = 0;   // not verified
    uint8_t m_uType = 0;
    uint16_t m_uFlags = 0;
    uint16_t m_uHeadSize = 0;  // the main header's full length
};

struct ArchiveFileHeader {
    uint16_t m_uHeadCrc = 0;   // not verified
    uint8_t m_uType = 0;
    uint16_t m_uFlags = 0;
    uint16_t m_uHeadSize = 0;
    uint32_t m_uPackedSize = 0;
    uint32_t m_uUnpackedSize = 0;
    uint32_t m_uFileCrc = 0;
    uint8_t m_uUnpackVersion = 0;
    uint8_t m_uMethod = 0;
    uint16_t m_uNameSize = 0;
    char m_Name[rar::kMaxNameLength + 1] = {};
};

struct FreeDeleter {
    void operator()(uint8_t *p) const { std::free(p); }
};

struct ArchiveReaderState {
    char m_Password[kMaxPasswordLength + 1] = {};
    char m_AskedName[rar::kMaxNameLength + 1] = {};
    MemoryBlock *m_pBlock = nullptr;                // the caller's archive
    uint32_t m_uOutputSize = 0;                     // bytes written to m_pOutput
    std::unique_ptr<uint8_t, FreeDeleter> m_pOutput;  // the wanted entry, handed to the caller
    bool m_bFound = false;
    ArchiveMainHeader m_Main;
    ArchiveFileHeader m_File;
    std::unique_ptr<uint8_t[]> m_pWindow;           // 1 MB, made by the first compressed entry
    bool m_bWindowClean = false;                    // the window is still all zero
    uint32_t m_uEncryptVersion = 0;                 // 0 = not encrypted
    uint32_t m_uPackedLeft = 0;
    uint32_t m_uUnpackedLeft = 0;
    uint64_t m_uDataStart = 0;                      // the current file's packed data
    uint64_t m_uNextBlock = 0;
    uint8_t m_uBlockType = 0;
    CrcTable m_Crc = {};
    ArchiveCipher m_Cipher;
    DecoderState m_Decoder;
};

int ExtractArchiveEntry(ArchiveReaderState &s);
bool CheckArchiveMark(ArchiveReaderState &s);
uint32_t ReadArchiveHeader(ArchiveReaderState &s, ArchiveMainHeader &header);
uint32_t ReadArchiveHeader(ArchiveReaderState &s, ArchiveFileHeader &header);
uint32_t ReadArchiveBlock(ArchiveReaderState &s);
int CompareArchiveNames(const char *asked, const char *stored);
void UpperCaseName(char *name);
bool CopyStoredFile(ArchiveReaderState &s);
uint32_t ReadPackedData(ArchiveReaderState &s, uint8_t *buffer, uint32_t n);
uint32_t ReadMemoryBlock(MemoryBlock &block, uint8_t *destination, uint32_t n);
