// ormindale-unpack [-p PASSWORD] ARCHIVE ENTRY: writes one entry of a media archive to standard
// output through the program's own reader. Exit status 1 when the entry cannot be extracted.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "archive/ArchiveReader.h"

// Loads the archive into memory, wraps the buffer in a MemoryBlock without copying it, and writes
// the entry that ExtractArchiveFile hands back to standard output. Messages go to standard error,
// so they never mix with the entry's bytes.
int main(int argc, char **argv) {
    const char *password = nullptr;
    int i = 1;
    // The password is recognised only as the first argument; after it exactly two arguments must
    // remain.
    if (i + 1 < argc && std::strcmp(argv[i], "-p") == 0) {
        password = argv[i + 1];
        i += 2;
    }
    if (argc - i != 2) {
        std::fprintf(stderr, "usage: ormindale-unpack [-p PASSWORD] ARCHIVE ENTRY\n");
        return 2;
    }
    std::FILE *f = std::fopen(argv[i], "rb");
    if (!f) {
        std::fprintf(stderr, "ormindale-unpack: cannot open %s\n", argv[i]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    // The block's size field takes 32 bits, so a larger file would be cut by the cast below.
    if (bytes.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "ormindale-unpack: archive too large\n");
        return 1;
    }
    MemoryBlock block;
    block.m_pData = bytes.data();
    block.m_uSize = uint32_t(bytes.size());
    uint8_t *data = nullptr;
    uint32_t size = 0;
    if (!ExtractArchiveFile(&data, &size, argv[i + 1], &block, password)) {
        std::fprintf(stderr, "ormindale-unpack: cannot extract %s\n", argv[i + 1]);
        return 1;
    }
    // Flushing here makes a failed write of buffered bytes show in the exit status.
    const bool ok = std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0;
    std::free(data);
    return ok ? 0 : 1;
}
