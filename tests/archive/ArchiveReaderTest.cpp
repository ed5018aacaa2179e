// The archive walk: known-answer archives, name matching, marks, the walk's ends, header checks
// and the per-file checks (unpack version, CRC, sizes), on hand-made archives of stored entries.
#include <gtest/gtest.h>

#include <cstring>

#include "ArchiveFixtures.h"
#include "archive/ArchiveCrc.h"
#include "archive/ArchiveReader.h"
#include "archive/ArchiveReaderState.h"
#include "tools/pack/ByteWriter.h"

namespace {

const std::string kVectors = std::string(ORMINDALE_SOURCE_DIR) + "/tests/archive/vectors/";

// A stored-entry archive written field by field, so that tests can bend single fields.
struct RawFile {
    std::string name;
    std::vector<uint8_t> data;
    uint8_t type = 0x74;
    uint8_t version = 20;
    int64_t crc = -1;           // -1: the data's CRC
    int64_t unpacked = -1;      // -1: the data's size
    uint32_t extraHead = 0;     // header bytes after the name
    int32_t nameSizeDelta = 0;  // name size field minus the real name length
};

using rar::Put16;
using rar::Put32;

std::vector<uint8_t> RawArchive(const std::vector<RawFile> &files, const char *mark = "Rar!\x1A\x07") {
    CrcTable crc;
    BuildCrcTable(crc);
    std::vector<uint8_t> a;
    a.reserve(4096);
    for (int i = 0; i < 7; ++i) a.push_back(uint8_t(mark[i]));  // with the RAR mark's final zero
    Put16(a, 0);  // main header: CRC (not checked), type, flags, head size, reserved
    a.push_back(0x73);
    Put16(a, 0);
    Put16(a, 13);
    Put16(a, 0);
    Put32(a, 0);
    for (const RawFile &f : files) {
        const size_t start = a.size();
        Put16(a, 0);
        a.push_back(f.type);
        Put16(a, 0x8000);
        Put16(a, uint32_t(32 + f.name.size() + f.extraHead));
        Put32(a, uint32_t(f.data.size()));
        Put32(a, uint32_t(f.unpacked >= 0 ? f.unpacked : int64_t(f.data.size())));
        a.push_back(0);
        Put32(a, uint32_t(f.crc >= 0 ? f.crc : ~UpdateCrc32(crc, 0xFFFFFFFF, f.data.data(), f.data.size())));
        Put32(a, 0);
        a.push_back(f.version);
        a.push_back(0x30);
        Put16(a, uint32_t(int32_t(f.name.size()) + f.nameSizeDelta));
        Put32(a, 0x20);
        a.insert(a.end(), f.name.begin(), f.name.end());
        a.insert(a.end(), f.extraHead, 0xEE);
        (void)start;
        a.insert(a.end(), f.data.begin(), f.data.end());
    }
    return a;
}

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ArchiveReader, KnownAnswerArchives) {
    std::vector<uint8_t> plain, enc, a, b, out;
    ASSERT_TRUE(ReadFile(kVectors + "plain.rar", plain));
    ASSERT_TRUE(ReadFile(kVectors + "enc.rar", enc));
    ASSERT_TRUE(ReadFile(kVectors + "expect_a.txt", a));
    ASSERT_TRUE(ReadFile(kVectors + "expect_b.bin", b));
    ASSERT_TRUE(ExtractEntry(plain, "a.txt", nullptr, out));
    EXPECT_EQ(a, out);
    ASSERT_TRUE(ExtractEntry(enc, "a.txt", "Q7 AB CDE", out));
    EXPECT_EQ(a, out);
    ASSERT_TRUE(ExtractEntry(enc, "b.bin", "Q7 AB CDE", out));
    EXPECT_EQ(b, out);
    // Wrong, missing or empty passwords read wrong bytes, which the CRC check refuses.
    for (const char *pw : {"Q7 AB CDF", "", static_cast<const char *>(nullptr)}) {
        EXPECT_FALSE(ExtractEntry(enc, "a.txt", pw, out));
        EXPECT_FALSE(ExtractEntry(enc, "b.bin", pw, out));
    }
}

TEST(ArchiveReader, NamesMatchWithoutCaseAndWithAnySeparator) {
    const std::vector<uint8_t> archive = RawArchive({{"Digits\\digit_0.JPG", Bytes("zero")}, {"env.jpg", Bytes("env")}});
    struct Case {
        const char *asked;
        bool found;
    };
    for (const Case c : {Case{"Digits\\digit_0.JPG", true}, Case{"digits\\DIGIT_0.jpg", true},
                         Case{"Digits/digit_0.JPG", true}, Case{"Digits_digit_0.JPG", true},
                         Case{"ENV.JPG", true}, Case{"Digits\\digit_1.JPG", false}, Case{"env.jpg ", false},
                         Case{"digit_0.JPG", false}, Case{"", false}}) {
        SCOPED_TRACE(c.asked);
        std::vector<uint8_t> out;
        EXPECT_EQ(c.found, ExtractEntry(archive, c.asked, nullptr, out));
    }
    EXPECT_EQ(0, CompareArchiveNames("a\\b/c_d", "A_B_C/D"));
    EXPECT_NE(0, CompareArchiveNames("\xE4", "\xC4"));  // only a to z change case
}

