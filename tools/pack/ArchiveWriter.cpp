// Archive layout of the packer. Header CRCs are the low 16 bits of the CRC-32 over the header
// from its type byte on. Encrypted data is padded to whole cipher blocks.
#include "ArchiveWriter.h"
#include "ByteWriter.h"

#include <memory>

#include "Rar20Encoder.h"
#include "archive/ArchiveCipher.h"
#include "archive/ArchiveCrc.h"
#include "archive/RarFormat.h"

using namespace rar;

namespace {

// Builds an archive in memory in two passes: the first codes every entry, the second pads and
// encrypts the coded bytes and appends them behind their headers. Entries are coded in order
// because a solid archive sends them through one encoder, whose state runs on from entry to entry.
// One CRC table serves the header checks, the data checks and the cipher setup.
constexpr uint32_t kDosTime = 0x5A210000;  // 2025-01-01 00:00, DOS date and time
constexpr uint32_t kDosArchiveAttribute = 0x20;

// Call this after the last field is in place: the sum covers everything behind the two placeholder
// bytes and then replaces them, low byte first. A result of 0x1234ABCD stores CD, then AB.
void SetHeaderCrc(const CrcTable &crc, std::vector<uint8_t> &header) {
    const uint32_t c = ~UpdateCrc32(crc, 0xFFFFFFFFu, header.data() + 2, header.size() - 2);
    header[0] = uint8_t(c);
    header[1] = uint8_t(c >> 8);
}

// What the coding pass leaves for the writing pass. The defaults describe a stored entry. The pad
// code travels along because padding happens only at encryption; padBits must not be 0, or the
// padding loop would never reach its target.
struct CodedEntry {
    uint8_t method = kMethodStore;
    bool continuing = false;
    std::vector<uint8_t> packed;
    uint32_t padCode = 0, padBits = 1;
};

}  // namespace

