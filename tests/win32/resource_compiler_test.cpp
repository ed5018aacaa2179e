// The resource compiler: present files become table entries, missing ones are left out, bad
// manifests are refused with their line, and an unchanged table is not rewritten.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the built resource compiler as a separate process on small manifests in a scratch directory
// and judges it by exit status, error output and the table it writes. Constructing the fixture
// wipes and recreates the directory, so a table left by an earlier run cannot satisfy a check;
// destroying it removes everything. Run saves the manifest text, passes the scratch directory, its
// build folder and the table path, and captures stderr in err.txt for the tests to read.
struct Compiler {
    fs::path dir = fs::temp_directory_path() / ("ormindale-rc-" + std::to_string(getpid()));
    Compiler() {
        fs::remove_all(dir);
        fs::create_directories(dir / "build" / "media");
    }
    ~Compiler() { fs::remove_all(dir); }
    void Write(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }
    std::string Read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    int Run(const std::string &manifest) {
        Write(dir / "manifest.txt", manifest);
        const std::string cmd = std::string(ORMINDALE_BINARY_DIR) + "/tools/rc/ormindale-rc " + (dir / "manifest.txt").string() +
                                " " + dir.string() + " " + (dir / "build").string() + " " + (dir / "table.cpp").string() +
                                " 2>" + (dir / "err.txt").string();
        return std::system(cmd.c_str());
    }
};

}  // namespace

TEST(ResourceCompiler, PresentFilesAreListedMissingOnesLeftOut) {
    Compiler rc;
    rc.Write(rc.dir / "text.txt", "abc");
    rc.Write(rc.dir / "build" / "media" / "made.bin", std::string(5, 'x'));
    ASSERT_EQ(rc.Run("# comment\r\nCustomData 484 text.txt\nMediaData 452 ${BUILD}/media/made.bin some_target # made\n"
                     "MediaData 481 ${BUILD}/media/not_yet.rar other_target\n"),
              0)
        << rc.Read(rc.dir / "err.txt");
    const std::string table = rc.Read(rc.dir / "table.cpp");
    // The 3u is the byte count of "abc"; the array index counts listed files, so made.bin gets 1.
    EXPECT_NE(table.find("{\"CustomData\", 484, ormindale_res_0, 3u}"), std::string::npos) << table;
    EXPECT_NE(table.find("{\"MediaData\", 452, ormindale_res_1, 5u}"), std::string::npos);
    EXPECT_EQ(table.find("ormindale_res_2"), std::string::npos);
    EXPECT_NE(table.find("not_yet.rar is missing"), std::string::npos);
    EXPECT_NE(table.find("g_nWin32Resources = 2;"), std::string::npos);

    const auto stamp = fs::last_write_time(rc.dir / "table.cpp");
    // Without the pause a rewritten table could carry the same time on a file system with coarse
    // time stamps.
    sleep(1);
    ASSERT_EQ(rc.Run(rc.Read(rc.dir / "manifest.txt")), 0);
    EXPECT_EQ(fs::last_write_time(rc.dir / "table.cpp"), stamp) << "nothing changed, nothing rewritten";
    // The new text is again three bytes long, so neither the size nor the manifest gives the
    // change away, only the content.
    rc.Write(rc.dir / "text.txt", "abd");
    ASSERT_EQ(rc.Run(rc.Read(rc.dir / "manifest.txt")), 0);
    EXPECT_NE(fs::last_write_time(rc.dir / "table.cpp"), stamp) << "a changed file changes the table";
}

TEST(ResourceCompiler, BadManifestsAreRefusedWithTheirLine) {
    const char *bad[] = {
        "CustomData 484\n",
        "CustomData 99999 a.txt\n",
        "Custom-Data 484 a.txt\n",
        "CustomData 484 a.txt\ncustomdata 484 b.txt\n",
        "CustomData 484 a.txt target extra\n",
    };
    for (const char *manifest : bad) {
        // A fresh directory on each pass keeps the table check below independent of the previous
        // manifest.
        Compiler rc;
        EXPECT_NE(rc.Run(manifest), 0) << manifest;
        // None of the named files exist, but a missing file alone does not fail a run, so the
        // refusal has to come from the manifest text.
        EXPECT_NE(rc.Read(rc.dir / "err.txt").find("manifest.txt:"), std::string::npos) << manifest;
        EXPECT_FALSE(fs::exists(rc.dir / "table.cpp"));
    }
}
