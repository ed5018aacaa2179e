// Every archive the packer makes, in every method, with and without a password, plain and solid,
// extracts to the same bytes with the reader, with the unpack tool and with Debian's unar.
#include <gtest/gtest.h>

#include <filesystem>

#include "ArchiveFixtures.h"

namespace {

// Packs one shared set of inputs per variant and compares what three extractors give back with the
// original bytes. The archive is made once in memory for the reader, then written to a temporary
// directory for unar and the unpack tool, which run as shell commands. unar unpacks the whole
// archive before the loop, while the other two are asked for one entry at a time. A separate test
// holds the size of an Lz archive against gzip's output.
struct Variant {
    PackMethod method;
    const char *methodName;
    const char *password;
    bool solid;
};

// GoogleTest takes only letters, digits and underscores here and needs distinct names, so the
// password is reduced to a word: Lz with "x" and solid gives Lz_Encrypted_Solid. Two variants that
// differ only in the password text would clash.
std::string VariantName(const testing::TestParamInfo<Variant> &info) {
    return std::string(info.param.methodName) + (info.param.password[0] ? "_Encrypted" : "_Plain") +
           (info.param.solid ? "_Solid" : "");
}

class ArchiveCrossCheck : public testing::TestWithParam<Variant> {};

// Built on first use and then kept, so the variants share one copy of the data.
const std::vector<NamedInput> &Inputs() {
    static const std::vector<NamedInput> inputs = CrossCheckInputs();
    return inputs;
}

TEST_P(ArchiveCrossCheck, ReaderUnpackToolAndUnarAgree) {
    const Variant v = GetParam();
    const std::vector<uint8_t> archive = PackInputs(Inputs(), v.method, v.password, v.solid);
    ASSERT_FALSE(archive.empty());
    const std::string dir = TempDir("xcheck");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/test.rar";
    WriteFile(path, archive);
    // The leading space belongs to the option, so an empty password adds nothing to either command
    // line. Quoting keeps "Q7 AB CDE" one argument.
    const std::string pw = v.password[0] ? " -p " + Quote(v.password) : "";
    ASSERT_EQ(0, RunCommand("unar -q -D -f" + pw + " -o " + Quote(dir + "/unar") + " " + Quote(path) + " >/dev/null 2>&1"));
    const std::string unpack = std::string(ORMINDALE_BINARY_DIR) + "/tools/unpack/ormindale-unpack";
    for (const NamedInput &in : Inputs()) {
        SCOPED_TRACE(in.name);
        std::vector<uint8_t> ours;
        ASSERT_TRUE(ExtractEntry(archive, in.name.c_str(), v.password, ours));
        EXPECT_EQ(in.data, ours);
        // The archive name Text\short.txt is the file Text/short.txt on disk.
        std::string unixName = in.name;
        for (char &c : unixName)
            if (c == '\\') c = '/';
        std::vector<uint8_t> theirs;
        ASSERT_TRUE(ReadFile(dir + "/unar/" + unixName, theirs));
        EXPECT_EQ(in.data, theirs);
        // The entries take turns with this file. The shell's > empties it before each run, so an
        // empty entry still leaves a file that ReadFile can open.
        const std::string out = dir + "/tool.out";
        ASSERT_EQ(0, RunCommand(Quote(unpack) + pw + " " + Quote(path) + " " + Quote(in.name) + " > " + Quote(out)));
        std::vector<uint8_t> tool;
        ASSERT_TRUE(ReadFile(out, tool));
        EXPECT_EQ(in.data, tool);
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(AllMethods, ArchiveCrossCheck,
                         testing::Values(Variant{PackMethod::Store, "Store", "", false},
                                         Variant{PackMethod::Store, "Store", "Q7 AB CDE", false},
                                         Variant{PackMethod::Lz, "Lz", "", false},
                                         Variant{PackMethod::Lz, "Lz", "Q7 AB CDE", false},
                                         Variant{PackMethod::Lz, "Lz", "", true},
                                         Variant{PackMethod::Lz, "Lz", "x", true},
                                         Variant{PackMethod::Audio, "Audio", "", false},
                                         Variant{PackMethod::Audio, "Audio", "Q7 AB CDE", false},
                                         Variant{PackMethod::Audio, "Audio", "", true},
                                         Variant{PackMethod::Best, "Best", "", false},
                                         Variant{PackMethod::Best, "Best", "tH3-dIg1ts", false},
                                         Variant{PackMethod::Best, "Best", "", true},
                                         Variant{PackMethod::Best, "Best", "f0rEst-c0rNer", true}),
                         VariantName);

// The LZ packer is no worse than gzip -9 on mixed text and binary data over 1 MB.
TEST(ArchivePacker, LzOutputNoLargerThanGzip) {
    const std::string dir = TempDir("gzip");
    for (const NamedInput &in : Inputs()) {
        if (in.name != "big.dat") continue;
        SCOPED_TRACE(in.name);
        WriteFile(dir + "/in", in.data);
        // With -n the gzip header carries no name or time, so the size depends on the data alone.
        ASSERT_EQ(0, RunCommand("gzip -9 -n -c " + Quote(dir + "/in") + " > " + Quote(dir + "/in.gz")));
        std::vector<uint8_t> gz;
        ASSERT_TRUE(ReadFile(dir + "/in.gz", gz));
        const std::vector<uint8_t> rar = PackInputs({in}, PackMethod::Lz, "", false);
        EXPECT_LE(rar.size(), gz.size());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
