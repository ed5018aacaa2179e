// Extraction speed of the media archive reader: a 32 MB LZ-compressed entry of mixed text and
// binary, and a 16 MB multimedia-compressed entry of 16-bit stereo PCM. With ORMINDALE_BENCH_DIR
// set, the inputs and archives are kept there (made once), so bench/archive_vs_unar.sh can time
// unar and gzip -9 on the very same files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "archive/ArchiveReader.h"

namespace {

// Times ExtractArchiveFile on archives held in memory. Both benchmarks go through Extract, which
// asks GetArchive for an input and its packed form and then unpacks it once per iteration.
// GetArchive looks first in a static cache, then in the bench folder, and otherwise generates the
// input and packs it with WriteArchive. Both generators draw from this one seed, so GetArchive
// sets it before calling them; the data then does not depend on which benchmark runs first.
uint32_t g_Seed = 12345;
// Xorshift step over the shared state. A nonzero state never becomes zero, but a zero one would
// stay zero for good, so a new seed must not be 0.
uint32_t NextRandom() {
    g_Seed ^= g_Seed << 13;
    g_Seed ^= g_Seed >> 17;
    g_Seed ^= g_Seed << 5;
    return g_Seed;
}

// Text like an .x file's mesh lists, with binary records and a little noise between.
std::vector<uint8_t> MixedData(size_t size) {
    std::vector<uint8_t> v;
    v.reserve(size + 4096);
    char line[128];
    for (uint32_t i = 0; v.size() < size; ++i) {
        // Of the 16 kinds, ten give a text line, five a block of float records and one 48 bytes of
        // noise. A pass adds at most 80 bytes, so the 4096 spare bytes reserved above absorb the
        // overshoot that the final resize cuts off.
        const uint32_t kind = NextRandom() % 16;
        if (kind < 10) {
            // The remainder is made signed before the subtraction, so 5 gives -15 and not a huge
            // unsigned number. A line is at most 35 characters, so it is never truncated and n is
            // the count really written.
            const int n = std::snprintf(line, sizeof line, "    %d.%06u;%d.%06u;%d.%06u;,\n", int(NextRandom() % 40) - 20,
                                        NextRandom() % 1000000, int(NextRandom() % 8), NextRandom() % 1000 * 1000,
                                        int(NextRandom() % 3), (i * 37) % 1000000);
            v.insert(v.end(), line, line + n);
        } else if (kind < 15) {
            for (int k = 0; k < 16; ++k) {  // float records: a slowly changing position and a flag
                const float f = float(i % 977) * 0.25f + float(k);
                const uint8_t *b = reinterpret_cast<const uint8_t *>(&f);
                v.insert(v.end(), b, b + 4);
                v.push_back(uint8_t(k));
            }
        } else {
            for (int k = 0; k < 48; ++k) v.push_back(uint8_t(NextRandom()));
        }
    }
    v.resize(size);
    return v;
}

std::vector<uint8_t> StereoPcm(size_t bytes) {
    std::vector<uint8_t> v;
    v.reserve(bytes);
    for (size_t i = 0; v.size() < bytes; ++i) {
        const double t = double(i) / 44100.0;
        // The peak is 9000 + 3000 + 100 = 12100, well inside 16 bits, so the conversion cannot
        // overflow.
        const int16_t l = int16_t(9000 * std::sin(t * 2 * M_PI * 220) + 3000 * std::sin(t * 2 * M_PI * 331) +
                                  int(NextRandom() % 200) - 100);
        const int16_t r = int16_t(8000 * std::sin(t * 2 * M_PI * 277) + 2500 * std::sin(t * 2 * M_PI * 440) +
                                  int(NextRandom() % 200) - 100);
        // Low byte first, left before right: -2 is stored as FE FF. A frame is thus four
        // interleaved bytes.
        for (int16_t s : {l, r}) {
            v.push_back(uint8_t(s));
            v.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    v.resize(bytes);
    return v;
}

bool ReadAll(const std::string &path, std::vector<uint8_t> &out) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fseek(f, 0, SEEK_END);
    out.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    const bool ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    std::fclose(f);
    return ok;
}

void WriteAll(const std::string &path, const std::vector<uint8_t> &bytes) {
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

struct BenchArchive {
    std::vector<uint8_t> input;
    std::vector<uint8_t> archive;
};

// The archive of one entry, from the bench folder when it is there, else made now.
const BenchArchive &GetArchive(const std::string &tag, PackMethod method) {
    static BenchArchive cache[2];
    // The slot depends on the method alone, so a second tag with the same method would get the
    // first one's data.
    BenchArchive &a = cache[method == PackMethod::Audio];
    if (!a.archive.empty()) return a;
    const char *dir = std::getenv("ORMINDALE_BENCH_DIR");
    const std::string base = dir ? std::string(dir) + "/" + tag : std::string();
    // Both files must load; if one fails, whatever was read is overwritten below. Files found here
    // win over the generators, so a changed generator has no effect until they are deleted.
    if (dir && ReadAll(base + ".bin", a.input) && ReadAll(base + ".rar", a.archive)) return a;
    g_Seed = method == PackMethod::Audio ? 777 : 12345;
    a.input = method == PackMethod::Audio ? StereoPcm(16u << 20) : MixedData(32u << 20);
    PackOptions options;
    options.method = method;
    std::string error;
    WriteArchive({{tag + ".bin", a.input}}, options, a.archive, error);
    if (dir) {
        WriteAll(base + ".bin", a.input);
        WriteAll(base + ".rar", a.archive);
    }
    return a;
}

void Extract(benchmark::State &state, const std::string &tag, PackMethod method) {
    const BenchArchive &a = GetArchive(tag, method);
    const std::string name = tag + ".bin";
    for (auto _ : state) {
        MemoryBlock block{a.archive.data(), uint32_t(a.archive.size()), 0};
        uint8_t *data = nullptr;
        uint32_t size = 0;
        if (!ExtractArchiveFile(&data, &size, name.c_str(), &block, nullptr) || size != a.input.size()) {
            state.SkipWithError("extraction failed");
            break;
        }
        benchmark::DoNotOptimize(data);
        std::free(data);
    }
    // Counts unpacked bytes, so the reported speed is that of the output; the ratio below is
    // packed size over unpacked size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.input.size()));
    state.counters["ratio"] = double(a.archive.size()) / double(a.input.size());
}

void BM_ExtractMixed32M(benchmark::State &state) { Extract(state, "mixed", PackMethod::Lz); }
void BM_ExtractAudio16M(benchmark::State &state) { Extract(state, "audio", PackMethod::Audio); }

BENCHMARK(BM_ExtractMixed32M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAudio16M)->Unit(benchmark::kMillisecond);

}  // namespace
