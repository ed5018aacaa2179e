// libFuzzer target of the media archive reader: any bytes as an archive, entry "a" asked for
// without and with a password. A success must hand over a buffer of the reported size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "archive/ArchiveReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    for (const char *password : {static_cast<const char *>(nullptr), "pw"}) {
        MemoryBlock block{data, uint32_t(size), 0};
        uint8_t *out = nullptr;
        uint32_t outSize = 0;
        if (ExtractArchiveFile(&out, &outSize, "a", &block, password)) {
            if (!out) std::abort();
            volatile uint8_t sink = 0;
            for (uint32_t i = 0; i < outSize; ++i) sink = sink ^ out[i];  // every byte is readable
            std::free(out);
        } else if (out || outSize) {
            std::abort();
        }
    }
    return 0;
}
