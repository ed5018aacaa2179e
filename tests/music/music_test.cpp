// The music: the sound library's temporary copy made, loaded and bound at start and gone after
// stop; nothing at all with music off; the volume of the settings; the library's stream calls
// on the program's own music (looping or ending) and on data that is not a stream.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "shell/Music.h"
#include "shell/SaverApp.h"

namespace {

// Every path under folder (recursively), relative to it.
void Walk(const std::string &folder, const std::string &prefix, std::vector<std::string> &out) {
    DIR *d = opendir(folder.c_str());
    // The function is called for each entry, plain files included; opendir fails on those, which
    // ends the recursion. A missing folder likewise adds nothing.
    if (!d) return;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        // Following these two entries would recurse without end.
        if (name == "." || name == "..") continue;
        out.push_back(prefix + name);
        Walk(folder + "/" + name, prefix + name + "/", out);
    }
    closedir(d);
}

// Gives each test its own empty temporary folder, so that anything the music code leaves behind
// shows up in TempFiles.
class MusicTest : public ::testing::Test {
protected:
    std::string temp;
    std::optional<CSaverApp> holder;  // the framework is not deleted through a base pointer
    CSaverApp *app = nullptr;

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char dir[] = "/tmp/ormindale-music-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        temp = dir;
        setenv("TMPDIR", temp.c_str(), 1);
        // The last argument 0 keeps a driver already chosen in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card needed
        app = &holder.emplace();
    }
    void TearDown() override {
        // The music stops first, while the app still exists and before rmdir, which removes only
        // an empty folder. This also runs after tests that have stopped the music themselves or
        // never started it.
        app->StopMusic();
        holder.reset();
        rmdir(temp.c_str());
        unsetenv("TMPDIR");
    }
    std::vector<std::string> TempFiles() {
        std::vector<std::string> files;
        Walk(temp, "", files);
        return files;
    }
};

}  // namespace

TEST_F(MusicTest, StartMakesOnePrivateCopyPlaysAtTheSetVolumeAndStopRemovesIt) {
    const struct {
        // Besides a middle value the cases take the low end 1 and the top 100. All run on one app,
        // so starting again after a stop is covered too.
        int volume;
    } cases[] = {{70}, {1}, {100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.volume);
        app->m_Settings.m_bMusic = 1;
        app->m_Settings.m_iMusicVolume = c.volume;
        app->StartMusic();
        ASSERT_NE(app->m_hBass, nullptr);
        EXPECT_NE(app->m_hMusic, 0u) << "the program's music makes a stream";
        // The entry points are function pointers filled when the library is loaded, so this one is
        // checked before the call.
        ASSERT_NE(BassApi::BASS_GetVolume, nullptr);
        EXPECT_EQ(BassApi::BASS_GetVolume(), DWORD(c.volume));

        const std::vector<std::string> files = TempFiles();
        ASSERT_EQ(files.size(), 2u) << "one private folder holding one file";
        // The list has the folder and the file in it, and only the file's path contains a slash.
        const std::string &file = files[0].find('/') != std::string::npos ? files[0] : files[1];
        // With FNM_PATHNAME a star doesn't match a slash, so the file must lie exactly one folder
        // deep.
        EXPECT_EQ(fnmatch("ormindale-*/bass*.tmp", file.c_str(), FNM_PATHNAME), 0) << file;
        struct stat folder {};
        ASSERT_EQ(stat((temp + "/" + file.substr(0, file.find('/'))).c_str(), &folder), 0);
        // The mask drops the file type bits; what remains allows access to the owner alone.
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_STREQ(app->m_szBassPath, (temp + "/" + file).c_str());

        app->StopMusic();
        EXPECT_EQ(app->m_hBass, nullptr);
        EXPECT_EQ(app->m_hMusic, 0u);
        // A pointer kept after the unload would lead into code that is no longer mapped.
        EXPECT_EQ(BassApi::BASS_Init, nullptr) << "bindings die with the library";
        EXPECT_TRUE(TempFiles().empty());
    }
}