bool WriteArchive(const std::vector<PackEntry> &entries, const PackOptions &options, std::vector<uint8_t> &archive,
                  std::string &error) {
    CrcTable crc;
    BuildCrcTable(crc);
    if (options.password.size() > kMaxPasswordLength) {
        error = "password longer than 255 characters";
        return false;
    }
    for (const PackEntry &e : entries) {
        if (e.name.empty() || e.name.size() > kMaxNameLength) {
            error = "entry name empty or longer than 259 characters: " + e.name;
            return false;
        }
        // Sizes go into 32-bit header fields, and the encoder addresses its input with 32-bit
        // positions.
        if (e.data.size() > 0xFFFFFFF0u) {
            error = "entry too large: " + e.name;
            return false;
        }
    }
    // Code every entry; a solid archive codes all non-empty entries as one stream.
    std::vector<CodedEntry> coded(entries.size());
    std::vector<uint8_t> stream;
    std::vector<uint32_t> begin(entries.size());
    const bool compress = options.method != PackMethod::Store;
    if (options.solid && compress) {
        for (size_t i = 0; i < entries.size(); ++i) {
            // Offset of the entry in the joined stream: sizes 5, 0 and 7 give 0, 5 and 5.
            begin[i] = uint32_t(stream.size());
            stream.insert(stream.end(), entries[i].data.begin(), entries[i].data.end());
        }
    }
    std::unique_ptr<Rar20Encoder> solidEncoder;
    if (options.solid && compress) solidEncoder = std::make_unique<Rar20Encoder>(stream, options.chainLength);
    bool streamStarted = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackEntry &e = entries[i];
        CodedEntry &c = coded[i];
        if (!compress || e.data.empty()) {
            c.packed = e.data;
            continue;
        }
        Rar20Encoder::Result r;
        // Only an entry that was really coded starts the stream, so empty entries in front do not
        // make the first coded one a continuation.
        const bool continuing = solidEncoder && streamStarted;
        std::unique_ptr<Rar20Encoder> own;
        Rar20Encoder *enc = solidEncoder.get();
        uint32_t b = begin[i];
        if (!enc) {
            own = std::make_unique<Rar20Encoder>(e.data, options.chainLength);
            enc = own.get();
            b = 0;
        }
        const uint32_t end = b + uint32_t(e.data.size());
        if (options.method == PackMethod::Best) r = enc->EncodeEntryBest(b, end, continuing);
        else r = enc->EncodeEntry(b, end, options.method == PackMethod::Audio ? EncodeMode::Audio : EncodeMode::Lz, continuing);
        // A plain archive keeps whichever is smaller, the coded or the stored bytes.
        if (!solidEncoder && r.bytes.size() >= e.data.size() && options.method == PackMethod::Best) {
            // Entries of a solid stream cannot fall back like this: the shared encoder has already
            // moved past them, and later entries build on that state.
            c.packed = e.data;
            continue;
        }
        c.method = kMethodNormal;
        c.continuing = continuing;
        c.packed = std::move(r.bytes);
        c.padCode = r.padCode;
        c.padBits = r.padBits;
        streamStarted = true;
    }
    archive.assign(kMark, kMark + kMarkSize);
    std::vector<uint8_t> main;
    Put16(main, 0);
    main.push_back(kTypeMain);
    Put16(main, options.solid ? kMainSolid : 0);
    Put16(main, kMainHeaderSize);
    Put16(main, 0);
    Put32(main, 0);
    SetHeaderCrc(crc, main);
    archive.insert(archive.end(), main.begin(), main.end());
    for (size_t i = 0; i < entries.size(); ++i) {
        const PackEntry &e = entries[i];
        CodedEntry &c = coded[i];
        const bool encrypt = !options.password.empty();
        if (encrypt) {
            // Whole cipher blocks: a compressed entry pads with a code that is not a table change.
            if (c.method == kMethodStore) {
                // Rounds up to a multiple of the block size, which must be a power of two for the
                // mask to work; with 16-byte blocks 17 bytes become 32. The header still records
                // the unpadded data size.
                c.packed.resize((c.packed.size() + kCipherBlockSize - 1) & ~size_t(kCipherBlockSize - 1), 0);
            } else {
                BitWriter pad;
                const size_t target = (c.packed.size() + kCipherBlockSize - 1) & ~size_t(kCipherBlockSize - 1);
                while (pad.BitCount() < (target - c.packed.size()) * 8) pad.Put(c.padCode, c.padBits);
                std::vector<uint8_t> bytes = pad.Finish();
                // The last pad code may run past the target, so only the missing bytes are taken.
                // For 3 bytes and 7-bit codes the loop stops at 28 bits, Finish returns 4 bytes,
                // and 3 are used.
                c.packed.insert(c.packed.end(), bytes.begin(), bytes.begin() + (target - c.packed.size()));
            }
            ArchiveCipher cipher;
            // The key state is set up anew for each entry, so no entry depends on the blocks
            // encrypted before it.
            CipherSetPassword(cipher, crc, options.password.c_str());
            for (size_t o = 0; o < c.packed.size(); o += kCipherBlockSize) CipherEncryptBlock(cipher, c.packed.data() + o);
        }
        if (c.packed.size() > 0xFFFFFFFFu - 64) {
            // The archive already holds the mark and the entries before this one, so a caller must
            // not use it after a false return.
            error = "packed entry too large: " + e.name;
            return false;
        }
        std::string name = e.name;
        for (char &ch : name)
            if (ch == '/') ch = '\\';
        std::vector<uint8_t> h;
        Put16(h, 0);
        h.push_back(kTypeFile);
        uint32_t flags = kLongBlock | kFileWindow1M;
        if (encrypt) flags |= kFileEncrypted;
        if (c.continuing) flags |= kFileSolid;
        Put16(h, flags);
        Put16(h, kFileHeaderSize + uint32_t(name.size()));
        Put32(h, uint32_t(c.packed.size()));
        Put32(h, uint32_t(e.data.size()));
        h.push_back(0);  // host system: MS-DOS
        // Taken over the original bytes, not the packed or encrypted ones, so it checks the result
        // of unpacking.
        Put32(h, ~UpdateCrc32(crc, 0xFFFFFFFFu, e.data.data(), e.data.size()));
        Put32(h, kDosTime);
        h.push_back(kMaxUnpackVersion);
        h.push_back(c.method);
        Put16(h, uint32_t(name.size()));
        Put32(h, kDosArchiveAttribute);
        h.insert(h.end(), name.begin(), name.end());
        SetHeaderCrc(crc, h);
        archive.insert(archive.end(), h.begin(), h.end());
        archive.insert(archive.end(), c.packed.begin(), c.packed.end());
    }
    return true;
}