TEST(ArchiveReader, WalkRules) {
    std::vector<uint8_t> out;
    // Both marks are read alike; anything else fails.
    const RawFile f{"a", Bytes("alpha")};
    EXPECT_TRUE(ExtractEntry(RawArchive({f}, "Quorba!"), "a", nullptr, out));
    EXPECT_FALSE(ExtractEntry(RawArchive({f}, "Rar!\x1A\x08"), "a", nullptr, out));
    // The first of two entries of one name wins.
    ASSERT_TRUE(ExtractEntry(RawArchive({{"a", Bytes("first")}, {"A", Bytes("second")}}), "a", nullptr, out));
    EXPECT_EQ(Bytes("first"), out);
    // A sub-block ends the walk; other block types are passed over.
    RawFile sub{"x", Bytes("....")};
    sub.type = 0x77;
    EXPECT_FALSE(ExtractEntry(RawArchive({sub, {"b", Bytes("beta")}}), "b", nullptr, out));
    RawFile comment{"x", Bytes("....")};
    comment.type = 0x75;
    EXPECT_TRUE(ExtractEntry(RawArchive({comment, {"b", Bytes("beta")}}), "b", nullptr, out));
    // The data starts at the block start plus the head size, past further header fields.
    RawFile longer{"c", Bytes("gamma")};
    longer.extraHead = 6;
    ASSERT_TRUE(ExtractEntry(RawArchive({longer}), "c", nullptr, out));
    EXPECT_EQ(Bytes("gamma"), out);
}

TEST(ArchiveReader, PerFileChecks) {
    struct Case {
        const char *what;
        RawFile file;
        bool ok;
    };
    RawFile v12{"f", Bytes("data")}, v13{"f", Bytes("data")}, v21{"f", Bytes("data")}, badCrc{"f", Bytes("data")};
    v12.version = 12;
    v13.version = 13;
    v21.version = 21;
    badCrc.crc = 0x12345678;
    RawFile empty{"f", {}};
    RawFile emptyBadCrc{"f", {}};
    emptyBadCrc.crc = 1;
    RawFile longerThanData{"f", Bytes("data")};
    longerThanData.unpacked = 5;  // a stored entry cannot unpack to more than it holds
    RawFile huge{"f", Bytes("data")};
    huge.unpacked = 0xFFFFFFFF;
    RawFile nameCut{"f", Bytes("data")};
    nameCut.nameSizeDelta = 3;  // the name runs into the data: head size too short for it
    RawFile tooLong{std::string(260, 'n'), Bytes("data")};
    for (const Case &c : {Case{"version 12", v12, false}, Case{"version 13", v13, true},
                          Case{"version 21", v21, false}, Case{"CRC mismatch", badCrc, false},
                          Case{"empty", empty, true}, Case{"empty, CRC not 0", emptyBadCrc, false},
                          Case{"unpacked > stored", longerThanData, false}, Case{"4 GB", huge, false},
                          Case{"name past head", nameCut, false}, Case{"260-byte name", tooLong, false}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        EXPECT_EQ(c.ok, ExtractEntry(RawArchive({c.file}), c.file.name.substr(0, 259).c_str(), nullptr, out));
        if (c.ok) {
            EXPECT_EQ(c.file.data, out);
        }
    }
}

TEST(ArchiveReader, RefusesTooLongNamesAndPasswordsAndKeepsTheContract) {
    const std::vector<uint8_t> archive = RawArchive({{"a", Bytes("alpha")}});
    std::vector<uint8_t> out;
    EXPECT_FALSE(ExtractEntry(archive, std::string(260, 'a').c_str(), nullptr, out));
    EXPECT_FALSE(ExtractEntry(archive, "a", std::string(256, 'p').c_str(), out));
    EXPECT_TRUE(ExtractEntry(archive, "a", std::string(255, 'p').c_str(), out));  // not encrypted
    MemoryBlock empty;
    uint8_t *data = reinterpret_cast<uint8_t *>(1);
    uint32_t size = 7;
    EXPECT_EQ(0, ExtractArchiveFile(&data, &size, "a", &empty, nullptr));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(0u, size);
    // An empty entry still hands over a buffer the caller frees.
    const std::vector<uint8_t> withEmpty = RawArchive({{"e", {}}});
    MemoryBlock block{withEmpty.data(), uint32_t(withEmpty.size()), 99};
    ASSERT_EQ(1, ExtractArchiveFile(&data, &size, "E", &block, nullptr));
    EXPECT_NE(nullptr, data);
    EXPECT_EQ(0u, size);
    std::free(data);
}

}  // namespace