TEST_F(MusicTest, MusicOffLoadsNothingAndWritesNothing) {
    app->m_Settings.m_bMusic = 0;
    app->StartMusic();
    EXPECT_EQ(app->m_hBass, nullptr);
    EXPECT_EQ(app->m_hMusic, 0u);
    EXPECT_EQ(BassApi::BASS_Init, nullptr);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MusicTest, StreamsComeOnlyFromVorbisDataAndLoopUntilFreed) {
    app->m_Settings.m_bMusic = 1;
    app->m_Settings.m_iMusicVolume = 50;
    // The library has to be loaded before it is initialised. The two calls report success
    // differently: LoadBass with 1, InitBass with 0.
    ASSERT_EQ(app->LoadBass(), 1);
    ASSERT_EQ(app->InitBass(nullptr), 0);
    using namespace BassApi;
    // The data begins with the Ogg page signature but is no valid page, so a check of the first
    // four bytes alone would let it through.
    const unsigned char notOgg[64] = {'O', 'g', 'g', 'S', 1, 2, 3};
    const struct {
        const void *data;
        DWORD length;
    } bad[] = {{notOgg, sizeof notOgg}, {notOgg, 0}, {nullptr, 10}};
    for (const auto &b : bad) EXPECT_EQ(BASS_StreamCreateFile(TRUE, b.data, 0, b.length, BASS_SAMPLE_LOOP), 0u);
    EXPECT_FALSE(BASS_StreamPlay(12345, TRUE, 0)) << "no such stream";
    EXPECT_FALSE(BASS_SetVolume(101));

    // The music is a resource of the program itself, so its memory stays valid while the program
    // runs and needs no freeing. The streams below all read the same bytes.
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(468), "SOUND");
    ASSERT_NE(found, nullptr);
    const DWORD size = SizeofResource(nullptr, found);
    const void *data = LockResource(LoadResource(nullptr, found));
    // Decoded without playing: the stream without looping ends after its length, the looping one
    // goes on past it.
    using GetData = DWORD (*)(HSTREAM, void *, DWORD);
    // This pointer is valid only until UnloadBass.
    const auto getData = reinterpret_cast<GetData>(GetProcAddress(app->m_hBass, "BASS_ChannelGetData"));
    ASSERT_NE(getData, nullptr);
    std::vector<char> buffer(1 << 20);
    const HSTREAM once = BASS_StreamCreateFile(TRUE, data, 0, size, 0);
    ASSERT_NE(once, 0u);
    uint64_t length = 0;
    // The value DWORD(-1) marks the end of the data; shorter reads before it still count towards
    // the length.
    for (DWORD got; (got = getData(once, buffer.data(), DWORD(buffer.size()))) != DWORD(-1);) length += got;
    EXPECT_GT(length, 44100u * 4 * 5) << "several seconds of 16-bit stereo at 44100 Hz";
    const HSTREAM looping = BASS_StreamCreateFile(TRUE, data, 0, size, BASS_SAMPLE_LOOP);
    ASSERT_NE(looping, 0u);
    uint64_t pulled = 0;
    // Reads one second, 44100 * 4 = 176400 bytes, beyond the length measured above.
    while (pulled < length + 44100 * 4) {
        const DWORD got = getData(looping, buffer.data(), DWORD(buffer.size()));
        // The buffer must come back full even where the music wraps round, so a short read at the
        // end of a pass counts as a failure.
        ASSERT_EQ(got, DWORD(buffer.size())) << "after " << pulled << " of " << length << " bytes";
        pulled += got;
    }
    EXPECT_TRUE(BASS_StreamFree(once));
    EXPECT_TRUE(BASS_StreamFree(looping));

    const HSTREAM stream = BASS_StreamCreateFile(TRUE, data, 0, size, BASS_SAMPLE_LOOP);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(BASS_StreamPlay(stream, TRUE, BASS_SAMPLE_LOOP));
    using IsPlaying = int (*)(HSTREAM);
    const auto isPlaying = reinterpret_cast<IsPlaying>(GetProcAddress(app->m_hBass, "BASS_StreamIsPlaying"));
    ASSERT_NE(isPlaying, nullptr);
    // Gives playback time to run; a looping stream can't have ended by itself in the meantime.
    Sleep(300);
    EXPECT_EQ(isPlaying(stream), 1);
    EXPECT_TRUE(BASS_StreamFree(stream));
    // A freed handle answers -1, and freeing it again fails.
    EXPECT_EQ(isPlaying(stream), -1);
    EXPECT_FALSE(BASS_StreamFree(stream));
    app->UnloadBass();
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MusicTest, AnUnusableTemporaryFolderMeansSilenceAndNothingLeftBehind) {
    const std::string missing = temp + "/missing";
    // The folder is never created, so the library's copy can't be written. Cleanup uses the saved
    // path and not the variable, so it still finds the real folder.
    setenv("TMPDIR", missing.c_str(), 1);
    app->m_Settings.m_bMusic = 1;
    app->StartMusic();
    EXPECT_EQ(app->m_hBass, nullptr);
    EXPECT_EQ(app->m_hMusic, 0u);
    EXPECT_EQ(app->m_szBassPath[0], 0);
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(MusicTest, FileHandlesAreOnlyThoseCreateFileHandedOut) {
    char path[MAX_PATH];
    ASSERT_NE(GetTempFileNameA((temp + "/").c_str(), "bass", 0, path), 0u);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    const struct {
        HANDLE handle;
        BOOL ok;
    } cases[] = {{file, TRUE}, {INVALID_HANDLE_VALUE, FALSE}, {nullptr, FALSE}, {reinterpret_cast<HANDLE>(4), FALSE}};
    for (const auto &c : cases) EXPECT_EQ(WriteFile(c.handle, "abc", 3, &written, nullptr), c.ok);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(CloseHandle(file)) << "a closed handle is gone";
    struct stat st {};
    ASSERT_EQ(stat(path, &st), 0);
    // Three bytes mean that only the write through the real handle reached the file.
    EXPECT_EQ(st.st_size, 3);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(DeleteFileA(path));
    EXPECT_TRUE(TempFiles().empty()) << "the private folder goes with its file";
}
