// Fixture data and process helpers for the archive tests.
#include "ArchiveFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "archive/ArchiveReader.h"

// Generates repeatable test data and wraps the packer, the reader, files and the shell for the
// tests. CrossCheckInputs builds its list partly from the two pattern generators, PackInputs turns
// such a list into archive bytes, and ExtractEntry reads one entry back from those bytes without
// touching the disk. The remaining helpers serve outside programs, which need real files, quoted
// arguments and an exit status.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    // The xorshift steps below would keep a state of zero at zero for good; the added 1 lets seed
    // 0 start from 1.
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t &b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 11);
    }
    return v;
}

// Frames are interleaved left then right, low byte first, at 4 bytes each, so 60000 frames give
// 240000 bytes. The amplitudes add up to at most 11000 and 8500, which fits 16 bits.
std::vector<uint8_t> StereoPcm(size_t frames) {
    std::vector<uint8_t> v;
    v.reserve(frames * 4);
    for (size_t i = 0; i < frames; ++i) {
        const int16_t l = int16_t(9000 * std::sin(double(i) * 0.031) + 2000 * std::sin(double(i) * 0.27));
        const int16_t r = int16_t(7000 * std::cos(double(i) * 0.017) + 1500 * std::sin(double(i) * 0.4));
        for (int16_t s : {l, r}) {
            v.push_back(uint8_t(s));
            v.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    return v;
}

std::vector<NamedInput> CrossCheckInputs() {
    std::vector<NamedInput> in;
    in.push_back({"empty.txt", {}});
    in.push_back({"one.bin", {0x5A}});
    const std::string text = "The spider spins a frame, then radii, then a spiral of six turns.\n";
    in.push_back({"Text\\short.txt", std::vector<uint8_t>(text.begin(), text.end())});
    in.push_back({"random.bin", RandomBytes(70000, 7)});
    std::vector<uint8_t> runs;
    // Run lengths grow from 100 to 3883 bytes, and the letter starts again at 'a' after 26 runs.
    for (int i = 0; i < 40; ++i) runs.insert(runs.end(), size_t(100 + 97 * i), uint8_t('a' + i % 26));
    in.push_back({"runs.bin", runs});
    // The 'y' is followed by 782 'z'. After one literal 'z', 781 bytes remain: three matches of
    // 260 and one byte over.
    std::vector<uint8_t> one(1 + 260 * 3 + 2, 'z');  // matches of the longest length at distance 1
    one[0] = 'y';
    in.push_back({"len260.bin", one});
    // Over 1 MB: text-like records with binary between, so matches reach across the window.
    std::vector<uint8_t> big;
    const std::vector<uint8_t> noise = RandomBytes(4096, 3);
    for (uint32_t i = 0; big.size() < (1u << 20) + 300000; ++i) {
        const std::string line = "node " + std::to_string(i % 5000) + " link " + std::to_string((i * 7) % 1300) + "\n";
        big.insert(big.end(), line.begin(), line.end());
        // i is a multiple of 50 here, so the offset is at most 3950 and the slice ends by 4014,
        // inside the 4096 noise bytes.
        if (i % 50 == 0) big.insert(big.end(), noise.begin() + (i % 4000), noise.begin() + (i % 4000) + 64);
    }
    in.push_back({"big.dat", big});
    in.push_back({"stereo.pcm", StereoPcm(60000)});
    // The same 40 random bytes at distances around the steps where coded lengths grow.
    std::vector<uint8_t> steps = RandomBytes(0x40000 + 0x2000 + 200, 11);
    const std::vector<uint8_t> mark = RandomBytes(40, 99);
    // The gaps between neighbouring copies matter, not only the offsets: from 257 to 0x1FFF + 257
    // is 0x1FFF, and the next step is 0x2000. The last copy ends 160 bytes before the end of the
    // buffer.
    for (size_t at : {size_t(0), size_t(256), size_t(257), size_t(0x1FFF + 257), size_t(0x2000 + 257 + 0x1FFF),
                      size_t(0x40000), size_t(0x40000 + 0x2000)})
        std::copy(mark.begin(), mark.end(), steps.begin() + at);
    in.push_back({"steps.bin", steps});
    return in;
}

std::vector<uint8_t> PackInputs(const std::vector<NamedInput> &inputs, PackMethod method, const std::string &password,
                                bool solid) {
    std::vector<PackEntry> entries;
    for (const NamedInput &i : inputs) entries.push_back({i.name, i.data});
    PackOptions options;
    options.method = method;
    options.password = password;
    options.solid = solid;
    std::vector<uint8_t> archive;
    std::string error;
    // Failure is reported as an empty vector, so a partly written archive never reaches a test.
    if (!WriteArchive(entries, options, archive, error)) archive.clear();
    return archive;
}

bool ExtractEntry(const std::vector<uint8_t> &archive, const char *name, const char *password,
                  std::vector<uint8_t> &out) {
    MemoryBlock block;
    block.m_pData = archive.data();
    block.m_uSize = uint32_t(archive.size());
    uint8_t *data = nullptr;
    // A non-zero start value shows whether a failed extraction really resets the size.
    uint32_t size = 12345;
    const int ok = ExtractArchiveFile(&data, &size, name, &block, password);
    out.clear();
    if (!ok) {
        if (data != nullptr || size != 0) ADD_FAILURE() << "a failed extraction must leave a null buffer and size 0";
        return false;
    }
    // Success without a buffer counts as failure, even for an empty entry.
    if (!data) return false;
    out.assign(data, data + size);
    std::free(data);
    return true;
}

std::string TempDir(const std::string &tag) {
    // mkdtemp replaces the X characters in place, so pattern holds the real directory name once
    // the call succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / ("ormindale-" + tag + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool ReadFile(const std::string &path, std::vector<uint8_t> &bytes) {
    bytes.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

int RunCommand(const std::string &command) {
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit status; -1 keeps it from passing for 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string &s) {
    std::string q = "'";
    // A single quote can't stand inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
