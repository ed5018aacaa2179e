// Bad archives fail cleanly and in bounded time: every truncation of a small archive, random
// bytes after a valid start, and flipped bits in packed data. Run again under AddressSanitizer.
#include <gtest/gtest.h>

#include "ArchiveFixtures.h"

namespace {

// Packs the same three small inputs with each variant, damages the archive and checks what
// ExtractEntry makes of it. Cut archives and plain noise must be refused. An archive damaged past
// its first 20 bytes may still yield an entry, but only with exactly the original bytes, which is
// why the inputs are kept for comparison.
std::vector<NamedInput> SmallInputs() {
    const std::string text = "leaf_path leaf_triangles Leaves01 Branch01 proto_frame path01 fly_path01 drops_path01\n";
    std::vector<uint8_t> t;
    for (int i = 0; i < 5; ++i) t.insert(t.end(), text.begin(), text.end());
    return {{"first.txt", t}, {"pcm.raw", StereoPcm(120)}, {"last.bin", RandomBytes(90, 5)}};
}

struct Variant {
    PackMethod method;
    const char *password;
    bool solid;
};

const Variant kVariants[] = {{PackMethod::Store, "", false}, {PackMethod::Lz, "", false}, {PackMethod::Lz, "pw", true},
                             {PackMethod::Audio, "", true}, {PackMethod::Best, "Q7 AB CDE", false}};

TEST(ArchiveBadInput, EveryTruncationFails) {
    for (const Variant &v : kVariants) {
        const std::vector<NamedInput> in = SmallInputs();
        const std::vector<uint8_t> archive = PackInputs(in, v.method, v.password, v.solid);
        std::vector<uint8_t> out;
        // The undamaged archive has to extract first, or the failures expected below would prove
        // nothing.
        ASSERT_TRUE(ExtractEntry(archive, "last.bin", v.password, out));
        ASSERT_EQ(in[2].data, out);
        // Runs from an empty file to one byte short of the whole. The entry asked for is the last
        // input, so even late cuts matter.
        for (size_t n = 0; n < archive.size(); ++n) {
            const std::vector<uint8_t> cut(archive.begin(), archive.begin() + n);
            EXPECT_FALSE(ExtractEntry(cut, "last.bin", v.password, out)) << "cut at " << n;
        }
    }
}

TEST(ArchiveBadInput, RandomBytesAndFlippedBitsFailOrGiveTheTrueBytes) {
    uint32_t seed = 1;
    for (const Variant &v : kVariants) {
        const std::vector<NamedInput> in = SmallInputs();
        const std::vector<uint8_t> archive = PackInputs(in, v.method, v.password, v.solid);
        std::vector<uint8_t> out;
        for (int round = 0; round < 80; ++round) {
            // Random bytes after the first 20 (mark and main header), or a few flipped bits.
            std::vector<uint8_t> bad = archive;
            // The seed carries on across variants, so no two rounds ask for the same noise.
            const std::vector<uint8_t> noise = RandomBytes(bad.size(), ++seed);
            if (round % 3 == 0) {
                std::copy(noise.begin() + 20, noise.end(), bad.begin() + 20);
            } else {
                // Flips one to four bits, depending on the round. With 520 bytes and a noise byte
                // of 10, 9770 % 500 is 270, so byte 290 is hit; a noise byte of 13 picks bit 5.
                for (int k = 0; k < 1 + round % 4; ++k) bad[20 + noise[k * 4] * 977 % (bad.size() - 20)] ^= uint8_t(1 << (noise[k] % 8));
            }
            for (const NamedInput &i : in) {
                // Failing is fine here, as is success when the damage missed this entry; wrong
                // bytes reported as success are not.
                if (ExtractEntry(bad, i.name.c_str(), v.password, out)) {
                    EXPECT_EQ(i.data, out);
                }
            }
        }
        // Nothing of a failed call carries into the next one.
        ASSERT_TRUE(ExtractEntry(archive, "first.txt", v.password, out));
        EXPECT_EQ(in[0].data, out);
    }
}

TEST(ArchiveBadInput, PureNoiseFails) {
    std::vector<uint8_t> out;
    for (uint32_t seed = 1; seed < 200; ++seed) {
        std::vector<uint8_t> bad = RandomBytes(64 + seed * 13, seed);
        // Odd seeds start with kMark, so the noise behind it is met as archive content; even seeds
        // are noise from the first byte. Sizes run from 77 to 2651 bytes.
        if (seed % 2) {
            static const uint8_t kMark[7] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
            std::copy(kMark, kMark + 7, bad.begin());
        }
        EXPECT_FALSE(ExtractEntry(bad, "first.txt", nullptr, out));
    }
}

}  // namespace
