// The saver's music: the sound library carried as resource SOUND 482 is written to a temporary
// file, loaded and bound by name; the Ogg Vorbis stream of resource SOUND 468 plays from the
// program image, looping, at the volume of the settings, until the saver stops.
#include "shell/Music.h"

#include "shell/SaverApp.h"

namespace BassApi {
BASS_INIT_PROC BASS_Init = nullptr;
BASS_START_PROC BASS_Start = nullptr;
BASS_GETVOLUME_PROC BASS_GetVolume = nullptr;
BASS_SETVOLUME_PROC BASS_SetVolume = nullptr;
BASS_SET3DFACTORS_PROC BASS_Set3DFactors = nullptr;
BASS_STREAMCREATEFILE_PROC BASS_StreamCreateFile = nullptr;
BASS_STREAMPLAY_PROC BASS_StreamPlay = nullptr;
BASS_STREAMFREE_PROC BASS_StreamFree = nullptr;
}  // namespace BassApi

using namespace BassApi;

namespace {

template <typename T>
void Bind(T &pointer, HMODULE library, const char *name) {
    pointer = reinterpret_cast<T>(GetProcAddress(library, name));
}

void ClearBindings() {
    BASS_Init = nullptr, BASS_Start = nullptr, BASS_GetVolume = nullptr, BASS_SetVolume = nullptr;
    BASS_Set3DFactors = nullptr, BASS_StreamCreateFile = nullptr, BASS_StreamPlay = nullptr;
    BASS_StreamFree = nullptr;
}

// The data and size of a resource of the program module; false when missing, empty or unreadable.
bool ProgramResource(const char *type, int id, const void *&data, DWORD &size) {
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(id), type);
    if (!found) return false;
    size = SizeofResource(nullptr, found);
    HGLOBAL loaded = size ? LoadResource(nullptr, found) : nullptr;
    data = loaded ? LockResource(loaded) : nullptr;
    return data != nullptr;
}

}  // namespace

int CSaverApp::LoadBass() {
    char folder[2048];
    m_szBassPath[0] = 0;
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return 0;
    if (!GetTempFileNameA(folder, "bass", 0, m_szBassPath)) {
        m_szBassPath[0] = 0;
        return 0;
    }
    // Every failure from here removes the temporary file again.
    const auto fail = [this]() {
        DeleteFileA(m_szBassPath);
        m_szBassPath[0] = 0;
        return 0;
    };
    const void *data = nullptr;
    DWORD size = 0;
    if (!ProgramResource("SOUND", 482, data, size)) return fail();
    HANDLE file = CreateFileA(m_szBassPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return fail();
    DWORD written = 0;
    const BOOL complete = WriteFile(file, data, size, &written, nullptr) && written == size;
    if (!CloseHandle(file) || !complete) return fail();
    m_hBass = LoadLibraryA(m_szBassPath);
    if (!m_hBass) return fail();
    Bind(BASS_Init, m_hBass, "BASS_Init");
    Bind(BASS_Start, m_hBass, "BASS_Start");
    Bind(BASS_GetVolume, m_hBass, "BASS_GetVolume");
    Bind(BASS_SetVolume, m_hBass, "BASS_SetVolume");
    Bind(BASS_Set3DFactors, m_hBass, "BASS_Set3DFactors");
    Bind(BASS_StreamCreateFile, m_hBass, "BASS_StreamCreateFile");
    Bind(BASS_StreamPlay, m_hBass, "BASS_StreamPlay");
    Bind(BASS_StreamFree, m_hBass, "BASS_StreamFree");
    return 1;
}

int CSaverApp::InitBass(HWND window) {
    if (!BASS_Init || !BASS_Init(1, 44100, BASS_DEVICE_3D, window, nullptr)) return -1;
    if (BASS_Start) BASS_Start();
    if (BASS_GetVolume) m_dwOldVolume = BASS_GetVolume();
    if (BASS_SetVolume) BASS_SetVolume(DWORD(m_Settings.m_iMusicVolume));
    if (BASS_Set3DFactors) BASS_Set3DFactors(1.0f, 1.0f, 1.0f);
    return 0;
}

void CSaverApp::StartMusic() {
    if (!m_Settings.m_bMusic) return;
    if (m_hBass) return;  // already playing
    if (!LoadBass()) return;
    InitBass(m_hWnd);
    const void *data = nullptr;
    DWORD size = 0;
    if (ProgramResource("SOUND", 468, data, size) && BASS_StreamCreateFile) {
        m_hMusic = BASS_StreamCreateFile(TRUE, data, 0, size, BASS_SAMPLE_LOOP);
        if (m_hMusic && BASS_StreamPlay) BASS_StreamPlay(m_hMusic, TRUE, BASS_SAMPLE_LOOP);
    }
    m_Log.Write("SoundSys Init Comlete.");
}

void CSaverApp::StopMusic() {
    if (m_hMusic && BASS_StreamFree) BASS_StreamFree(m_hMusic);
    m_hMusic = 0;
    UnloadBass();  // also when no stream could be made: the temporary copy never outlives the run
}

void CSaverApp::UnloadBass() {
    if (!m_hBass) return;
    ClearBindings();
    FreeLibrary(m_hBass);
    m_hBass = nullptr;
    DeleteFileA(m_szBassPath);
    m_szBassPath[0] = 0;
}
