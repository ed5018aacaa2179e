// The registry file: values survive a write and a fresh read, names compare without case,
// access rights hold, and a file that does not parse is kept aside, not lost.
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own directory, named from the process id and the test name, so parallel runs
// do not share a registry file. The directory starts empty: a test that needs an existing file
// writes it itself before the first registry call.
class RegistryFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("ormindale-reg-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory of the same name may remain from an earlier run.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "registry.reg";
        setenv("ORMINDALE_REGISTRY", file.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps the \r\n line ends that the tests search for. A missing file reads as an
    // empty string.
    std::string Text() const {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dir, file;
};

// Returns 0 when the query fails, which is also a valid stored value, so callers tell the two
// apart through result.
DWORD Query(HKEY key, const char *name, LONG *result) {
    DWORD v = 0, size = 4, type = 0;
    *result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(&v), &size);
    return v;
}

}  // namespace

TEST_F(RegistryFile, ValuesRoundTripThroughTheFile) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test Co\\App", 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    // The top bit is set, so a reader that parsed the digits as a signed 32-bit number would not
    // get this value back.
    const DWORD big = 0xDEADBEEF, two = 2;
    // The quotes and the backslash need escaping in the file. sizeof text passes 18 bytes: 17
    // characters and the terminating null.
    const char text[] = "a \"quoted\" \\ text";
    ASSERT_EQ(RegSetValueExA(key, "Big", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&big), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Two", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&two), 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text), ERROR_SUCCESS);
    // A REG_DWORD must be exactly 4 bytes, so 2 are refused.
    EXPECT_EQ(RegSetValueExA(key, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&two), 2), ERROR_INVALID_PARAMETER);
    LONG r = 0;
    Query(key, "Big", &r);
    EXPECT_EQ(r, ERROR_ACCESS_DENIED) << "a key opened for writing cannot be read";
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Read after RegCloseKey, by which time the values must be on disk. The key keeps the spelling
    // it was created with.
    const std::string onDisk = Text();
    EXPECT_NE(onDisk.find("[HKEY_CURRENT_USER\\Software\\Test Co\\App]\r\n"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("\"Big\"=dword:deadbeef\r\n"), std::string::npos) << onDisk;

    // The key path and, below, the value name differ in case from what was written, and both must
    // still match.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\test co\\APP", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "big", &r), 0xDEADBEEFu);
    EXPECT_EQ(r, ERROR_SUCCESS);
    EXPECT_EQ(Query(key, "Two", &r), 2u);
    char back[64] = {};
    DWORD size = sizeof back, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE *>(back), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_STREQ(back, text);
    // Four bytes cannot hold the 18 stored, so the call reports that more room is needed. The type
    // pointer may be null.
    size = 4;
    EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE *>(back), &size), ERROR_MORE_DATA);
    Query(key, "Missing", &r);
    EXPECT_EQ(r, ERROR_FILE_NOT_FOUND);
    const DWORD one = 1;
    // The reverse of the check above: a key opened for reading refuses writes, even to a value
    // that exists.
    EXPECT_EQ(RegSetValueExA(key, "Two", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryFile, UnreadableFileIsKeptAsideBeforeItIsReplaced) {
    // Neither a valid header nor a complete section line. The copy kept aside must equal this byte
    // for byte.
    const std::string garbage = "this is not a registry file\r\n[half";
    { std::ofstream(file, std::ios::binary) << garbage; }
    HKEY key = nullptr;
    // Creation succeeds although the file does not parse. KEY_ALL_ACCESS lets the same handle be
    // queried and then written.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test Co\\App", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    LONG r = 0;
    Query(key, "Anything", &r);
    EXPECT_EQ(r, ERROR_FILE_NOT_FOUND);
    const DWORD v = 7;
    RegSetValueExA(key, "Seven", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&v), 4);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    int kept = 0;
    for (const auto &e : fs::directory_iterator(dir)) {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        // What follows the dash is left open.
        if (e.path().filename().string().rfind("registry.reg.broken-", 0) != 0) continue;
        std::ifstream in(e.path(), std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), garbage);
        ++kept;
    }
    EXPECT_EQ(kept, 1);
    EXPECT_NE(Text().find("\"Seven\"=dword:00000007"), std::string::npos);
}

TEST_F(RegistryFile, ExportFilesWithContinuedHexAndDefaultValuesParse) {
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the key is opened. The default value, written as @, only has to parse.
        // The dword after the hex data shows that reading resumes at the right line.
        std::ofstream(file, std::ios::binary) << "Windows Registry Editor Version 5.00\r\n\r\n"
                                                 "; a comment\r\n"
                                                 "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                                                 "@=\"default\"\r\n"
                                                 "\"Blob\"=hex:01,02,\\\r\n  03\r\n"
                                                 "\"ScreenSaveUsePassword\"=dword:00000001\r\n";
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), ERROR_SUCCESS);
    LONG r = 0;
    EXPECT_EQ(Query(key, "ScreenSaveUsePassword", &r), 1u);
    BYTE blob[8] = {};
    DWORD size = sizeof blob, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_BINARY));
    // size goes in as the capacity, 8, and comes back as the stored length. Bytes 01 and 02 come
    // from the first line and 03 from the continued one, so a length of 3 proves the lines were
    // joined.
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(blob[2], 3);
    RegCloseKey(key);
}
