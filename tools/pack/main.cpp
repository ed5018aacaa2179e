// ormindale-pack [-p PASSWORD] [--method store|lz|audio|best] [--solid] -o ARCHIVE FILE[=ENTRY]...
// Packs files into a RAR 2.x archive that the media reader and unar extract. ENTRY defaults to
// the file's base name; "/" in an entry name is stored as "\".
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ArchiveWriter.h"

namespace {

// Turns the command line into a packing job and the result into a file. Arguments are gathered in
// one pass, each input is read whole into memory, WriteArchive builds the archive in a buffer, and
// only after it succeeds is the disk written, under a temporary name that a rename turns into the
// output. Bad arguments exit with 2; read, packing and write failures exit with 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: ormindale-pack [-p PASSWORD] [--method store|lz|audio|best] [--solid] -o ARCHIVE "
                 "FILE[=ENTRY]...\n");
    return 2;
}

// Appends to bytes, and after a read error leaves what was already read there, so the contents
// count only when true is returned.
bool ReadWholeFile(const std::string &path, std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    PackOptions options;
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last without its value fails this test and falls through to the dash
        // branch below, so it ends in the usage text.
        if (a == "-p" && i + 1 < argc) {
            options.password = argv[++i];
        } else if (a == "--method" && i + 1 < argc) {
            const std::string m = argv[++i];
            if (m == "store") options.method = PackMethod::Store;
            else if (m == "lz") options.method = PackMethod::Lz;
            else if (m == "audio") options.method = PackMethod::Audio;
            else if (m == "best") options.method = PackMethod::Best;
            else return Usage();
        } else if (a == "--solid") {
            options.solid = true;
        } else if (a == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            inputs.push_back(a);
        }
    }
    if (output.empty() || inputs.empty()) return Usage();
    std::vector<PackEntry> entries;
    for (const std::string &in : inputs) {
        PackEntry e;
        std::string path = in;
        // The first '=' splits, so "a=b=c" reads file a and names the entry "b=c"; a path that
        // itself holds '=' cannot be given.
        const size_t eq = in.find('=');
        if (eq != std::string::npos) {
            path = in.substr(0, eq);
            e.name = in.substr(eq + 1);
        } else {
            const size_t slash = in.find_last_of('/');
            e.name = slash == std::string::npos ? in : in.substr(slash + 1);
        }
        if (!ReadWholeFile(path, e.data)) {
            std::fprintf(stderr, "ormindale-pack: cannot read %s\n", path.c_str());
            return 1;
        }
        entries.push_back(std::move(e));
    }
    std::vector<uint8_t> archive;
    std::string error;
    if (!WriteArchive(entries, options, archive, error)) {
        std::fprintf(stderr, "ormindale-pack: %s\n", error.c_str());
        return 1;
    }
    // The temporary file lies beside the output, so the rename stays in one directory and an older
    // archive keeps its contents until the new one is complete.
    const std::string temp = output + ".part";
    std::FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "ormindale-pack: cannot write %s\n", output.c_str());
        return 1;
    }
    const bool ok = std::fwrite(archive.data(), 1, archive.size(), f) == archive.size();
    // fclose is tested first: it closes the file even after a short write, and it reports errors
    // that surface only when the last buffer is flushed.
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), output.c_str()) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "ormindale-pack: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
